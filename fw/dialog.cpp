/*
 * Builds live Qt dialogs from binary dialog templates and gives them Windows-style focus, Enter,
 * Esc and radio group behaviour. The constructor reads just the header, which fixes style, font
 * and base units; create() then turns the items into m_items, groups and chains the widgets from
 * that list, and calls setupWindow() to load the bound data. Lookups by id go through m_items,
 * whose guarded pointers turn null when a widget dies. Esc and the close box are dispatched as
 * commands, and command() decides whether to read the controls back and close.
 */
#include "fw/dialog.h"

#include "fw/buttons.h"
#include "fw/combobox.h"
#include "fw/ctlfactory.h"
#include "fw/listbox.h"
#include "fw/msgbox.h"
#include "fw/muldiv.h"
#include "fw/styles.h"
#include "fw/winattr.h"
#include "plat/check.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace fw {
namespace {

// Whether a static's text has a mnemonic: a single '&' before a character.
bool hasMnemonic(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return true;
        // A doubled '&' is a printed ampersand, so both are stepped over: "R&&D" has no mnemonic,
        // "R&&&D" has one, on the D.
        ++i;
    }
    return false;
}

// isHidden() tells whether the widget itself was hidden, which works before the dialog is on
// screen; isVisible() would be false for its controls then.
bool takesTabFocus(const QWidget* w) {
    return w && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->isHidden() &&
           w->isEnabled();
}

} // namespace

void ListBoxData::addString(std::string_view text, std::uint32_t data, bool select) {
    strings.emplace_back(text);
    itemData.push_back(data);
    if (select)
        selected.push_back(static_cast<int>(strings.size()) - 1);
}

void ListBoxData::clear() {
    strings.clear();
    itemData.clear();
    selected.clear();
}

std::string ListBoxData::selectedString() const {
    int i = selIndex();
    return i >= 0 && i < static_cast<int>(strings.size()) ? strings[static_cast<std::size_t>(i)]
                                                          : std::string();
}

void ComboBoxData::addString(std::string_view text, std::uint32_t data, bool select) {
    strings.emplace_back(text);
    itemData.push_back(data);
    if (select) {
        selIndex = static_cast<int>(strings.size()) - 1;
        selection = std::string(text);
    }
}

void ComboBoxData::clear() {
    strings.clear();
    itemData.clear();
    selIndex = -1;
    selection.clear();
}

TDialog::TDialog(QWidget* parent, unsigned templateId, const ResourceModule& module)
    : QDialog(parent), m_templateId(templateId), m_module(module) {
    auto tmpl = TDlgTemplateResource::Load(templateId, module);
    TECORA_ASSERT(tmpl && tmpl->IsValid());
    m_header = tmpl->Header();
    // QDialog is a window even when it has a parent; these flags put a page inside its parent.
    // isChild() needs m_header loaded.
    if (isChild())
        setWindowFlags(Qt::Widget);
    setWindowClass(this, "#32770");
    setWindowStyle(this, m_header.style);
    setWindowTitle(plat::toQt(m_header.title));
    if (m_header.hasFont) {
        LogFont lf;
        lf.face = m_header.faceName;
        // Points become pixels at 72 points to the inch: 9 points at 96 pixels per inch gives -12.
        lf.height = -MulDiv(m_header.pointSize, screenLogPixelsY(), 72);
        lf.weight = m_header.weight > 0 ? m_header.weight : 400;
        lf.italic = m_header.italic;
        m_templateFont = makeFont(lf);
    } else {
        m_templateFont = QApplication::font();
    }
    setFont(m_templateFont);
    m_units = measureBaseUnits(m_templateFont);
    // The signal covers the whole application, so only widgets inside this dialog are remembered,
    // for focusInEvent() to return to. The context object ends the connection with the dialog.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && isAncestorOf(now))
            m_lastFocus = now;
    });
}

TDialog::~TDialog() = default;

bool TDialog::isChild() const {
    return (m_header.style & WS_CHILD) != 0;
}

void TDialog::setBaseUnits(BaseUnits units) {
    TECORA_ASSERT(!m_created);
    m_units = units;
}

QRect TDialog::mapDialogRect(int x, int y, int cx, int cy) const {
    // With base units 6 by 13, the rectangle (8, 16, 40, 24) becomes (12, 26, 60, 39).
    return QRect(MulDiv(x, m_units.x, 4), MulDiv(y, m_units.y, 8), MulDiv(cx, m_units.x, 4),
                 MulDiv(cy, m_units.y, 8));
}

QSize TDialog::templateSize() const {
    return QSize(MulDiv(m_header.cx, m_units.x, 4), MulDiv(m_header.cy, m_units.y, 8));
}

void TDialog::create() {
    if (m_created || m_creating)
        return;
    m_creating = true;
    resize(templateSize());
    if (!isChild() && !(m_header.style & WS_THICKFRAME))
        setFixedSize(templateSize());
    // The radio groups and the tab chain are built from the m_items that makeControls() fills.
    // m_created turns true before setupWindow(), so attachControl() called from an override
    // replaces the widget in place instead of just noting it.
    makeControls();
    groupRadioButtons();
    chainTabOrder();
    m_created = true;
    setupWindow();
    m_creating = false;
}

void TDialog::placeControl(QWidget* w, const DlgItemTemplate& item, bool madeHere) {
    if (w->parentWidget() != this)
        w->setParent(this);
    setControlId(w, item.id);
    setWindowStyle(w, item.style);
    w->setGeometry(mapDialogRect(item.x, item.y, item.cx, item.cy));
    // A control that refuses focus stays that way. For the others, a missing WS_TABSTOP leaves
    // them reachable by mouse but takes them out of the Tab sequence.
    if (w->focusPolicy() != Qt::NoFocus)
        w->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (auto* tc = dynamic_cast<TemplateControl*>(w))
        tc->applyTemplate(item);
    else if (!madeHere)
        applyStandardStyle(w, item);
    // Icon and bitmap statics take the size of their picture.
    if (auto* label = qobject_cast<QLabel*>(w); label && sameClassName(item.className, "Static")) {
        // This must follow setGeometry(), whose size it overrides. With SS_CENTERIMAGE, or without
        // a picture, the template's size stays.
        std::uint32_t type = item.style & SS_TYPEMASK;
        if ((type == SS_ICON || type == SS_BITMAP) && !(item.style & SS_CENTERIMAGE)) {
            QPixmap pixmap = label->pixmap();
            if (!pixmap.isNull())
                w->resize(pixmap.size());
        }
    }
    w->setEnabled(!(item.style & WS_DISABLED));
    w->setVisible((item.style & WS_VISIBLE) != 0);
}

void TDialog::makeControls() {
    auto tmpl = TDlgTemplateResource::Load(m_templateId, m_module);
    TECORA_ASSERT(tmpl && tmpl->IsValid());
    DlgItemTemplate item;
    while (tmpl->NextItem(item)) {
        QWidget* w = nullptr;
        bool madeHere = false;
        // The first living attached widget wins; if it was destroyed meanwhile, the item gets a
        // fresh one. Id -1 is excluded because several items can share it.
        for (auto& [id, alias] : m_aliases)
            if (id == item.id && alias && item.id != -1) {
                w = alias.data();
                break;
            }
        if (w == nullptr) {
            w = createControl(this, item);
            madeHere = true;
        } else if (!hasWindowClass(w)) {
            setWindowClass(w, item.className);
        }
        placeControl(w, item, madeHere);
        // The button type is a value under a mask, not a flag. The zero test keeps an id given to
        // setDefaultId() before creation, and otherwise the first default button of the template.
        if (sameClassName(item.className, "Button") &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && m_defaultId == 0)
            m_defaultId = item.id;
        m_items.push_back(Item{w, item});
    }
    // A static with a mnemonic moves the focus to the control that follows it.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(m_items[i].widget.data());
        const DlgItemTemplate& it = m_items[i].item;
        if (!label || (it.style & SS_NOPREFIX) || !hasMnemonic(it.title) ||
            (it.style & SS_TYPEMASK) > SS_RIGHT)
            continue;
        for (std::size_t j = i + 1; j < m_items.size(); ++j) {
            QWidget* next = m_items[j].widget.data();
            if (next && next->focusPolicy() != Qt::NoFocus) {
                // QLabel reads '&' as a shortcut only when it has a buddy, so the raw title is set
                // after it. Focusless items in between are passed over.
                label->setBuddy(next);
                label->setText(plat::toQt(it.title));
                break;
            }
        }
    }
}

// The buttons share one parent, so explicit groups keep separate sets from clearing each other.
// WS_GROUP starts a new run, and the group object is made at the run's first automatic radio
// button. Radio A (WS_GROUP), radio B, a check box (WS_GROUP) and radio C give {A, B} and {C}.
void TDialog::groupRadioButtons() {
    QButtonGroup* group = nullptr;
    for (const Item& it : m_items) {
        if ((it.item.style & WS_GROUP) || group == nullptr)
            group = nullptr;
        auto* radio = dynamic_cast<TRadioButton*>(it.widget.data());
        if (!radio || !radio->isAutomatic())
            continue;
        if (group == nullptr) {
            group = new QButtonGroup(this);
            group->setExclusive(true);
        }
        group->addButton(radio);
    }
}

// setTabOrder() links one pair at a time, so walking the items in order yields the whole chain. A
// replaced control needs it run again.
void TDialog::chainTabOrder() {
    QWidget* previous = nullptr;
    for (const Item& it : m_items) {
        QWidget* w = it.widget.data();
        if (!w || w->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QWidget* TDialog::firstTabStop() const {
    for (const Item& it : m_items)
        if (takesTabFocus(it.widget.data()))
            return it.widget.data();
    return nullptr;
}

void TDialog::attachControl(int id, QWidget* control) {
    TECORA_ASSERT(control != nullptr);
    m_aliases.emplace_back(id, control);
    if (!m_created)
        return;
    for (Item& it : m_items) {
        if (it.item.id != id)
            continue;
        QWidget* old = it.widget.data();
        if (old == control)
            return;
        if (!hasWindowClass(control))
            setWindowClass(control, it.item.className);
        // placeControl() applies the template's state; the position, visibility and enabling that
        // the old widget had by now are copied over it afterwards.
        placeControl(control, it.item, false);
        if (old) {
            control->setGeometry(old->geometry());
            control->setVisible(!old->isHidden());
            control->setEnabled(old->isEnabled());
            control->stackUnder(old);
            // Deletion waits for the event loop, so old stays usable for hide() and for a caller
            // running inside one of its signals.
            old->deleteLater();
            old->hide();
        }
        it.widget = control;
        chainTabOrder();
        if (auto* tc = dynamic_cast<TemplateControl*>(control))
            tc->setupWindow();
        return;
    }
}

// For a repeated id the first living item in template order is returned. Until m_created is set,
// attached controls are searched too, so a page can reach its own objects early.
QWidget* TDialog::control(int id) const {
    for (const Item& it : m_items)
        if (it.item.id == id && it.widget)
            return it.widget.data();
    if (!m_created)
        for (const auto& [aliasId, alias] : m_aliases)
            if (aliasId == id && alias)
                return alias.data();
    return nullptr;
}

std::string TDialog::itemText(int id) const {
    return windowText(control(id));
}
void TDialog::setItemText(int id, std::string_view text) {
    setWindowText(control(id), text);
}
int TDialog::isDlgButtonChecked(int id) const {
    return buttonCheck(control(id));
}
void TDialog::checkDlgButton(int id, int state) {
    if (QWidget* w = control(id))
        setButtonCheck(w, state);
}

void TDialog::checkRadioButton(int firstId, int lastId, int checkId) {
    for (const Item& it : m_items)
        if (it.item.id >= firstId && it.item.id <= lastId && it.widget)
            setButtonCheck(it.widget.data(), it.item.id == checkId ? 1 : 0);
}

void TDialog::enableItem(int id, bool enabled) {
    if (QWidget* w = control(id))
        w->setEnabled(enabled);
}

void TDialog::showItem(int id, bool shown) {
    if (QWidget* w = control(id))
        w->setVisible(shown);
}

void TDialog::setDefaultId(int id) {
    if (auto* old = qobject_cast<QPushButton*>(control(m_defaultId)))
        old->setDefault(false);
    m_defaultId = id;
    if (auto* now = qobject_cast<QPushButton*>(control(id)))
        now->setDefault(true);
}

void TDialog::setupWindow() {
    // Controls are set up before the data goes in, so their own initialisation cannot overwrite
    // transferred values.
    for (const Item& it : m_items)
        if (auto* tc = dynamic_cast<TemplateControl*>(it.widget.data()))
            tc->setupWindow();
    transferData(Transfer::SetData);
}

int TDialog::execute() {
    create();
    m_modal = true;
    int result = execModal(*this);
    m_modal = false;
    return result;
}

void TDialog::closeDialog(int result) {
    if (m_modal) {
        done(result);
    } else {
        setResult(result);
        hide();
    }
}

bool TDialog::command(const Command& c) {
    if (CommandTarget::command(c))
        return true;
    if (isChild() || c.code != BN_CLICKED)
        return false;
    if (c.id == IDOK) {
        // canClose() runs while the bound fields still hold their old values, so a check has to
        // look at the controls. A refusal still counts as handled.
        if (canClose()) {
            transferData(Transfer::GetData);
            closeDialog(IDOK);
        }
        return true;
    }
    if (c.id == IDCANCEL) {
        closeDialog(IDCANCEL);
        return true;
    }
    return false;
}

void TDialog::setVisible(bool visible) {
    if (visible && !m_created)
        create();
    QDialog::setVisible(visible);
}

void TDialog::enterPressed() {
    // Focus may sit in an inner widget, such as the edit field of a combo box; climbing to the
    // dialog's direct child finds the item's own control.
    QWidget* focus = focusWidget();
    while (focus && focus->parentWidget() != this && focus != this)
        focus = focus->parentWidget();
    if (focus && (dialogCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        if (auto* button = qobject_cast<QAbstractButton*>(focus); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    int id = m_defaultId != 0 ? m_defaultId : IDOK;
    QWidget* w = control(id);
    // A disabled default button swallows Enter. With no widget for the id the command is sent
    // anyway, so Enter can mean IDOK without an OK button.
    if (w && !w->isEnabled())
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->click();
        return;
    }
    dispatchCommand(this, Command{id, BN_CLICKED, w, 0});
}

void TDialog::keyPressEvent(QKeyEvent* e) {
    // Enter on the numeric keypad carries KeypadModifier, which must not count as a held key.
    Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        dispatchCommand(this, Command{IDCANCEL, BN_CLICKED, control(IDCANCEL), 0});
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        enterPressed();
        e->accept();
        return;
    }
    // QDialog's handler is bypassed because it treats Enter and Esc in its own way; QWidget's
    // ignores the key, which lets it travel to the parent.
    QWidget::keyPressEvent(e);
}

void TDialog::closeEvent(QCloseEvent* e) {
    if (isChild() || !isVisible()) {
        QDialog::closeEvent(e);
        return;
    }
    // The window's close box is Cancel.
    e->ignore();
    // The ignored event leaves the window open; it goes away only if handling the command closes
    // it.
    dispatchCommand(this, Command{IDCANCEL, BN_CLICKED, control(IDCANCEL), 0});
}

void TDialog::focusInEvent(QFocusEvent* e) {
    QDialog::focusInEvent(e);
    // A dialog that gets the focus itself hands it on: to the control that had it last, tab stop
    // or not, or, if that is gone, hidden or disabled, to the first tab stop.
    QWidget* target = m_lastFocus.data();
    if (!takesTabFocus(target) && !(target && target->isEnabled() && !target->isHidden()))
        target = firstTabStop();
    if (target && target != this)
        target->setFocus(e->reason());
}

void TDialog::transfer(int id, std::string& text) {
    // The closure holds a reference, so text must live as long as transfers can run. The control
    // is looked up at each run, so a binding may precede create() and follows a later replacement.
    m_transfers.push_back([this, id, &text](Transfer d) {
        QWidget* w = control(id);
        if (!w)
            return;
        if (d == Transfer::SetData)
            setWindowText(w, text);
        else
            text = windowText(w);
    });
}

void TDialog::transfer(int id, char* field, std::size_t size) {
    m_transfers.push_back([this, id, field, size](Transfer d) {
        QWidget* w = control(id);
        if (!w || size == 0)
            return;
        if (d == Transfer::SetData) {
            // The scan stops at size, so a field filled to its last byte without a terminator is
            // not read past its end.
            std::size_t len = 0;
            while (len < size && field[len] != '\0')
                ++len;
            setWindowText(w, std::string_view(field, len));
        } else {
            plat::copyBounded(field, size, windowText(w));
        }
    });
}

void TDialog::transfer(int id, int& value) {
    m_transfers.push_back([this, id, &value](Transfer d) {
        QWidget* w = control(id);
        // List and combo boxes are tried first; whatever else the id names is treated as a button.
        // A missing control leaves value unchanged.
        if (auto* list = dynamic_cast<TListBox*>(w)) {
            if (d == Transfer::SetData)
                list->setSelIndex(value);
            else
                value = list->getSelIndex();
        } else if (auto* combo = dynamic_cast<TComboBox*>(w)) {
            if (d == Transfer::SetData)
                combo->setSelIndex(value);
            else
                value = combo->getSelIndex();
        } else if (w) {
            if (d == Transfer::SetData)
                setButtonCheck(w, value);
            else
                value = buttonCheck(w);
        }
    });
}

void TDialog::transfer(int id, ListBoxData& data) {
    m_transfers.push_back([this, id, &data](Transfer d) {
        auto* list = dynamic_cast<TListBox*>(control(id));
        if (!list)
            return;
        if (d == Transfer::SetData) {
            list->clearList();
            // A sorting list may move earlier rows, so items are held by pointer and their rows
            // asked for once all are in. With "b", "a" and index 0 selected, "b" enters at row 0
            // but ends at row 1.
            std::vector<QListWidgetItem*> added;
            for (std::size_t i = 0; i < data.strings.size(); ++i) {
                int at = list->addString(data.strings[i]);
                list->setItemData(at, i < data.itemData.size() ? data.itemData[i] : 0);
                added.push_back(list->item(at));
            }
            for (int s : data.selected)
                if (s >= 0 && s < static_cast<int>(added.size())) {
                    int row = list->row(added[static_cast<std::size_t>(s)]);
                    if (list->selectionMode() == QAbstractItemView::SingleSelection)
                        list->setSelIndex(row);
                    else
                        list->setSel(row, true);
                }
        } else {
            data.clear();
            for (int i = 0; i < list->count(); ++i) {
                data.strings.push_back(list->getString(i));
                data.itemData.push_back(list->getItemData(i));
            }
            data.selected = list->getSelIndexes();
        }
    });
}

void TDialog::transfer(int id, ComboBoxData& data) {
    m_transfers.push_back([this, id, &data](Transfer d) {
        auto* combo = dynamic_cast<TComboBox*>(control(id));
        if (!combo)
            return;
        if (d == Transfer::SetData) {
            combo->clearList();
            int selectedAt = -1;
            for (std::size_t i = 0; i < data.strings.size(); ++i) {
                int at = combo->addString(data.strings[i]);
                combo->setItemData(at, i < data.itemData.size() ? data.itemData[i] : 0);
                // selectedAt follows the chosen entry while a sorting combo shifts it. For "b",
                // "c", "a" with selIndex 0: "b" enters at 0, "c" at 1 changes nothing, "a" at 0
                // pushes the selection to 1.
                if (static_cast<int>(i) == data.selIndex)
                    selectedAt = at;
                else if (selectedAt >= at)
                    ++selectedAt;
            }
            if (selectedAt >= 0)
                combo->setSelIndex(selectedAt);
            else
                combo->setEditText(data.selection);
        } else {
            data.strings.clear();
            data.itemData.clear();
            for (int i = 0; i < combo->count(); ++i) {
                data.strings.push_back(combo->getString(i));
                data.itemData.push_back(combo->getItemData(i));
            }
            data.selIndex = combo->getSelIndex();
            data.selection = combo->editText();
        }
    });
}

void TDialog::transferData(Transfer direction) {
    for (auto& t : m_transfers)
        t(direction);
}

} // namespace fw
