/*
 * Builds a tabbed dialog from pages and moves their values back into the records on OK or Apply.
 * addPage creates a page, puts it in a tab and watches its controls; a user's change then reaches
 * setModified, which enables Apply. OK and Apply both go through takeValues, which checks all
 * pages before any of them stores a value. The page list and the tabs grow together, so one index
 * serves both.
 */
#include "fw/propsheet.h"

#include "fw/buttons.h"
#include "fw/combobox.h"
#include "fw/msgbox.h"
#include "plat/check.h"
#include "plat/qt/cp1252.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace fw {

TPropertyPage::TPropertyPage(unsigned templateId, std::string title, const ResourceModule& module)
    : TDialog(nullptr, templateId, module), m_title(std::move(title)) {
    // The caption comes from the template header, which is read here before create() has made the
    // controls.
    if (m_title.empty())
        m_title = templateHeader().title;
}

void TPropertyPage::setModified() {
    // The sheet is null until addPage has created the page, so a call made while the controls are
    // being filled does nothing.
    if (m_sheet && m_sheet->applyButton())
        m_sheet->applyButton()->setEnabled(true);
}

TPropertySheet::TPropertySheet(QWidget* parent, std::string title) : QDialog(parent) {
    setWindowTitle(plat::toQt(title));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // All tabs in view: the sheet is as wide as its row of tabs needs.
    m_tabs->setUsesScrollButtons(false);
    layout->addWidget(m_tabs);
    m_buttons = new QDialogButtonBox(this);
    QPushButton* ok = m_buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        m_buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_applyButton = m_buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
    m_applyButton->setEnabled(false);
    ok->setDefault(true);
    // The buttons call the press functions directly and not QDialog's accept, because a page may
    // refuse and the sheet must then stay open.
    connect(ok, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { pressCancel(); });
    connect(m_applyButton, &QPushButton::clicked, this, [this] { pressApply(); });
    layout->addWidget(m_buttons);
    // The sheet keeps the size its layout asks for: the user cannot resize it, and it grows when a
    // larger page is added.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TPropertySheet::~TPropertySheet() {
    // The pages are children of the tab widget and go with it; forget them first so that
    // nothing reaches them while they are destroyed.
    m_pages.clear();
}

void TPropertySheet::addPage(TPropertyPage* page) {
    TECORA_ASSERT(page != nullptr);
    // The controls must exist before watchControls walks them below.
    page->create();
    // The sheet's tabs and buttons in the pages' own font.
    if (m_pages.empty())
        setFont(page->font());
    QSize size = page->templateSize();
    // The tab widget may give the page more room than its template, but not less, so no control is
    // cut off.
    page->setMinimumSize(size);
    // Adding the tab makes the page a child of the tab widget, which then owns it.
    m_tabs->addTab(page, plat::toQt(page->title()));
    page->m_sheet = this;
    m_pages.push_back(page);
    watchControls(page);
}

void TPropertySheet::watchControls(TPropertyPage* page) {
    // What the user changes makes Apply available; a page that changes values itself (a
    // button that fills in defaults) calls setModified.
    for (const TDialog::Item& item : page->items()) {
        QWidget* w = item.widget.data();
        if (w == nullptr)
            continue;
        // Goes null when the page is destroyed, so a late signal from one of its controls has no
        // effect.
        QPointer<TPropertyPage> guard = page;
        auto mark = [guard] {
            if (guard)
                guard->setModified();
        };
        // textEdited and clicked report what the user does, not setText or setChecked, so filling
        // the controls from the record leaves Apply disabled.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            connect(edit, &QLineEdit::textEdited, page, mark);
        else if (auto* button = qobject_cast<QCheckBox*>(w))
            connect(button, &QCheckBox::clicked, page, mark);
        else if (auto* radio = qobject_cast<QRadioButton*>(w))
            connect(radio, &QRadioButton::clicked, page, mark);
        else if (auto* combo = dynamic_cast<TComboBox*>(w)) {
            // A combo box may lack any of these three parts, so each is tested and connected on
            // its own.
            if (QLineEdit* line = combo->lineEdit())
                connect(line, &QLineEdit::textEdited, page, mark);
            if (QListWidget* list = combo->listView())
                connect(list, &QListWidget::itemClicked, page, mark);
            if (QComboBox* box = combo->comboBox())
                connect(box, &QComboBox::activated, page, mark);
        }
    }
}

TPropertyPage* TPropertySheet::page(int index) const {
    if (index < 0 || index >= pageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)];
}

int TPropertySheet::currentIndex() const {
    return m_tabs->currentIndex();
}

void TPropertySheet::setCurrentIndex(int index) {
    m_tabs->setCurrentIndex(index);
}

int TPropertySheet::execute() {
    // Reset for each showing, as a sheet object may be executed again.
    m_applied = false;
    return execModal(*this);
}

bool TPropertySheet::takeValues() {
    // Checking comes in a pass of its own: if the third page refuses, the first two have not yet
    // written to their records.
    for (int i = 0; i < pageCount(); ++i) {
        TPropertyPage* p = page(i);
        if (!p->canApply()) {
            // The tab is switched first because a page on a hidden tab cannot take the focus at
            // once.
            setCurrentIndex(i);
            p->setFocus();
            return false;
        }
    }
    for (TPropertyPage* p : m_pages)
        p->apply();
    if (m_applyHandler)
        m_applyHandler();
    return true;
}

bool TPropertySheet::pressOk() {
    if (!takeValues())
        return false;
    done(IDOK);
    return true;
}

bool TPropertySheet::pressApply() {
    if (!takeValues())
        return false;
    // Stays set if the user then cancels, so after IDCANCEL the caller can still learn from
    // applied() that values were taken.
    m_applied = true;
    m_applyButton->setEnabled(false);
    return true;
}

void TPropertySheet::pressCancel() {
    done(IDCANCEL);
}

bool TPropertySheet::command(const Command& c) {
    if (c.id == IDOK && c.code == BN_CLICKED) {
        // The command counts as handled even when a page refuses; passing it on could let another
        // target act on it.
        pressOk();
        return true;
    }
    if (c.id == IDCANCEL && c.code == BN_CLICKED) {
        pressCancel();
        return true;
    }
    return CommandTarget::command(c);
}

void TPropertySheet::closeEvent(QCloseEvent* e) {
    // The sheet ends through done() with IDCANCEL (2), where QDialog's own close handling would
    // give Rejected (0).
    e->ignore();
    pressCancel();
}

} // namespace fw
