/*
 * Shows the current product in five views chosen by radio buttons, and lets the user go on to a
 * document or a linked product. Activate compares the context's record with the one shown and
 * calls Fill only when they differ. Fill reads the product and fills the views in turn; after
 * each, ApplyRadioRule enables the view's radio if there is content and may show the view. The
 * link lists depend on the destination, so they are refilled whenever it is chosen anew. Going to
 * a linked product runs through MakeCurrent, which changes the context and activates the page
 * again.
 */
#include "pages/product/proddlg.h"

#include "data/cursors.h"
#include "data/datamgr.h"
#include "data/docref.h"
#include "fw/controls.h"
#include "fw/fonts.h"
#include "fw/msgbox.h"
#include "fw/muldiv.h"
#include "fw/printer.h"
#include "fw/waitcursor.h"
#include "notes/annotate.h"
#include "notes/notetree.h"
#include "pages/prodctx.h"
#include "pages/product/ctxlist.h"
#include "pages/product/listsel.h"
#include "plat/beep.h"
#include "plat/util.h"
#include "ui/bitmapwin.h"
#include "ui/winprint.h"

#include <QResizeEvent>

namespace {

// Fields taken from list rows: a model or document reference, a longer model text.
constexpr std::size_t SHORT_FIELD = 31;
constexpr std::size_t LONG_FIELD = 255;
// Tab stops of the three lists, in dialog units; the specification text's tab distance.
const std::vector<int> LIST_TAB_STOPS = {50, 180, 200};
constexpr int SPEC_TAB_STOP = 100;
// Lists shrink to their rows and this much more.
constexpr int FIT_SLACK = 6;

constexpr int VIEWS[] = {IDC_SPECIFICATIONS, IDC_DOCUMENTS, IDC_ACCESSORIES, IDC_SYSTEMS,
                         IDC_PHOTOGRAPH};

// One handler shared by all pages of this class, empty until SetOrderHandler is called;
// OrderDocument only beeps while it is empty.
ProductDialog::OrderHandler& orderHandler() {
    static ProductDialog::OrderHandler handler;
    return handler;
}

QFont boldArial(int points) {
    fw::LogFont font;
    font.face = "Arial";
    // At 96 pixels per inch, 10 points give 10 * 96 / 72, about 13 pixels; the minus sign asks for
    // the character height, as in a Win32 LOGFONT.
    font.height = -fw::MulDiv(points, fw::screenLogPixelsY(), 72);
    font.weight = 700;
    return fw::makeFont(font);
}

// Column n of a tab-separated list row, counted from 0: in a link row column 0 is the model, in a
// document row column 0 is the reference and column 1 the title.
std::string field(const std::string& row, std::size_t n, std::size_t limit) {
    std::string text(plat::nthField(row, '\t', n));
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

void shellCommand(int id) {
    fw::dispatchCommand(nullptr, fw::Command{id, 0, nullptr, 0});
}

} // namespace

void ProductDialog::SetOrderHandler(OrderHandler handler) {
    orderHandler() = std::move(handler);
}

ProductDialog::ProductDialog(TPageShell& shell, QWidget* parent, int view)
    : TLocalDialog(shell, parent, TEMPLATE), m_view(view),
      m_specs(new TReadOnlyEdit(this, IDC_SPEC_TEXT)),
      m_documents(new TContextListBox(this, IDC_DOC_LIST)),
      m_accessories(new TContextListBox(this, IDC_ACC_LIST)),
      m_systems(new TContextListBox(this, IDC_SYS_LIST)) {
    for (int radio : VIEWS)
        onCommand(radio, [this, radio] {
            // Acts only for a button that is now checked, so a command from one being cleared does
            // not switch the view.
            if (isDlgButtonChecked(radio) == 1)
                ShowView(radio);
        });
    onNotify(IDC_DESTINATION, fw::CBN_SELCHANGE, [this](const fw::Command&) {
        DestinationChosen();
        FitLists(true);
    });
    for (int list : {IDC_ACC_LIST, IDC_DOC_LIST, IDC_SYS_LIST})
        onNotify(list, fw::LBN_SELCHANGE, [this](const fw::Command&) { ButtonStates(); });
    for (int list : {IDC_ACC_LIST, IDC_SYS_LIST})
        onNotify(list, fw::LBN_DBLCLK, [this](const fw::Command&) { OtherModels(); });
    onNotify(IDC_DOC_LIST, fw::LBN_DBLCLK, [this](const fw::Command&) { ViewDocument(); });
    onCommand(IDC_VIEW_DOCUMENT, [this] { ViewDocument(); });
    onCommand(IDC_USE_AS_MODEL, [this] { UseAsModel(); });
    onCommand(IDC_OTHER_MODELS, [this] { OtherModels(); });
    onCommand(IDC_INSTRUCTIONS, [] { shellCommand(CM_OPERATING_INSTRUCTIONS); });
    onCommand(IDC_CONNECTIONS, [] { shellCommand(CM_CONNECTIONS); });

    onCommand(CM_VIEW_DOCUMENT, [this] { ViewDocument(); });
    onEnable(CM_VIEW_DOCUMENT, [this](fw::TCommandEnabler& ce) {
        int data = SelectedDocumentData();
        // No selection gives -1, whose bits are all set, so data >= 0 has to be tested before the
        // flag.
        bool available = DocumentsShown() && data >= 0 && (data & prodinfo::DOC_AVAILABLE);
        if (available) {
            TDocRefPages document(SelectedDocumentField(0));
            // The flag dates from the time the list was filled, so the data manager is asked again
            // for the present state.
            available = Shell().DataManager().DocumentExists(document);
        }
        ce.enable(available);
    });
    onCommand(CM_PART_ORDER, [this] { OrderDocument(); });
    onEnable(CM_PART_ORDER, [this](fw::TCommandEnabler& ce) {
        int data = SelectedDocumentData();
        // With another view showing, the command is enabled and the order goes out without a part
        // number; with the documents showing, the selected row must be orderable.
        ce.enable(!DocumentsShown() || (data >= 0 && (data & prodinfo::DOC_ORDERABLE)));
    });
    auto linkSelected = [this](fw::TCommandEnabler& ce) {
        TContextListBox* list = VisibleLinkList();
        ce.enable(list != nullptr && list->getSelIndex() >= 0);
    };
    onCommand(CM_USE_AS_MODEL, [this] { UseAsModel(); });
    onEnable(CM_USE_AS_MODEL, linkSelected);
    onCommand(CM_OTHER_MODELS, [this] { OtherModels(); });
    onEnable(CM_OTHER_MODELS, linkSelected);
    onCommand(CM_PRINT, [this] { Print(); });
    onEnable(CM_PRINT, [](fw::TCommandEnabler& ce) { ce.enable(true); });
    onCommand(CM_ANNOTATE, [this] { notes::Annotate(this, notes::KIND_PRODUCT_INFO); });
    onEnable(CM_ANNOTATE, [this](fw::TCommandEnabler& ce) {
        notes::EnableAnnotate(ce, !m_product.model.empty());
    });
    onCommand(fw::IDOK, [this] { ButtonStates(); });
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });
}

ProductDialog::~ProductDialog() = default;

ui::BitmapWindow* ProductDialog::Picture() const {
    return control<ui::BitmapWindow>(IDC_PICTURE);
}

void ProductDialog::setupWindow() {
    TLocalDialog::setupWindow();
    m_descriptionFont = boldArial(14);
    m_listFont = boldArial(10);
    if (QWidget* description = control(IDC_DESCRIPTION))
        description->setFont(m_descriptionFont);
    m_specs->setFont(m_listFont);
    // A horizontal dialog unit is a quarter of the base unit, so with a base of 8 pixels the
    // distance is 100 * 8 / 4 = 200 pixels.
    m_specs->setTabStopDistance(fw::MulDiv(SPEC_TAB_STOP, baseUnits().x, 4));
    // The lists' tab stops are quarters of their own font's average character width.
    const int listUnitX = fw::measureBaseUnits(m_listFont).x;
    for (TContextListBox* list : {m_documents, m_accessories, m_systems}) {
        list->setFont(m_listFont);
        list->SetTabStops(LIST_TAB_STOPS, listUnitX);
    }
    m_documents->SetContextMenu(IDM_DOCUMENT);
    m_accessories->SetContextMenu(IDM_LINKED_MODEL);
    m_systems->SetContextMenu(IDM_LINKED_MODEL);
    // A new page shows no view until one is chosen.
    for (int id : {IDC_PICTURE, IDC_SPEC_TEXT, IDC_DOC_LIST, IDC_VIEW_DOCUMENT, IDC_ACC_LIST,
                   IDC_SYS_LIST, IDC_USE_AS_MODEL, IDC_OTHER_MODELS, IDC_DESTINATION})
        showItem(id, false);
    // Each radio stays disabled until Fill finds content for its view.
    for (int radio : VIEWS)
        enableItem(radio, false);
    enableItem(IDC_INSTRUCTIONS, false);
    enableItem(IDC_CONNECTIONS, false);
}

void ProductDialog::Activate() {
    if (!isCreated())
        create();
    // An unchanged record keeps the lists, their selection and the chosen view as the user left
    // them.
    if (Shell().Product().Record() != m_shown)
        Fill();
    // The page's item, also when the page comes back after another one published its own.
    notes::SetCurrentKey(m_product.model);
}

void ProductDialog::Fill() {
    fw::WaitCursor wait;
    const TProductContext& current = Shell().Product();
    TDatabase& database = Shell().Database();
    m_shown = current.Record();
    m_product = prodinfo::ProductFacts{};
    // If the record cannot be read, the model name from the context still serves the
    // specification, link and annotation lookups below.
    if (!prodinfo::ReadProduct(database, m_shown, m_product))
        m_product.model = current.Model();
    notes::SetCurrentKey(m_product.model);
    setItemText(IDC_DESCRIPTION, m_product.description);

    if (auto* destinations = control<fw::TComboBox>(IDC_DESTINATION)) {
        destinations->clearList();
        for (const std::string& row :
             prodinfo::DestinationRows(database, m_product.model, database.Language()))
            destinations->addString(row);
    }

    std::string specification = prodinfo::SpecificationText(
        database, prodinfo::ModelKey(m_product.model), database.Language());
    m_specs->setText8(specification);
    m_specs->moveCursor(QTextCursor::Start);
    update();
    ApplyRadioRule(IDC_SPECIFICATIONS, !specification.empty());

    RefreshDocuments();
    ApplyRadioRule(IDC_DOCUMENTS, m_documents->count() > 0);

    if (auto* destinations = control<fw::TComboBox>(IDC_DESTINATION))
        destinations->setSelIndex(0);
    // Needs the destination selected above, since its code filters the links; called directly
    // instead of relying on a notification from the combo.
    DestinationChosen();

    ShowPhotograph(m_product.photo);
    FitLists(true);
}

void ProductDialog::RefreshDocuments() {
    // The controls must exist, also when this is called before the page was first activated.
    if (!isCreated())
        create();
    TProductContext& current = Shell().Product();
    TDatabase& database = Shell().Database();
    prodinfo::ProductFacts product;
    if (!prodinfo::ReadProduct(database, current.Record(), product))
        return;
    TDataManagerAbstract& manager = Shell().DataManager();
    // The manual reference is cleared until the document list below yields one; the connection
    // reference is stored and then read back for the check.
    current.SetDocuments("", product.connections);
    enableItem(IDC_CONNECTIONS, manager.DocumentExists(TDocRefSeconn(current.ConnectionRef())));

    m_documents->clearList();
    enableItem(IDC_INSTRUCTIONS, false);
    prodinfo::DocumentList documents =
        prodinfo::ProductDocuments(database, product, [&manager](const std::string& reference) {
            return manager.DocumentExists(TDocRefPages(reference));
        });
    for (const prodinfo::DocumentRow& row : documents.rows)
        m_documents->setItemData(m_documents->addString(row.text), row.data);
    if (!documents.manualRef.empty()) {
        current.SetDocuments(documents.manualRef, current.ConnectionRef());
        enableItem(IDC_INSTRUCTIONS, true);
    }
    ButtonStates(); // the refill took the selection with it
}

// Clears one radio and sets its enabled state after its view was filled, then shows the view only
// if it is m_view. A checked radio with a smaller id wins: if the user is looking at such a view
// while a new destination refills the links, the page stays there.
void ProductDialog::ApplyRadioRule(int radio, bool enabled) {
    checkDlgButton(radio, 0);
    enableItem(radio, enabled);
    if (!enabled || radio != m_view)
        return;
    for (int other : VIEWS)
        if (other < radio && isDlgButtonChecked(other) == 1)
            return;
    checkDlgButton(radio, 1);
    ShowView(radio);
}

void ProductDialog::ShowView(int radio) {
    const bool links = radio == IDC_ACCESSORIES || radio == IDC_SYSTEMS;
    showItem(IDC_PICTURE, radio == IDC_PHOTOGRAPH);
    showItem(IDC_SPEC_TEXT, radio == IDC_SPECIFICATIONS);
    showItem(IDC_DOC_LIST, radio == IDC_DOCUMENTS);
    showItem(IDC_VIEW_DOCUMENT, radio == IDC_DOCUMENTS);
    showItem(IDC_ACC_LIST, radio == IDC_ACCESSORIES);
    showItem(IDC_SYS_LIST, radio == IDC_SYSTEMS);
    showItem(IDC_USE_AS_MODEL, links);
    showItem(IDC_OTHER_MODELS, links);
    showItem(IDC_DESTINATION, radio != IDC_PHOTOGRAPH);
    // Comes last, because ButtonStates looks at which list is visible.
    ButtonStates();
}

bool ProductDialog::DocumentsShown() const {
    // isHidden tells whether the control itself was hidden, so the answer holds even while the
    // page around it is not on screen, as it may be during a first Fill; isVisible would be false
    // then.
    return !m_documents->isHidden();
}

TContextListBox* ProductDialog::VisibleLinkList() const {
    // ShowView shows at most one of the two link lists, so the order of these tests does not
    // matter; null means another view is showing.
    if (!m_accessories->isHidden())
        return m_accessories;
    if (!m_systems->isHidden())
        return m_systems;
    return nullptr;
}

// Has to pair lists and tables as FillLinks does, since OtherModels looks a row up in the table
// its list was filled from.
TableSelink* ProductDialog::LinkTable(const TContextListBox* list) const {
    TDatabase& database = Shell().Database();
    if (list == m_accessories)
        return &database.Seacc();
    if (list == m_systems)
        return &database.Sesyst();
    return nullptr;
}

int ProductDialog::SelectedDocumentData() const {
    int index = m_documents->getSelIndex();
    // The mask keeps one byte, so the result is 0 to 255, or -1 without a selection, and the two
    // cannot be confused.
    return index < 0 ? -1 : static_cast<int>(m_documents->getItemData(index) & 0xFF);
}

std::string ProductDialog::SelectedDocumentField(int n) const {
    int index = m_documents->getSelIndex();
    if (index < 0)
        return {};
    return field(m_documents->getString(index), static_cast<std::size_t>(n), SHORT_FIELD);
}

void ProductDialog::ButtonStates() {
    if (DocumentsShown()) {
        int data = SelectedDocumentData();
        enableItem(IDC_VIEW_DOCUMENT, data >= 0 && (data & prodinfo::DOC_AVAILABLE));
    }
    if (TContextListBox* list = VisibleLinkList()) {
        bool selected = list->getSelIndex() >= 0;
        enableItem(IDC_USE_AS_MODEL, selected);
        enableItem(IDC_OTHER_MODELS, selected);
    }
}

void ProductDialog::DestinationChosen() {
    std::string code;
    if (auto* destinations = control<fw::TComboBox>(IDC_DESTINATION)) {
        int index = destinations->getSelIndex();
        if (index >= 0)
            code = prodinfo::DestinationCode(destinations->getString(index));
    }
    FillLinks(code);
}

void ProductDialog::FillLinks(const std::string& destination) {
    TDatabase& database = Shell().Database();
    struct Target {
        TContextListBox* list;
        TableSelink* table;
        int radio;
    };
    // Both lists are refilled, hidden or not, since the state of each radio depends on its row
    // count.
    for (const Target& t : {Target{m_accessories, &database.Seacc(), IDC_ACCESSORIES},
                            Target{m_systems, &database.Sesyst(), IDC_SYSTEMS}}) {
        t.list->clearList();
        for (const std::string& row :
             prodinfo::LinkRows(database, *t.table, m_product.model, destination))
            t.list->addString(row);
        ApplyRadioRule(t.radio, t.list->count() > 0);
    }
    ButtonStates();
}

void ProductDialog::ShowPhotograph(const std::string& key) {
    std::unique_ptr<tMemFile> photo;
    if (!key.empty()) {
        TDatabase& database = Shell().Database();
        CursorSephot photos(database.Sephot());
        // The picture and its size are taken from the current record, so Next has to read it
        // first.
        if (photos.SeekExact(key.c_str()) && photos.Next())
            photo = photos.ReadBlobCurrent(database.Sephot().PictureField(),
                                           photos.CurrentRecord().PictureSize());
    }
    bool shown = false;
    if (ui::BitmapWindow* picture = Picture())
        shown = picture->Load(photo.get());
    m_photo = std::move(photo); // after the window has let go of the old one
    // The view is offered only when the window reports a loaded picture, not merely when the
    // product names a photograph.
    ApplyRadioRule(IDC_PHOTOGRAPH, shown);
}

void ProductDialog::FitLists(bool relayout) {
    // Laying out or resizing can lead to resizeEvent, which calls this method again; the flag
    // stops that inner call.
    if (m_fitting)
        return;
    m_fitting = true;
    // The lists start from their laid-out height, so that a longer list can grow back.
    if (relayout)
        LayoutPass();
    for (TContextListBox* list : {m_documents, m_accessories, m_systems}) {
        if (list->count() == 0)
            continue;
        // Three rows of 16 pixels need 3 * 16 + 6 = 54, so a list laid out 120 high shrinks to 54;
        // ten rows would need 166, and the list stays at 120. An empty list is skipped above,
        // having no row 0 to measure.
        int wanted = list->count() * list->sizeHintForRow(0) + FIT_SLACK;
        if (wanted < list->height())
            list->resize(list->width(), wanted);
    }
    m_fitting = false;
}

void ProductDialog::resizeEvent(QResizeEvent* e) {
    TLocalDialog::resizeEvent(e);
    // Runs after the base class has handled the new size, and asks for no further layout pass.
    FitLists(false);
}

void ProductDialog::MakeCurrent(std::uint32_t recNo, const std::string& model) {
    // The linked product's own disc, so that its photograph and per-disc data are read; a
    // category on no disc (accessories) leaves the current disc as it is.
    prodinfo::ProductFacts linked;
    if (prodinfo::ReadProduct(Shell().Database(), recNo, linked))
        Shell().DataManager().MakeCategoryAvailable(linked.category.c_str(),
                                                    linked.subcategory.c_str());
    // Follows the disc change, because Activate sees a new record number and refills the page at
    // once, photograph included.
    Shell().Product().MakeCurrent(recNo, model);
    Activate();
}

void ProductDialog::UseAsModel() {
    TContextListBox* list = VisibleLinkList();
    int index = list != nullptr ? list->getSelIndex() : -1;
    if (index < 0) {
        plat::beep();
        return;
    }
    std::string model = field(list->getString(index), 0, LONG_FIELD);
    std::uint32_t recNo = 0;
    if (!prodinfo::FindProduct(Shell().Database(), model, recNo)) {
        plat::beep();
        return;
    }
    MakeCurrent(recNo, model);
}

void ProductDialog::OtherModels() {
    TContextListBox* list = VisibleLinkList();
    int index = list != nullptr ? list->getSelIndex() : -1;
    if (index < 0) {
        plat::beep();
        return;
    }
    TDatabase& database = Shell().Database();
    std::string model = field(list->getString(index), 0, SHORT_FIELD);
    std::vector<prodinfo::LinkChoice> choices =
        prodinfo::OtherModels(database, *LinkTable(list), model);
    TListSelectionWindow selection;
    selection.Create();
    // The item data is the index into choices, so the answer leads back to the right link whatever
    // order the rows are shown in.
    for (std::size_t i = 0; i < choices.size(); ++i)
        selection.Add(choices[i].text, static_cast<std::uint32_t>(i));
    std::optional<std::uint32_t> chosen = selection.Run();
    selection.Destroy();
    // Cancelling is silent; the beep is kept for a choice that cannot be carried out.
    if (!chosen || *chosen >= choices.size())
        return;
    // A linked model the product table does not hold (shown with "?") cannot become current.
    std::uint32_t recNo = 0;
    prodinfo::ProductFacts product;
    if (!prodinfo::FindProduct(database, choices[*chosen].linked, recNo, true) ||
        !prodinfo::ReadProduct(database, recNo, product)) {
        plat::beep();
        return;
    }
    // The name comes from the product record, not from the link's text.
    MakeCurrent(recNo, product.model);
}

void ProductDialog::ViewDocument() {
    // The button and a double click come here without passing the CM_VIEW_DOCUMENT enabler, so the
    // selection and its flag are tested again.
    int data = DocumentsShown() ? SelectedDocumentData() : -1;
    if (data < 0 || !(data & prodinfo::DOC_AVAILABLE)) {
        plat::beep();
        return;
    }
    TDocRefPages document(SelectedDocumentField(0));
    std::string title = SelectedDocumentField(1);
    if (!Shell().OpenDocument(document, title.c_str(), nullptr, 0, nullptr))
        plat::beep();
}

void ProductDialog::OrderDocument() {
    // Empty when another view is showing or no row is selected; the handler is called all the
    // same.
    std::string partNumber = DocumentsShown() ? SelectedDocumentField(0) : std::string();
    if (!orderHandler()) {
        plat::beep();
        return;
    }
    orderHandler()(this, partNumber, "1", "");
}

void ProductDialog::Print() {
    std::string title = fw::windowText(this) + " - " + Shell().Product().Model();
    ui::TWindowPrintout printout(title, this, true);
    Shell().Printer()->print(this, printout, true);
}
