/*
 * Presents one combo box interface over two sets of Qt widgets: a QComboBox for the drop-down
 * kinds, or a line edit above a list for the simple kind. build creates the set for m_kind, and
 * the other methods choose by whether m_combo is null, so exactly one set may exist at a time.
 * Qt's signals and the event filter turn the user's actions into codes that pass through notify.
 * Methods that change entries, selection or text raise m_quiet meanwhile, and notify drops codes
 * while it is above zero.
 */
#include "fw/combobox.h"

#include "fw/command.h"
#include "fw/entries.h"
#include "fw/styles.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QResizeEvent>

namespace fw {
namespace {

// The drop-down part, reporting when its list opens and closes.
class DropCombo : public QComboBox {
public:
    DropCombo(QWidget* parent, std::function<void(int)> notify)
        : QComboBox(parent), m_notify(std::move(notify)) {}
    // The code goes out before the list opens, so a handler can still fill it; hidePopup sends its
    // code after the list has closed.
    void showPopup() override {
        m_notify(CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        m_notify(CBN_CLOSEUP);
    }

private:
    std::function<void(int)> m_notify;
};

// The entries' texts, for searching and sorting them.
auto textsOf(const TComboBox* box) {
    // The function returned holds the bare pointer, so it may be used only while the box lives.
    return [box](int i) { return plat::toQt(box->getString(i)); };
}

} // namespace

TComboBox::TComboBox(QWidget* parent, int id, Kind kind) : QWidget(parent), m_kind(kind) {
    if (id != 0)
        setControlId(this, id);
    setWindowClass(this, "ComboBox");
    setFocusPolicy(Qt::StrongFocus);
    build();
}

// Qt widgets cannot change from one kind to the other, so the old set is deleted and a new one
// built. Entries, data and text are read out first, because they live in the widgets being
// deleted. The selected index is not carried over; a drop-down list finds its selection again from
// the text.
void TComboBox::setKind(Kind kind) {
    if (kind == m_kind)
        return;
    // Keep the entries across the change.
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    for (int i = 0; i < count(); ++i)
        entries.emplace_back(getString(i), getItemData(i));
    std::string text = editText();
    delete m_combo;
    delete m_edit;
    delete m_list;
    // Cleared because build sets only the pointers of the new kind, and a stale one would send the
    // other methods to a deleted widget.
    m_combo = nullptr;
    m_edit = nullptr;
    m_list = nullptr;
    m_kind = kind;
    build();
    // Index -1 appends, which keeps the old order even in a sorted box.
    for (auto& [s, data] : entries)
        setItemData(insertString(-1, s), data);
    setEditText(text);
}

void TComboBox::build() {
    auto notifier = [this](int code) { notify(code); };
    if (m_kind == Simple) {
        m_edit = new QLineEdit(this);
        m_list = new QListWidget(this);
        m_list->setFocusPolicy(Qt::NoFocus);
        setFocusProxy(m_edit);
        // textEdited fires for typing but not for setText, so the program's text stays silent.
        connect(m_edit, &QLineEdit::textEdited, this, [this] {
            notify(CBN_EDITUPDATE);
            notify(CBN_EDITCHANGE);
        });
        connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
            if (m_quiet)
                return;
            // Copying the row's text into the edit is a consequence of the choice, so it is done
            // quietly; the choice itself is then told once.
            ++m_quiet;
            m_edit->setText(row >= 0 ? m_list->item(row)->text() : QString());
            --m_quiet;
            notify(CBN_SELCHANGE);
        });
        connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { notify(CBN_DBLCLK); });
        m_edit->installEventFilter(this);
    } else {
        m_combo = new DropCombo(this, notifier);
        m_combo->setEditable(m_kind == DropDown);
        // Otherwise Enter in the edit would add the typed text to the list as a new entry.
        m_combo->setInsertPolicy(QComboBox::NoInsert);
        m_combo->setMaxVisibleItems(12);
        if (m_kind == DropDown) {
            // Qt's default completer would finish the user's typing with the text of an entry.
            m_combo->setCompleter(nullptr);
            connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, [this] {
                notify(CBN_EDITUPDATE);
                notify(CBN_EDITCHANGE);
            });
            m_combo->lineEdit()->installEventFilter(this);
        }
        // Picking the entry that is already current changes no index, yet it is a choice all
        // the same when the page has not been told of that entry since the edit was typed in
        // (or at all: the program's own changes are silent): it is told as a selection change
        // too. Qt tells an index change before the activation, so nothing is told twice.
        auto told = std::make_shared<int>(-1);
        connect(m_combo, &QComboBox::currentIndexChanged, this, [this, told](int index) {
            if (m_quiet != 0)
                return;
            *told = index;
            notify(CBN_SELCHANGE);
        });
        // After a silent setSelIndex(2), picking entry 2 arrives only here, with told still -1,
        // and is sent. Picking entry 3 changes the index first, sets told to 3, and this call then
        // stays silent.
        connect(m_combo, &QComboBox::activated, this, [this, told](int index) {
            if (m_quiet != 0 || index == *told)
                return;
            *told = index;
            notify(CBN_SELCHANGE);
        });
        if (m_kind == DropDown)
            connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, [told] { *told = -1; });
        m_combo->installEventFilter(this);
        setFocusProxy(m_combo);
    }
    // The new edit knows nothing of a limit set earlier, so it is applied again.
    if (m_limit > 0)
        setTextLimit(m_limit);
    // Lays out the new widgets at the present size; the handler does not use its event, so null is
    // fine.
    resizeEvent(nullptr);
    // Qt leaves children hidden when they are added to a parent already on screen.
    if (isVisible()) {
        if (m_combo)
            m_combo->show();
        if (m_edit)
            m_edit->show();
        if (m_list)
            m_list->show();
    }
}

void TComboBox::notify(int code) {
    if (m_quiet == 0)
        sendNotify(this, code);
}

// Only this method heeds m_sorted; insertString puts the text where it is told to.
int TComboBox::addString(std::string_view text) {
    return insertString(
        m_sorted ? entries::sortedPosition(count(), plat::toQt(text), textsOf(this)) : -1, text);
}

// An index below 0 or beyond the end appends, and the index really used is returned. It has to be
// quiet: Qt can make the first entry of an empty combo current, which would look like a choice.
int TComboBox::insertString(int index, std::string_view text) {
    if (index < 0 || index > count())
        index = count();
    ++m_quiet;
    if (m_combo)
        m_combo->insertItem(index, plat::toQt(text));
    else
        m_list->insertItem(index, plat::toQt(text));
    --m_quiet;
    return index;
}

bool TComboBox::deleteString(int index) {
    if (index < 0 || index >= count())
        return false;
    ++m_quiet;
    if (m_combo)
        m_combo->removeItem(index);
    else
        delete m_list->takeItem(index);
    // takeItem hands the item over to the caller, hence the delete above; removeItem frees its
    // own.
    --m_quiet;
    return true;
}

// Clearing an editable QComboBox also empties its edit, so the typed text is saved and put back.
// The simple kind's edit is a separate widget and keeps its text anyway.
void TComboBox::clearList() {
    ++m_quiet;
    std::string text = m_kind == DropDownList ? std::string() : editText();
    if (m_combo)
        m_combo->clear();
    else
        m_list->clear();
    if (m_kind == DropDown)
        m_combo->setEditText(plat::toQt(text));
    --m_quiet;
}

int TComboBox::count() const {
    return m_combo ? m_combo->count() : m_list->count();
}

std::string TComboBox::getString(int index) const {
    if (index < 0 || index >= count())
        return {};
    return plat::fromQt(m_combo ? m_combo->itemText(index) : m_list->item(index)->text());
}

void TComboBox::setItemData(int index, std::uint32_t data) {
    if (index < 0 || index >= count())
        return;
    QVariant v = QVariant::fromValue<quint32>(data);
    if (m_combo)
        m_combo->setItemData(index, v);
    else
        m_list->item(index)->setData(Qt::UserRole, v);
}

// Gives 0 both for an index out of range and for an entry whose data was never set.
std::uint32_t TComboBox::getItemData(int index) const {
    if (index < 0 || index >= count())
        return 0;
    QVariant v = m_combo ? m_combo->itemData(index) : m_list->item(index)->data(Qt::UserRole);
    return v.value<quint32>();
}

int TComboBox::getSelIndex() const {
    return m_combo ? m_combo->currentIndex() : m_list->currentRow();
}

// An index out of range removes the selection, empties the edit and returns false.
bool TComboBox::setSelIndex(int index) {
    bool ok = index >= 0 && index < count();
    ++m_quiet;
    if (m_combo) {
        m_combo->setCurrentIndex(ok ? index : -1);
        if (!ok && m_kind == DropDown)
            m_combo->setEditText(QString());
    } else {
        m_list->setCurrentRow(ok ? index : -1);
        // The row handler returns early while quiet, so the edit's text has to be set here.
        m_edit->setText(ok ? m_list->item(index)->text() : QString());
    }
    --m_quiet;
    return ok;
}

int TComboBox::findString(int start, std::string_view prefix) const {
    return entries::findAfter(count(), start, plat::toQt(prefix), false, textsOf(this));
}

int TComboBox::findStringExact(int start, std::string_view text) const {
    return entries::findAfter(count(), start, plat::toQt(text), true, textsOf(this));
}

std::string TComboBox::editText() const {
    if (m_combo)
        return plat::fromQt(m_combo->currentText());
    return plat::fromQt(m_edit->text());
}

// For a drop-down list the text selects the entry that matches it as a whole, ignoring case;
// without a match findText gives -1 and the selection is removed.
void TComboBox::setEditText(std::string_view text) {
    ++m_quiet;
    if (m_kind == DropDown)
        m_combo->setEditText(plat::toQt(text));
    else if (m_kind == Simple)
        m_edit->setText(plat::toQt(text));
    else
        m_combo->setCurrentIndex(m_combo->findText(plat::toQt(text), Qt::MatchFixedString));
    --m_quiet;
}

// The edit takes one character less than the limit: 21 allows 20. The value is kept even when
// there is no edit, for a later build; 0 or less leaves the present edit as it is.
void TComboBox::setTextLimit(int textLimit) {
    m_limit = textLimit;
    if (QLineEdit* edit = lineEdit(); edit && textLimit > 0)
        edit->setMaxLength(std::max(textLimit - 1, 0));
}

// Goes through DropCombo's overrides, so the opening and closing are notified here too. The simple
// kind has nothing to open.
void TComboBox::showDropDown(bool show) {
    if (!m_combo)
        return;
    if (show)
        m_combo->showPopup();
    else
        m_combo->hidePopup();
}

QLineEdit* TComboBox::lineEdit() const {
    if (m_edit)
        return m_edit;
    return m_combo ? m_combo->lineEdit() : nullptr;
}

// The cast relies on Kind's values being the same as the style's type bits.
TComboBox::Kind TComboBox::kindOf(std::uint32_t style) {
    int kind = static_cast<int>(style & CBS_TYPEMASK);
    return kind == 0 ? DropDown : static_cast<Kind>(kind);
}

void TComboBox::applyTemplate(const DlgItemTemplate& item) {
    // The kind comes first, since setting the text depends on it and a change of kind replaces the
    // widgets.
    setKind(kindOf(item.style));
    m_sorted = item.style & CBS_SORT;
    if (!item.title.empty() && m_kind != DropDownList)
        setEditText(item.title);
}

bool TComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt+Down is left to Qt. The filter sits on the combo and on its inner edit, so the key
        // works from either.
        if (m_combo && m_extendedUI && key->key() == Qt::Key_Down &&
            !(key->modifiers() & Qt::AltModifier)) {
            m_combo->showPopup();
            return true;
        }
        if (m_kind == Simple && watched == m_edit &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            // Moves the list's selection while the focus stays in the edit. With no row selected
            // (-1) Down goes to row 0; at either end nothing moves, yet the key is still consumed.
            // setCurrentRow is not quiet here, so the row handler copies the text and notifies.
            int row = m_list->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < m_list->count())
                m_list->setCurrentRow(row);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && (watched == m_combo || watched == m_edit)) {
        notify(CBN_SETFOCUS);
    } else if (event->type() == QEvent::FocusOut && (watched == m_combo || watched == m_edit)) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // Opening the list moves the focus to the popup, which does not count as leaving the
        // control.
        if (focus->reason() != Qt::PopupFocusReason)
            notify(CBN_KILLFOCUS);
    }
    return QWidget::eventFilter(watched, event);
}

void TComboBox::resizeEvent(QResizeEvent*) {
    if (m_combo) {
        // The template's height includes the dropped list; the closed box is one line high and
        // the rest of the rectangle lets the mouse through to what lies below.
        int h = std::min(m_combo->sizeHint().height(), std::max(height(), 1));
        m_combo->setGeometry(0, 0, width(), h);
        setMask(QRegion(0, 0, width(), h));
    } else if (m_edit) {
        // With an edit 24 high in a control of 120, the list starts at 24 and gets the other 96.
        // The mask is cleared because a drop-down kind may have left one behind.
        int h = std::min(m_edit->sizeHint().height(), std::max(height(), 1));
        m_edit->setGeometry(0, 0, width(), h);
        m_list->setGeometry(0, h, width(), std::max(height() - h, 0));
        clearMask();
    }
}

} // namespace fw
