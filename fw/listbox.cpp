/*
 * Gives QListWidget the interface and notifications of the Windows list box. The widget's items
 * hold the texts, with the 32-bit data under Qt::UserRole, so the two move together when entries
 * are inserted or deleted. Methods that may disturb the selection raise m_quiet around the change,
 * and the selection handler sends LBN_SELCHANGE only while it is zero. Painting goes through the
 * Delegate, which tries the drawing function, then the owner-drawing parent, then tabbed text, and
 * finally Qt's own drawing.
 */
#include "fw/listbox.h"

#include "fw/command.h"
#include "fw/dialog.h"
#include "fw/entries.h"
#include "fw/muldiv.h"
#include "fw/styles.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"

#include <algorithm>

#include <QFocusEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

namespace fw {
namespace {

// The entries' texts, for searching and sorting them.
auto textsOf(const QListWidget* list) {
    return [list](int i) { return list->item(i)->text(); };
}

} // namespace

// Reads the list's private drawing settings afresh at each paint, so a change to them needs only a
// viewport update.
class TListBox::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // A drawing function takes over completely: the parent is not asked and no text is drawn.
        // The save and restore keep its pen, font or clipping from leaking into the next item.
        if (m_list->m_draw) {
            painter->save();
            m_list->m_draw(*painter, option, index.row());
            painter->restore();
            return;
        }
        if (m_list->m_ownerDrawn) {
            // An owner-drawn list asks its parent, as the system's list box does.
            if (auto* owner = dynamic_cast<OwnerDrawParent*>(m_list->parentWidget())) {
                DrawItemStruct item;
                item.ctlType = 2;
                item.ctlId = controlId(m_list);
                item.itemId = index.row();
                // The stored value is unsigned, so it is widened without sign extension.
                item.itemData = static_cast<std::intptr_t>(m_list->getItemData(index.row()));
                item.itemState =
                    (option.state & QStyle::State_Selected ? DrawItemStruct::ODS_SELECTED : 0u) |
                    (option.state & QStyle::State_HasFocus ? DrawItemStruct::ODS_FOCUS : 0u);
                item.control = m_list;
                item.painter = painter;
                item.rect = option.rect;
                painter->save();
                // The parent may decline by returning false; the item then falls through to the
                // text drawing below, with the painter restored first.
                bool drawn = owner->drawItem(item.ctlId, item);
                painter->restore();
                if (drawn)
                    return;
            }
        }
        if (m_list->m_tabStops.empty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws the background, selection and focus with the text taken out, and the
        // text is then drawn separately with the tab stops. Leaving the text in opt would draw it
        // twice.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QRect textRect =
            style ? style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget) : opt.rect;
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        QList<qreal> stops(m_list->m_tabStops.begin(), m_list->m_tabStops.end());
        to.setTabArray(stops);
        to.setWrapMode(QTextOption::NoWrap);
        painter->save();
        painter->setPen(opt.palette.color(
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
            opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect, text, to);
        painter->restore();
    }

private:
    // Not owned. The list is the delegate's QObject parent and deletes it, so the pointer stays
    // good for as long as the delegate paints.
    TListBox* m_list;
};

TListBox::TListBox(QWidget* parent, int id) : QListWidget(parent), m_delegate(new Delegate(this)) {
    if (id != 0)
        setControlId(this, id);
    setWindowClass(this, "ListBox");
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // m_quiet is a counter rather than a flag, so quiet sections may nest. m_notify starts false:
    // a list that gets neither a template nor setNotify(true) reports no selection or double
    // click.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_quiet == 0 && m_notify)
            sendNotify(this, LBN_SELCHANGE);
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_notify)
            sendNotify(this, LBN_DBLCLK);
    });
}

// A new entry goes after its equals: adding "APPLE" to "apple", "Pear" gives index 1. The search
// takes the list to be in order already; insertString places entries without regard to m_sorted.
int TListBox::addString(std::string_view text) {
    QString t = plat::toQt(text);
    int index = m_sorted ? entries::sortedPosition(count(), t, textsOf(this)) : count();
    ++m_quiet;
    insertItem(index, t);
    --m_quiet;
    return index;
}

int TListBox::insertString(int index, std::string_view text) {
    if (index < 0 || index > count())
        index = count();
    ++m_quiet;
    insertItem(index, plat::toQt(text));
    --m_quiet;
    return index;
}

// takeItem hands the item over to the caller, so it must be deleted here. Removing a selected item
// changes the selection, hence the quiet section.
bool TListBox::deleteString(int index) {
    if (index < 0 || index >= count())
        return false;
    ++m_quiet;
    delete takeItem(index);
    --m_quiet;
    return true;
}

void TListBox::clearList() {
    ++m_quiet;
    clear();
    --m_quiet;
}

std::string TListBox::getString(int index) const {
    if (index < 0 || index >= count())
        return {};
    return plat::fromQt(item(index)->text());
}

void TListBox::setItemData(int index, std::uint32_t data) {
    if (index >= 0 && index < count())
        item(index)->setData(Qt::UserRole, QVariant::fromValue<quint32>(data));
}

// An entry whose data was never set reads as 0, the same as an index out of range.
std::uint32_t TListBox::getItemData(int index) const {
    if (index < 0 || index >= count())
        return 0;
    return item(index)->data(Qt::UserRole).value<quint32>();
}

// Asks for the selected items rather than the current row, because a row can stay current after
// its selection was cleared. With multiple or extended selection the answer is -1 even if items
// are selected; getSelIndexes serves those modes.
int TListBox::getSelIndex() const {
    if (selectionMode() != QAbstractItemView::SingleSelection)
        return -1;
    QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

// An index out of range, such as -1, clears the selection and returns false, so it also serves to
// deselect.
bool TListBox::setSelIndex(int index) {
    ++m_quiet;
    bool ok = index >= 0 && index < count();
    if (ok) {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        scrollToItem(item(index));
    } else {
        clearSelection();
    }
    --m_quiet;
    return ok;
}

std::vector<int> TListBox::getSelIndexes() const {
    std::vector<int> rows;
    for (QListWidgetItem* it : selectedItems())
        rows.push_back(row(it));
    // Qt does not promise selectedItems in row order; callers get ascending indexes.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TListBox::setSel(int index, bool selected) {
    if (index < 0 || index >= count())
        return;
    ++m_quiet;
    item(index)->setSelected(selected);
    --m_quiet;
}

// The search begins after start and tries start itself last: with 4 entries and start 2 the order
// is 3, 0, 1, 2. A single match is therefore found again from its own position.
int TListBox::findString(int start, std::string_view prefix) const {
    return entries::findAfter(count(), start, plat::toQt(prefix), false, textsOf(this));
}

int TListBox::findStringExact(int start, std::string_view text) const {
    return entries::findAfter(count(), start, plat::toQt(text), true, textsOf(this));
}

// A horizontal dialog unit is a quarter of the base unit: 32 units at base 6 are 32 * 6 / 4 = 48
// pixels. A single value repeats, here at 48, 96 and so on below 4000, and the minimum step of 1
// keeps that loop from running forever. Several values are taken as separate positions; an empty
// list goes back to plain drawing.
void TListBox::setTabStops(const std::vector<int>& dialogUnits, int baseUnitX) {
    m_tabStops.clear();
    if (dialogUnits.size() == 1) {
        // One value: a stop every that many units.
        int step = std::max(1, MulDiv(dialogUnits[0], baseUnitX, 4));
        for (int x = step; x < 4000; x += step)
            m_tabStops.push_back(x);
    } else {
        for (int dlu : dialogUnits)
            m_tabStops.push_back(MulDiv(dlu, baseUnitX, 4));
    }
    viewport()->update();
}

// An empty function removes the custom drawing, and the delegate goes back to the parent or the
// text.
void TListBox::setOwnerDraw(DrawItem draw) {
    m_draw = std::move(draw);
    viewport()->update();
}

// LBS_SORT affects only later addString calls; entries already present are not reordered.
// LBS_EXTENDEDSEL is tested before LBS_MULTIPLESEL and wins when both are set.
void TListBox::applyTemplate(const DlgItemTemplate& item) {
    m_sorted = item.style & LBS_SORT;
    m_ownerDrawn = item.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    m_notify = item.style & LBS_NOTIFY;
    if (item.style & LBS_EXTENDEDSEL)
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (item.style & LBS_MULTIPLESEL)
        setSelectionMode(QAbstractItemView::MultiSelection);
    else
        setSelectionMode(QAbstractItemView::SingleSelection);
    if (item.style & LBS_USETABSTOPS) {
        // Used when the parent is not a TDialog and so has no base units to give; the default
        // stops are then 48 pixels apart.
        int baseX = 6;
        if (auto* dialog = dynamic_cast<TDialog*>(parentWidget()))
            baseX = dialog->baseUnits().x;
        setTabStops({32}, baseX); // the default: a stop every 32 dialog units
    }
    setVerticalScrollBarPolicy((item.style & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn
                               : (item.style & WS_VSCROLL)        ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    setFrameShape(hasBorder(item.style, item.exStyle) ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TListBox::focusInEvent(QFocusEvent* e) {
    QListWidget::focusInEvent(e);
    sendNotify(this, LBN_SETFOCUS);
}

void TListBox::focusOutEvent(QFocusEvent* e) {
    QListWidget::focusOutEvent(e);
    sendNotify(this, LBN_KILLFOCUS);
}

} // namespace fw
