/*
 * Builds Qt widgets that behave like the standard Windows dialog controls, from the class name,
 * style bits and text of a dialog template item. createControl tries the registered factories,
 * then the built-in classes, then a plain placeholder, and tags the result with class, id and
 * style as dynamic properties. Free functions read and write text, check state and dialog codes
 * for whatever widget they are given, by testing its type. User actions turn into notification
 * codes that sendNotify passes to the parent chain. List and combo boxes hold a quiet counter
 * above zero during the program's own changes, so that these raise no selection notifications.
 */
#include "fw/controls.h"

#include "fw/command.h"
#include "fw/dialog.h"
#include "fw/muldiv.h"
#include "fw/resmodule.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <algorithm>
#include <map>
#include <memory>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QVBoxLayout>

namespace fw {
namespace {

// Dynamic properties carry the Windows attributes, so plain Qt widgets such as QLabel can have
// them without a class of their own.
constexpr const char* kClassProperty = "fwWindowClass";
constexpr const char* kIdProperty = "fwControlId";
constexpr const char* kStyleProperty = "fwWindowStyle";
// Holds a label's text with its '&' marks, since the text on display may have lost them;
// windowText reads this one first.
constexpr const char* kTextProperty = "fwWindowText";

// Style bits of the standard classes.
constexpr std::uint32_t BS_TYPEMASK = 0xF;
constexpr std::uint32_t BS_LEFTTEXT = 0x20;
constexpr std::uint32_t BS_NOTIFY = 0x4000;
constexpr std::uint32_t ES_CENTER = 0x1;
constexpr std::uint32_t ES_RIGHT = 0x2;
constexpr std::uint32_t ES_MULTILINE = 0x4;
constexpr std::uint32_t ES_UPPERCASE = 0x8;
constexpr std::uint32_t ES_PASSWORD = 0x20;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x80;
constexpr std::uint32_t ES_READONLY = 0x800;
constexpr std::uint32_t ES_WANTRETURN = 0x1000;
constexpr std::uint32_t SS_TYPEMASK = 0x1F;
constexpr std::uint32_t SS_NOPREFIX = 0x80;
constexpr std::uint32_t SS_CENTERIMAGE = 0x200;
constexpr std::uint32_t SS_SUNKEN = 0x1000;
constexpr std::uint32_t LBS_NOTIFY = 0x1;
constexpr std::uint32_t LBS_SORT = 0x2;
constexpr std::uint32_t LBS_MULTIPLESEL = 0x8;
constexpr std::uint32_t LBS_USETABSTOPS = 0x80;
constexpr std::uint32_t LBS_OWNERDRAWFIXED = 0x10;
constexpr std::uint32_t LBS_OWNERDRAWVARIABLE = 0x20;
constexpr std::uint32_t LBS_EXTENDEDSEL = 0x800;
constexpr std::uint32_t LBS_DISABLENOSCROLL = 0x1000;
constexpr std::uint32_t CBS_TYPEMASK = 0x3;
constexpr std::uint32_t CBS_SORT = 0x100;

// Created on first use, so a class may be registered from another file's static initialiser
// whatever the order of initialisation.
std::map<std::string, ControlFactory>& factories() {
    static std::map<std::string, ControlFactory> map;
    return map;
}

// Keys are stored in upper case, which makes "Button" and "BUTTON" the same class.
std::string classKey(std::string_view name) {
    return plat::upperAscii(name);
}

QString qt(std::string_view text) {
    return plat::toQt(text);
}

// Windows texts with CR LF line ends; Qt's with LF.
QString fromWindowsLines(std::string_view text) {
    QString s = qt(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}
// Expects LF line ends, as toPlainText returns them; a text already holding CR LF would come out
// as CR CR LF.
std::string toWindowsLines(const QString& text) {
    QString s = text;
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return plat::fromQt(s);
}

// The text of a static without its mnemonic marks: "&&" shows one '&', a single '&' none.
QString stripMnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out.append(QLatin1Char('&'));
            ++i;
            if (i < text.size() && text[i] != QLatin1Char('&'))
                out.append(text[i]);
            continue;
        }
        out.append(text[i]);
    }
    return out;
}

bool caseLess(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Reports focus changes of a control as its class's notifications.
class FocusNotifier : public QObject {
public:
    // Being a child of the control, the notifier dies with it, so m_control stays valid. The
    // caller must still install it as an event filter.
    FocusNotifier(QWidget* control, int setCode, int killCode)
        : QObject(control), m_control(control), m_set(setCode), m_kill(killCode) {}

protected:
    // The filter runs before the control handles the event, so the parent hears of the focus
    // change first; returning false lets the control go on with it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            sendNotify(m_control, m_set);
        else if (event->type() == QEvent::FocusOut)
            sendNotify(m_control, m_kill);
        return false;
    }

private:
    QWidget* m_control;
    int m_set;
    int m_kill;
};

// The low four bits of the style select one kind of button; they are a number, not separate flags.
QWidget* makeButton(QWidget* parent, const DlgItemTemplate& item) {
    std::uint32_t type = item.style & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    switch (type) {
    case 2: // BS_CHECKBOX
    case 3: // BS_AUTOCHECKBOX
    case 5: // BS_3STATE
    case 6: // BS_AUTO3STATE
    {
        auto* box = new TCheckBox(parent);
        // Type 6 cycles through three states by itself. Type 5 has three states but leaves them to
        // the program, and type 2 has two and also waits for the program.
        box->setAutomatic(type == 3 || type == 6);
        box->setTristate(type == 5 || type == 6);
        button = box;
        break;
    }
    case 4: // BS_RADIOBUTTON
    case 9: // BS_AUTORADIOBUTTON
    {
        auto* radio = new TRadioButton(parent);
        radio->setAutomatic(type == 9);
        radio->setAutoExclusive(false); // the dialog groups the automatic ones
        button = radio;
        break;
    }
    case 7: // BS_GROUPBOX
    {
        auto* group = new QGroupBox(parent);
        // A group box is no QAbstractButton, so it returns here, before the click connection and
        // the focus notifier below.
        group->setTitle(qt(item.title));
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    default: // push, default push, owner-drawn and user buttons
    {
        auto* push = new QPushButton(parent);
        // Inside a QDialog, Qt makes push buttons auto-default, and then the focused one takes
        // over the Return key. Turning this off leaves the default to the template's type 1.
        push->setAutoDefault(false);
        push->setDefault(type == 1);
        button = push;
        break;
    }
    }
    button->setText(qt(item.title));
    // Reversing the layout direction puts the text to the left of the box or circle. Types 0 and
    // 1, the push buttons, ignore the bit.
    if ((item.style & BS_LEFTTEXT) && type != 0 && type != 1)
        button->setLayoutDirection(Qt::RightToLeft);
    // The signal is clicked rather than toggled, so a check state set by the program sends nothing
    // to the parent.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button] { sendNotify(button, BN_CLICKED); });
    if (item.style & BS_NOTIFY)
        button->installEventFilter(new FocusNotifier(button, BN_SETFOCUS, BN_KILLFOCUS));
    return button;
}

// Runs at creation and again from applyStandardStyle, so it sets the label up from the item alone
// and may be repeated.
void configureStatic(QLabel* label, const DlgItemTemplate& item) {
    std::uint32_t type = item.style & SS_TYPEMASK;
    const ResourceModule& module = ResourceModule::application();
    label->setFocusPolicy(Qt::NoFocus);
    // The title of an image static holds a resource number: "#120" and "120" both give 120, and a
    // title that does not start with digits gives 0.
    auto imageId = [&item]() -> int {
        if (item.title.size() > 1 && item.title[0] == '#')
            return std::atoi(item.title.c_str() + 1);
        return std::atoi(item.title.c_str());
    };
    Qt::Alignment vertical = (item.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    switch (type) {
    case 0x3: // SS_ICON
    {
        QIcon icon = module.icon(static_cast<unsigned>(imageId()));
        if (!icon.isNull()) {
            QList<QSize> sizes = icon.availableSizes();
            // Prefers an image 32 pixels wide, else takes the last size listed: sizes 16 and 48
            // give 48. An icon that names no sizes is asked for 32 by 32.
            QSize size = sizes.isEmpty() ? QSize(32, 32) : sizes.last();
            for (const QSize& s : sizes)
                if (s.width() == 32)
                    size = s;
            label->setPixmap(icon.pixmap(size));
        }
        label->setAlignment(Qt::AlignLeft | vertical);
        break;
    }
    case 0xE: // SS_BITMAP
    {
        QImage image = module.bitmap(static_cast<unsigned>(imageId()));
        if (!image.isNull())
            label->setPixmap(QPixmap::fromImage(image));
        label->setAlignment(Qt::AlignLeft | vertical);
        break;
    }
    case 0x4: // SS_BLACKRECT
    case 0x5: // SS_GRAYRECT
    case 0x6: // SS_WHITERECT
    {
        // The fill colour comes from the label's own palette. It is put in the Window role because
        // autoFillBackground paints with that role.
        QPalette pal = label->palette();
        QColor c = type == 0x4   ? pal.color(QPalette::WindowText)
                   : type == 0x5 ? pal.color(QPalette::Mid)
                                 : pal.color(QPalette::Light);
        pal.setColor(QPalette::Window, c);
        label->setPalette(pal);
        label->setAutoFillBackground(true);
        break;
    }
    case 0x7:  // SS_BLACKFRAME
    case 0x8:  // SS_GRAYFRAME
    case 0x9:  // SS_WHITEFRAME
    case 0x12: // SS_ETCHEDFRAME
        label->setFrameStyle(QFrame::Box | (type == 0x12 ? QFrame::Sunken : QFrame::Plain));
        break;
    case 0x10: // SS_ETCHEDHORZ
        label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        break;
    case 0x11: // SS_ETCHEDVERT
        label->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        break;
    default: {
        Qt::Alignment h = type == 0x1   ? Qt::AlignHCenter
                          : type == 0x2 ? Qt::AlignRight
                                        : Qt::AlignLeft;
        label->setAlignment(h | vertical);
        label->setWordWrap(type <= 0x2); // SS_LEFTNOWORDWRAP and SS_SIMPLE do not wrap
        label->setTextFormat(Qt::PlainText);
        // Stored before the marks are stripped, so windowText returns the template's text
        // unchanged.
        label->setProperty(kTextProperty, qt(item.title));
        // The mnemonic is shown when the dialog gives the label a buddy; until then plain text.
        label->setText((item.style & SS_NOPREFIX) ? qt(item.title) : stripMnemonic(qt(item.title)));
        break;
    }
    }
    // Comes after the switch because it replaces a frame style chosen there.
    if (item.style & SS_SUNKEN)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

// Returns null for a class it does not know, which createControl takes as the sign to make a
// placeholder. Edits, list boxes and combo boxes get only parent and id here, and a combo box its
// kind too; text and remaining styles arrive through their applyTemplate.
QWidget* makeStandard(QWidget* parent, const DlgItemTemplate& item) {
    const std::string& cls = item.className;
    if (sameClassName(cls, "Button"))
        return makeButton(parent, item);
    if (sameClassName(cls, "Edit")) {
        if (item.style & ES_MULTILINE)
            return new TMultiLineEdit(parent, item.id);
        return new TEdit(parent, item.id);
    }
    if (sameClassName(cls, "Static")) {
        auto* label = new QLabel(parent);
        configureStatic(label, item);
        return label;
    }
    if (sameClassName(cls, "ListBox"))
        return new TListBox(parent, item.id);
    if (sameClassName(cls, "ComboBox")) {
        // The type bits are cast straight to Kind, so the enumerators must keep the numeric values
        // of the style. Type 0 is taken as DropDown.
        int kind = static_cast<int>(item.style & CBS_TYPEMASK);
        return new TComboBox(parent, item.id,
                             kind == 0 ? TComboBox::DropDown : static_cast<TComboBox::Kind>(kind));
    }
    if (sameClassName(cls, "ScrollBar")) {
        auto* bar = new QScrollBar((item.style & 0x1) ? Qt::Vertical : Qt::Horizontal, parent);
        return bar;
    }
    return nullptr;
}

} // namespace

// The name is copied into the property, so the view need not outlive the call.
void setWindowClass(QWidget* w, std::string_view className) {
    w->setProperty(kClassProperty,
                   QByteArray(className.data(), static_cast<qsizetype>(className.size())));
}

// A stored name wins. Without one the class is inferred from the Qt type, so widgets that did not
// come from createControl answer too; an unknown type gives an empty name.
std::string windowClass(const QWidget* w) {
    if (w == nullptr)
        return {};
    QVariant v = w->property(kClassProperty);
    if (v.isValid())
        return v.toByteArray().toStdString();
    // TComboBox is a QWidget that contains a combo box, not a QComboBox, hence the second test.
    if (qobject_cast<const QComboBox*>(w) || dynamic_cast<const TComboBox*>(w))
        return "ComboBox";
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return "Edit";
    if (qobject_cast<const QLabel*>(w))
        return "Static";
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QGroupBox*>(w))
        return "Button";
    if (qobject_cast<const QListWidget*>(w))
        return "ListBox";
    if (qobject_cast<const QScrollBar*>(w))
        return "ScrollBar";
    return {};
}

bool isWindowClass(const QWidget* w, std::string_view className) {
    return plat::equalsNoCase(windowClass(w), className);
}

void setControlId(QWidget* w, int id) {
    w->setProperty(kIdProperty, id);
}

// Returns 0 both for a null widget and for one without an id, so 0 cannot serve to identify a
// control.
int controlId(const QWidget* w) {
    if (w == nullptr)
        return 0;
    QVariant v = w->property(kIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

std::uint32_t windowStyle(const QWidget* w) {
    QVariant v = w ? w->property(kStyleProperty) : QVariant();
    return v.isValid() ? v.toUInt() : 0;
}

void setWindowStyle(QWidget* w, std::uint32_t style) {
    w->setProperty(kStyleProperty, style);
}

// Text comes back in the 8-bit encoding, with CR LF line ends for multi-line edits. Types not
// listed use the window title, which is where createControl puts the text of unknown classes.
std::string windowText(const QWidget* w) {
    if (w == nullptr)
        return {};
    if (auto* combo = dynamic_cast<const TComboBox*>(w))
        return combo->editText();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return plat::fromQt(combo->currentText());
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return plat::fromQt(edit->text());
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return toWindowsLines(edit->toPlainText());
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        QVariant original = label->property(kTextProperty);
        return plat::fromQt(original.isValid() ? original.toString() : label->text());
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return plat::fromQt(button->text());
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return plat::fromQt(group->title());
    return plat::fromQt(w->windowTitle());
}

void setWindowText(QWidget* w, std::string_view text) {
    if (w == nullptr)
        return;
    // Setting the text of a TComboBox is silent, whereas setText on a line edit emits textChanged,
    // so a TEdit sends EN_CHANGE from here.
    if (auto* combo = dynamic_cast<TComboBox*>(w))
        combo->setEditText(text);
    else if (auto* qcombo = qobject_cast<QComboBox*>(w))
        qcombo->setEditText(qt(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(qt(text));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(fromWindowsLines(text));
    else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setProperty(kTextProperty, qt(text));
        bool prefix = !(windowStyle(w) & SS_NOPREFIX);
        // A label with a buddy keeps its '&', because Qt then underlines the letter; without a
        // buddy it would print the mark. "&Name" therefore shows as "Name" until there is a buddy.
        // With SS_NOPREFIX the text goes in unchanged.
        label->setText(prefix && !label->buddy() ? stripMnemonic(qt(text)) : qt(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(qt(text));
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(qt(text));
    else
        w->setWindowTitle(qt(text));
}

// QCheckBox is tested first because it is also a QAbstractButton, whose isChecked cannot tell the
// third state, 2, from checked.
int buttonCheck(const QWidget* w) {
    if (auto* box = qobject_cast<const QCheckBox*>(w))
        return box->checkState() == Qt::Checked            ? 1
               : box->checkState() == Qt::PartiallyChecked ? 2
                                                           : 0;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isChecked() ? 1 : 0;
    return 0;
}

void setButtonCheck(QWidget* w, int state) {
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setCheckState(state == 1   ? Qt::Checked
                           : state == 2 ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
        return;
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button == nullptr)
        return;
    // setChecked has no effect on a button that is not checkable, such as an ordinary push button.
    if (!button->isCheckable())
        button->setCheckable(true);
    // An exclusive group would refuse to clear its checked button.
    QButtonGroup* group = button->group();
    bool exclusive = group && group->exclusive();
    // Exclusivity is lifted just for clearing. For setting a button the group stays exclusive and
    // clears the previous one itself.
    if (exclusive && state == 0)
        group->setExclusive(false);
    button->setChecked(state != 0);
    if (exclusive && state == 0)
        group->setExclusive(true);
}

// A control that implements DialogCodeQuery answers for itself. The order of the other tests
// matters: push and radio buttons are also QAbstractButtons and would otherwise get the bare
// DLGC_BUTTON.
unsigned dialogCode(const QWidget* w) {
    if (auto* query = dynamic_cast<const DialogCodeQuery*>(w))
        return query->dialogCode();
    if (auto* push = qobject_cast<const QPushButton*>(w))
        return DLGC_BUTTON | (push->isDefault() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    if (qobject_cast<const QRadioButton*>(w))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (qobject_cast<const QAbstractButton*>(w))
        return DLGC_BUTTON;
    if (qobject_cast<const QLineEdit*>(w))
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (qobject_cast<const QLabel*>(w))
        return DLGC_STATIC;
    return 0;
}

// A second registration under the same name replaces the first. Since createControl looks here
// before the built-in classes, registering "Edit" would take over edits.
void registerControlClass(std::string_view className, ControlFactory factory) {
    factories()[classKey(className)] = std::move(factory);
}

bool isControlClassRegistered(std::string_view className) {
    return factories().count(classKey(className)) != 0;
}

// A factory may return null to decline an item; the built-in classes are then tried with the same
// item, so a factory can handle some styles of a class and leave the others.
QWidget* createControl(QWidget* parent, const DlgItemTemplate& item) {
    QWidget* w = nullptr;
    auto f = factories().find(classKey(item.className));
    if (f != factories().end())
        w = f->second(parent, item);
    if (w == nullptr)
        w = makeStandard(parent, item);
    if (w == nullptr) {
        // Unknown classes still take their place among the items.
        w = new QWidget(parent);
        w->setWindowTitle(qt(item.title));
        w->setFocusPolicy(Qt::NoFocus);
    }
    // A class name set by the factory or the constructor stays; the template's name fills in only
    // where there is none. Id and style below are overwritten in any case.
    if (!w->property(kClassProperty).isValid())
        setWindowClass(w, item.className);
    setControlId(w, item.id);
    setWindowStyle(w, item.style);
    return w;
}

// Labels are configured afresh and buttons get their text again. Other widgets receive the title
// only if they have none yet and are not TemplateControls, so a text set by a factory survives.
void applyStandardStyle(QWidget* w, const DlgItemTemplate& item) {
    setWindowStyle(w, item.style);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        configureStatic(label, item);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(qt(item.title));
        return;
    }
    if (w->windowTitle().isEmpty() && !item.title.empty() &&
        dynamic_cast<TemplateControl*>(w) == nullptr)
        w->setWindowTitle(qt(item.title));
}

// ---- buttons ----

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {}

// Qt calls this on a click, before it emits clicked. A box that is not automatic keeps its state,
// and the parent's BN_CLICKED handler decides what to show, for example with setButtonCheck.
void TCheckBox::nextCheckState() {
    if (m_automatic)
        QCheckBox::nextCheckState();
}

TRadioButton::TRadioButton(QWidget* parent) : QRadioButton(parent) {}

void TRadioButton::nextCheckState() {
    // The exclusive group also calls this to clear the button that was checked before.
    if (m_automatic)
        QRadioButton::nextCheckState();
}

// ---- edits ----

TEdit::TEdit(QWidget* parent, int id, int textLimit) : QLineEdit(parent) {
    if (id != 0)
        setControlId(this, id);
    setWindowClass(this, "Edit");
    setTextLimit(textLimit);
    // textChanged also fires for setText, so changes made by the program are reported like typing,
    // unless signals are blocked as in applyTemplate.
    connect(this, &QLineEdit::textChanged, this, [this] { sendNotify(this, EN_CHANGE); });
    // Upper-casing applies to typed text alone. setText emits no textEdited, so the slot does not
    // call itself, but it moves the cursor to the end, hence the saved position.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_upper)
            return;
        QString upper = text.toUpper();
        if (upper != text) {
            int pos = cursorPosition();
            setText(upper);
            setCursorPosition(pos);
        }
    });
}

// The limit is one more than the number of characters admitted: 10 allows 9, and 1 allows none.
// Zero or less leaves the present maximum as it is.
void TEdit::setTextLimit(int textLimit) {
    if (textLimit > 0)
        setMaxLength(std::max(textLimit - 1, 0));
}

std::string TEdit::text8() const {
    return plat::fromQt(text());
}
void TEdit::setText8(std::string_view text) {
    setText(qt(text));
}

void TEdit::applyTemplate(const DlgItemTemplate& item) {
    QSignalBlocker quiet(this); // creating a control with its text does not notify
    setText(qt(item.title));
    setEchoMode((item.style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
    setReadOnly(item.style & ES_READONLY);
    Qt::Alignment h = (item.style & ES_RIGHT)    ? Qt::AlignRight
                      : (item.style & ES_CENTER) ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
    setAlignment(h | Qt::AlignVCenter);
    m_upper = item.style & ES_UPPERCASE;
    setFrame((item.style & WS_BORDER) || (item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)));
}

// The base class goes first, so the edit has already taken the focus when the parent's handler
// runs. The other focus handlers below keep the same order.
void TEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    sendNotify(this, EN_SETFOCUS);
}

void TEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    sendNotify(this, EN_KILLFOCUS);
}

TMultiLineEdit::TMultiLineEdit(QWidget* parent, int id, int textLimit) : QPlainTextEdit(parent) {
    if (id != 0)
        setControlId(this, id);
    setWindowClass(this, "Edit");
    setTextLimit(textLimit);
    // Tab moves on to the next control instead of being typed into the text.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // QPlainTextEdit has no maximum length, so surplus text is cut after the change. With
        // m_limit 5, "abcdefg" becomes "abcde" and the cursor goes to at most 5. A line break
        // counts as one character here, although text8 returns two for it.
        if (m_limit > 0 && !m_limiting && toPlainText().size() > m_limit) {
            // setPlainText emits textChanged again. The flag keeps that inner call from cutting or
            // notifying, so the parent gets a single EN_CHANGE, sent when the text is already
            // within the limit.
            m_limiting = true;
            QTextCursor cursor = textCursor();
            int pos = cursor.position();
            setPlainText(toPlainText().left(m_limit));
            // Replacing the text resets the cursor, so a fresh one is fetched, and its position is
            // capped because the old one may lie past the new end.
            cursor = textCursor();
            cursor.setPosition(std::min(pos, m_limit));
            setTextCursor(cursor);
            m_limiting = false;
        }
        if (!m_limiting)
            sendNotify(this, EN_CHANGE);
    });
}

std::string TMultiLineEdit::text8() const {
    return toWindowsLines(toPlainText());
}
void TMultiLineEdit::setText8(std::string_view text) {
    setPlainText(fromWindowsLines(text));
}

void TMultiLineEdit::applyTemplate(const DlgItemTemplate& item) {
    // Filling in the template text would otherwise send EN_CHANGE while the dialog is still being
    // built.
    QSignalBlocker quiet(this);
    setPlainText(fromWindowsLines(item.title));
    setReadOnly(item.style & ES_READONLY);
    m_wantReturn = item.style & ES_WANTRETURN;
    // Lines wrap at the edge unless the style asks for horizontal scrolling, by a scroll bar or
    // automatically.
    bool wrap = !(item.style & (WS_HSCROLL | ES_AUTOHSCROLL));
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    bool border =
        (item.style & WS_BORDER) || (item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TMultiLineEdit::keyPressEvent(QKeyEvent* e) {
    // Without ES_WANTRETURN the key is ignored, which makes Qt offer it to the parent. With Ctrl
    // held it goes to the base class whatever the style.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !m_wantReturn &&
        !(e->modifiers() & Qt::ControlModifier)) {
        e->ignore(); // the dialog's default button
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TMultiLineEdit::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    sendNotify(this, EN_SETFOCUS);
}

void TMultiLineEdit::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    sendNotify(this, EN_KILLFOCUS);
}

// ---- list box ----

class TListBox::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    // Tries four ways in turn: the draw callback, the parent as owner-drawer, Qt's own painting,
    // and last the painting with tab stops. The callback replaces everything else for the row,
    // including the selection background.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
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
                item.itemData = static_cast<std::intptr_t>(m_list->getItemData(index.row()));
                item.itemState =
                    (option.state & QStyle::State_Selected ? DrawItemStruct::ODS_SELECTED : 0u) |
                    (option.state & QStyle::State_HasFocus ? DrawItemStruct::ODS_FOCUS : 0u);
                item.control = m_list;
                item.painter = painter;
                item.rect = option.rect;
                // save and restore keep the pen, font or clipping set by the parent from leaking
                // into later rows.
                painter->save();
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
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QString text = opt.text;
        // With the text removed the style paints just background, selection and focus; the text is
        // drawn afterwards with the tab stops, which the style's own drawing does not know.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QRect textRect =
            style ? style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget) : opt.rect;
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        QList<qreal> stops(m_list->m_tabStops.begin(), m_list->m_tabStops.end());
        // The stops are pixel distances from the left of the text rectangle; setTabStops has
        // already converted them from dialog units.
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
    TListBox* m_list;
};

TListBox::TListBox(QWidget* parent, int id) : QListWidget(parent), m_delegate(new Delegate(this)) {
    if (id != 0)
        setControlId(this, id);
    setWindowClass(this, "ListBox");
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Reports a selection change if the style has LBS_NOTIFY and no method of this class is
    // changing the list. m_quiet is a counter rather than a flag, so nested changes stay silent
    // until the outermost ends.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_quiet == 0 && m_notify)
            sendNotify(this, LBN_SELCHANGE);
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_notify)
            sendNotify(this, LBN_DBLCLK);
    });
}

// In a sorted list the new entry goes before the first one that is greater, ignoring case, and so
// after its equals: "pear" added to "apple", "Pear", "plum" gets index 2. Later entries move down
// by one, so indexes kept by callers may need adjusting.
int TListBox::addString(std::string_view text) {
    QString t = qt(text);
    int index = count();
    if (m_sorted) {
        index = 0;
        while (index < count() && !caseLess(t, item(index)->text()))
            ++index;
    }
    ++m_quiet;
    insertItem(index, t);
    --m_quiet;
    return index;
}

// Does not look at the sort style. An index out of range, such as -1, appends; the result is the
// place actually used.
int TListBox::insertString(int index, std::string_view text) {
    if (index < 0 || index > count())
        index = count();
    ++m_quiet;
    insertItem(index, qt(text));
    --m_quiet;
    return index;
}

bool TListBox::deleteString(int index) {
    if (index < 0 || index >= count())
        return false;
    ++m_quiet;
    // takeItem hands the item over to the caller, so it must be deleted here. Removing a selected
    // row changes the selection, which the counter keeps quiet.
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

// The number is stored with the item and moves along when rows are inserted or removed above it.
// An entry that was given none reads back as 0.
void TListBox::setItemData(int index, std::uint32_t data) {
    if (index >= 0 && index < count())
        item(index)->setData(Qt::UserRole, QVariant::fromValue<quint32>(data));
}

std::uint32_t TListBox::getItemData(int index) const {
    if (index < 0 || index >= count())
        return 0;
    return item(index)->data(Qt::UserRole).value<quint32>();
}

// Meaningful for single selection; the other modes return -1 even with rows selected, and
// getSelIndexes serves them.
int TListBox::getSelIndex() const {
    if (selectionMode() != QAbstractItemView::SingleSelection)
        return -1;
    QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

// An index out of range clears the selection and returns false, so -1 is the way to select
// nothing. No LBN_SELCHANGE is sent in either case.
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
    // Qt does not promise row order for selectedItems, so the rows are sorted for callers that
    // walk them or delete from the end.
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

// Searches from the entry after start, wraps round and tries start itself last: with 5 entries and
// start 3 the order is 4, 0, 1, 2, 3. A negative start begins at 0. An empty list skips the loop,
// so there is no division by zero.
int TListBox::findString(int start, std::string_view prefix) const {
    QString p = qt(prefix);
    int n = count();
    for (int k = 1; k <= n; ++k) {
        int i = ((start < 0 ? -1 : start) + k) % n;
        if (item(i)->text().startsWith(p, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// Same order of search as findString, but the whole text must match, ignoring case.
int TListBox::findStringExact(int start, std::string_view text) const {
    QString t = qt(text);
    int n = count();
    for (int k = 1; k <= n; ++k) {
        int i = ((start < 0 ? -1 : start) + k) % n;
        if (item(i)->text().compare(t, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A horizontal dialog unit is a quarter of the base unit: 32 units at base 6 make 48 pixels. As a
// single value this gives stops at 48, 96 and so on, below 4000. Several values are taken as
// separate positions, and an empty list returns to painting without stops.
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

void TListBox::setOwnerDraw(DrawItem draw) {
    // An empty function returns the rows to the other ways of painting.
    m_draw = std::move(draw);
    viewport()->update();
}

void TListBox::applyTemplate(const DlgItemTemplate& item) {
    m_sorted = item.style & LBS_SORT;
    m_ownerDrawn = item.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    m_notify = item.style & LBS_NOTIFY;
    // Extended selection wins when both selection bits are set.
    if (item.style & LBS_EXTENDEDSEL)
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (item.style & LBS_MULTIPLESEL)
        setSelectionMode(QAbstractItemView::MultiSelection);
    else
        setSelectionMode(QAbstractItemView::SingleSelection);
    if (item.style & LBS_USETABSTOPS) {
        // The base unit comes from the parent if that is a TDialog; 6 stands in for other parents.
        int baseX = 6;
        if (auto* dialog = dynamic_cast<TDialog*>(parentWidget()))
            baseX = dialog->baseUnits().x;
        setTabStops({32}, baseX); // the default: a stop every 32 dialog units
    }
    // LBS_DISABLENOSCROLL takes precedence: the bar then stays visible even when every entry fits.
    setVerticalScrollBarPolicy((item.style & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn
                               : (item.style & WS_VSCROLL)        ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    bool border =
        (item.style & WS_BORDER) || (item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TListBox::focusInEvent(QFocusEvent* e) {
    QListWidget::focusInEvent(e);
    sendNotify(this, LBN_SETFOCUS);
}

void TListBox::focusOutEvent(QFocusEvent* e) {
    QListWidget::focusOutEvent(e);
    sendNotify(this, LBN_KILLFOCUS);
}

// ---- combo box ----

namespace {

// The drop-down part, reporting when its list opens and closes.
class DropCombo : public QComboBox {
public:
    DropCombo(QWidget* parent, std::function<void(int)> notify)
        : QComboBox(parent), m_notify(std::move(notify)) {}
    void showPopup() override {
        // Sent before the list opens, so a handler can still fill or change the entries that are
        // about to appear.
        m_notify(CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // Sent after the base class has closed the list.
        m_notify(CBN_CLOSEUP);
    }

private:
    std::function<void(int)> m_notify;
};

} // namespace

TComboBox::TComboBox(QWidget* parent, int id, Kind kind) : QWidget(parent), m_kind(kind) {
    if (id != 0)
        setControlId(this, id);
    setWindowClass(this, "ComboBox");
    setFocusPolicy(Qt::StrongFocus);
    build();
}

// Changing the kind means other child widgets, so entries, their data and the text are read out
// first and put back after build(). A pointer obtained earlier from lineEdit() is dead afterwards.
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
    // The other methods choose their branch by which pointer is null, and build() sets those of
    // one kind alone, so old values must not remain.
    m_combo = nullptr;
    m_edit = nullptr;
    m_list = nullptr;
    m_kind = kind;
    build();
    // Index -1 appends, which keeps the former order whether or not the box is sorted.
    for (auto& [s, data] : entries)
        setItemData(insertString(-1, s), data);
    // Comes last because adding entries may change the current one. For a DropDownList it selects
    // the entry with that text, or none.
    setEditText(text);
}

// Simple consists of an edit above a list that is always open; the two other kinds wrap a
// DropCombo. Only the widgets of the current kind exist, and the outer widget passes its focus to
// the inner one.
void TComboBox::build() {
    auto notifier = [this](int code) { notify(code); };
    if (m_kind == Simple) {
        m_edit = new QLineEdit(this);
        m_list = new QListWidget(this);
        // Keeps the keyboard focus in the edit when the list is clicked; eventFilter moves the
        // list's row with the arrow keys instead.
        m_list->setFocusPolicy(Qt::NoFocus);
        setFocusProxy(m_edit);
        connect(m_edit, &QLineEdit::textEdited, this, [this] {
            notify(CBN_EDITUPDATE);
            notify(CBN_EDITCHANGE);
        });
        connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
            // Setting the row by program is silent and does not touch the edit, so setSelIndex has
            // to write the text itself.
            if (m_quiet)
                return;
            ++m_quiet;
            m_edit->setText(row >= 0 ? m_list->item(row)->text() : QString());
            // The counter must be back down before notify, which sends nothing while it is above
            // zero.
            --m_quiet;
            notify(CBN_SELCHANGE);
        });
        connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { notify(CBN_DBLCLK); });
        m_edit->installEventFilter(this);
    } else {
        m_combo = new DropCombo(this, notifier);
        m_combo->setEditable(m_kind == DropDown);
        // Otherwise Return in the edit would add the typed text to the list as a new entry.
        m_combo->setInsertPolicy(QComboBox::NoInsert);
        m_combo->setMaxVisibleItems(12);
        if (m_kind == DropDown) {
            // Qt gives an editable combo box a completer that finishes typed text from the
            // entries; this removes it.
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
        // Picking entry 2 for the first time comes here, records 2 and notifies; the activation
        // that follows finds the same number and stays silent.
        connect(m_combo, &QComboBox::currentIndexChanged, this, [this, told](int index) {
            if (m_quiet != 0)
                return;
            *told = index;
            notify(CBN_SELCHANGE);
        });
        // After setSelIndex(3), which records nothing, a click on entry 3 changes no index and
        // arrives here alone; 3 differs from the recorded number, so it is told.
        connect(m_combo, &QComboBox::activated, this, [this, told](int index) {
            if (m_quiet != 0 || index == *told)
                return;
            *told = index;
            notify(CBN_SELCHANGE);
        });
        // Typing forgets the recorded entry, so choosing it again from the list is reported.
        if (m_kind == DropDown)
            connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, [told] { *told = -1; });
        m_combo->installEventFilter(this);
        setFocusProxy(m_combo);
    }
    // The new line edit knows nothing of a limit set earlier, so the remembered one is applied
    // again.
    if (m_limit > 0)
        setTextLimit(m_limit);
    // Lays out the new children at once; the handler does not use its event, so null will do.
    resizeEvent(nullptr);
    // Qt does not show children added to a widget that is already visible, which is the case when
    // setKind runs on an open dialog.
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

// Follows the rule of TListBox::addString: the position after entries that are equal when case is
// ignored. An empty list gives 0.
int TComboBox::sortedPosition(const QString& text) const {
    int i = 0;
    int n = count();
    while (i < n && !caseLess(text, qt(getString(i))))
        ++i;
    return i;
}

int TComboBox::addString(std::string_view text) {
    return insertString(m_sorted ? sortedPosition(qt(text)) : -1, text);
}

int TComboBox::insertString(int index, std::string_view text) {
    if (index < 0 || index > count())
        index = count();
    // QComboBox may pick a current entry by itself on insertion; the counter keeps that from being
    // reported as the user's choice.
    ++m_quiet;
    if (m_combo)
        m_combo->insertItem(index, qt(text));
    else
        m_list->insertItem(index, qt(text));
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
    --m_quiet;
    return true;
}

void TComboBox::clearList() {
    ++m_quiet;
    // Clearing a QComboBox also empties its edit, so typed text is saved and put back for
    // DropDown. In a Simple box the edit is a separate widget and keeps its text; a DropDownList
    // has no text apart from its entries.
    std::string text = m_kind == DropDownList ? std::string() : editText();
    if (m_combo)
        m_combo->clear();
    else
        m_list->clear();
    if (m_kind == DropDown)
        m_combo->setEditText(qt(text));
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

std::uint32_t TComboBox::getItemData(int index) const {
    if (index < 0 || index >= count())
        return 0;
    QVariant v = m_combo ? m_combo->itemData(index) : m_list->item(index)->data(Qt::UserRole);
    return v.value<quint32>();
}

int TComboBox::getSelIndex() const {
    return m_combo ? m_combo->currentIndex() : m_list->currentRow();
}

// An index out of range leaves no entry selected and, where there is an edit, empties it; the
// result is then false. Nothing is notified.
bool TComboBox::setSelIndex(int index) {
    bool ok = index >= 0 && index < count();
    ++m_quiet;
    if (m_combo) {
        m_combo->setCurrentIndex(ok ? index : -1);
        if (!ok && m_kind == DropDown)
            m_combo->setEditText(QString());
    } else {
        m_list->setCurrentRow(ok ? index : -1);
        // Written here because the row-change slot returns early while the counter is up.
        m_edit->setText(ok ? m_list->item(index)->text() : QString());
    }
    --m_quiet;
    return ok;
}

// Starts after start and wraps, so 3 entries and start 0 are tried as 1, 2, 0. Passing the last
// result as start finds the next match, or the same one if there is no other.
int TComboBox::findString(int start, std::string_view prefix) const {
    QString p = qt(prefix);
    int n = count();
    for (int k = 1; k <= n; ++k) {
        int i = ((start < 0 ? -1 : start) + k) % n;
        if (qt(getString(i)).startsWith(p, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

int TComboBox::findStringExact(int start, std::string_view text) const {
    QString t = qt(text);
    int n = count();
    for (int k = 1; k <= n; ++k) {
        int i = ((start < 0 ? -1 : start) + k) % n;
        if (qt(getString(i)).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::string TComboBox::editText() const {
    if (m_combo)
        return plat::fromQt(m_combo->currentText());
    return plat::fromQt(m_edit->text());
}

void TComboBox::setEditText(std::string_view text) {
    ++m_quiet;
    if (m_kind == DropDown)
        m_combo->setEditText(qt(text));
    else if (m_kind == Simple)
        m_edit->setText(qt(text));
    else
        m_combo->setCurrentIndex(m_combo->findText(qt(text), Qt::MatchFixedString));
    --m_quiet;
}

void TComboBox::setTextLimit(int textLimit) {
    // Remembered even when there is no edit, as in a DropDownList, so that it takes effect when
    // setKind creates one. As in TEdit, 10 admits 9 characters.
    m_limit = textLimit;
    if (QLineEdit* edit = lineEdit(); edit && textLimit > 0)
        edit->setMaxLength(std::max(textLimit - 1, 0));
}

void TComboBox::showDropDown(bool show) {
    if (!m_combo)
        return;
    if (show)
        m_combo->showPopup();
    else
        m_combo->hidePopup();
}

// Null for a DropDownList, whose combo box is not editable; callers must check.
QLineEdit* TComboBox::lineEdit() const {
    if (m_edit)
        return m_edit;
    return m_combo ? m_combo->lineEdit() : nullptr;
}

void TComboBox::applyTemplate(const DlgItemTemplate& item) {
    int kind = static_cast<int>(item.style & CBS_TYPEMASK);
    // The kind is settled first, since it decides whether the title can serve as edit text and
    // which widget receives it.
    setKind(kind == 0 ? DropDown : static_cast<Kind>(kind));
    m_sorted = item.style & CBS_SORT;
    if (!item.title.empty() && m_kind != DropDownList)
        setEditText(item.title);
}

// Watches the inner widgets, because they hold the focus and receive the keys instead of this one.
// Returning true swallows an event.
bool TComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With the extended interface a plain Down opens the list instead of moving to the next
        // entry; with Alt held the key is left to Qt.
        if (m_combo && m_extendedUI && key->key() == Qt::Key_Down &&
            !(key->modifiers() & Qt::AltModifier)) {
            m_combo->showPopup();
            return true;
        }
        if (m_kind == Simple && watched == m_edit &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            // Moving the row triggers the slot set up in build(), which copies the text and sends
            // CBN_SELCHANGE. From no row, -1, Down goes to 0. At either end the row stays, but the
            // key is swallowed all the same.
            int row = m_list->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < m_list->count())
                m_list->setCurrentRow(row);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && (watched == m_combo || watched == m_edit)) {
        notify(CBN_SETFOCUS);
    } else if (event->type() == QEvent::FocusOut && (watched == m_combo || watched == m_edit)) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // Opening the drop-down list takes the focus from the box for a while; to the parent that
        // is not leaving the control.
        if (focus->reason() != Qt::PopupFocusReason)
            notify(CBN_KILLFOCUS);
    }
    return QWidget::eventFilter(watched, event);
}

// Also called directly by build(). With a size hint of 24 and a template height of 120, a
// drop-down occupies the top 24 pixels and is masked to them.
void TComboBox::resizeEvent(QResizeEvent*) {
    if (m_combo) {
        // The template's height includes the dropped list; the closed box is one line high and
        // the rest of the rectangle lets the mouse through to what lies below.
        int h = std::min(m_combo->sizeHint().height(), std::max(height(), 1));
        m_combo->setGeometry(0, 0, width(), h);
        setMask(QRegion(0, 0, width(), h));
    } else if (m_edit) {
        int h = std::min(m_edit->sizeHint().height(), std::max(height(), 1));
        m_edit->setGeometry(0, 0, width(), h);
        // The list gets what the edit leaves: an edit of 22 in a height of 100 leaves 78. A box
        // lower than the edit gives the list height 0.
        m_list->setGeometry(0, h, width(), std::max(height() - h, 0));
        // A former drop-down kind may have left a mask that would hide the list.
        clearMask();
    }
}

} // namespace fw
