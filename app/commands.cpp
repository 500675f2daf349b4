// The shell's command table and its enabling rules.
#include "app/devlpapp.h"
#include "app/mainframe.h"
#include "data/cursors.h"
#include "data/datamgr.h"
#include "pages/finddocs/finddocs.h"
#include "pages/localdlg.h"
#include "pages/notes/notesearch.h"
#include "pages/parts/prtmsdlg.h"
#include "pages/parts/prts1dlg.h"
#include "pages/parts/prts2dlg.h"
#include "pages/parts/shopdlg.h"
#include "pages/product/prodabc.h"
#include "pages/product/proddlg.h"
#include "pages/repair/semidlg.h"
#include "pages/repair/srchsis.h"
#include "pages/repair/tsgdlg.h"
#include "plat/beep.h"
#include "plat/profile.h"
#include "remote/setupdlg.h"
#include "resources/ids.h"

#include <QCursor>
#include <QPointer>

// Binds command numbers to handlers. The constructor calls this before the frame or the pages
// exist, so the handlers look up pages and state when they run. Handlers of product commands other
// than CM_NEW_PRODUCT ask CheckCommand first, so a command that arrives while its rule fails only
// beeps.
void vodidApp::RegisterCommands() {
    onCommand(CM_HELP, [this] { ShowHelp(0); });
    onCommand(CM_MISC_INFO, [this] { ShowHelp(1); });
    onCommand(CM_SYSTEM_SETUP, [this] { SystemSetup(); });
    onCommand(CM_GO_BACK, [this] { GoBack(); });
    onCommand(CM_PRODUCT_MENU, [this] { PopupMenu(IDM_PRODUCT); });
    onCommand(CM_SERVICE_MENU, [this] { PopupMenu(IDM_SERVICE); });
    onCommand(CM_PARTS_MENU, [this] { PopupMenu(IDM_PARTS); });
    onCommand(CM_VARIOUS_MENU, [this] { PopupMenu(IDM_VARIOUS); });
    onCommand(CM_LOCAL_REMOTE_MENU, [this] { PopupMenu(IDM_LOCAL_REMOTE); });
    onCommand(CM_USE_LOCAL, [this] {
        if (CheckCommand(CM_USE_LOCAL))
            Restart(DATA_LOCAL);
    });
    onCommand(CM_USE_REMOTE, [this] {
        if (CheckCommand(CM_USE_REMOTE))
            Restart(DATA_REMOTE);
    });
    // Runs without CheckCommand, whose rule needs a selected product, so the search page can be
    // reached even when none is selected.
    onCommand(CM_NEW_PRODUCT, [this] { ShowPage(m_pages.productSearch.get()); });
    // id is captured by value because the handler runs long after the loop variable is gone.
    for (int id : {CM_SERVICE_DATA, CM_SEMICONDUCTOR_GUIDE, CM_PARTS_MASTER, CM_SHOPPING_LIST,
                   CM_NOTE_SEARCH, CM_FIND_DOCUMENTS})
        onCommand(id, [this, id] {
            if (CheckCommand(id))
                ShowPage(TargetPage(id));
        });
    auto productPage = [this](int id, int kind) {
        onCommand(id, [this, id, kind] {
            if (CheckCommand(id))
                ProductPage(kind);
        });
    };
    productPage(CM_PARTS_EXPLODED, 3);
    productPage(CM_PARTS_CRITERIA, 2);
    productPage(CM_PRODUCT_SERVICE_DATA, 7);
    productPage(CM_SERVICE_MANUAL, 6);
    productPage(CM_TROUBLESHOOTING, 10);
    productPage(CM_WAVEFORMS, 11);
    // checked is the command whose rule is tested, and it may differ from id: CM_SPECIFICATIONS is
    // tested as CM_PRODUCT_INFO. These commands all have the product info page as target, so they
    // are disabled while that page is current.
    auto productInfo = [this](int id, int checked, int view) {
        onCommand(id, [this, checked, view] {
            if (CheckCommand(checked))
                ShowProductInfo(view);
        });
    };
    productInfo(CM_PRODUCT_INFO, CM_PRODUCT_INFO, IDC_SPECIFICATIONS);
    productInfo(CM_SPECIFICATIONS, CM_PRODUCT_INFO, IDC_SPECIFICATIONS);
    productInfo(CM_DOCUMENT_LIST, CM_DOCUMENT_LIST, IDC_DOCUMENTS);
    productInfo(CM_ACCESSORIES, CM_ACCESSORIES, IDC_ACCESSORIES);
    productInfo(CM_SYSTEMS, CM_SYSTEMS, IDC_SYSTEMS);
    productInfo(CM_PHOTOGRAPH, CM_PHOTOGRAPH, IDC_PHOTOGRAPH);
    onCommand(CM_MISC_DOCUMENTS, [this] {
        if (CheckCommand(CM_MISC_DOCUMENTS))
            MiscellaneousDocuments();
    });
    onCommand(CM_OPERATING_INSTRUCTIONS, [this] {
        if (CheckCommand(CM_OPERATING_INSTRUCTIONS))
            DocumentCommand(CM_OPERATING_INSTRUCTIONS);
    });
    onCommand(CM_CONNECTIONS, [this] {
        if (CheckCommand(CM_CONNECTIONS))
            DocumentCommand(CM_CONNECTIONS);
    });
    onCommand(CM_COMPONENT_SEARCH, [this] {
        if (CheckCommand(CM_COMPONENT_SEARCH))
            ComponentSearch();
    });
}

// Finds the record whose flags decide the product commands. On the search page that is the model
// selected there, looked up by name; on another page it is the record held by m_product. A
// selected model is required in both cases. Bits are only added to product, so callers pass a
// fresh TProductFlags.
bool vodidApp::EnablingProduct(TProductFlags& product) {
    ProductABCDialog* search = m_pages.productSearch.get();
    if (!m_manager || search == nullptr)
        return false;
    char model[32];
    if (!search->GetSelectedModel(model, sizeof model))
        return false;
    CursorSebasic cursor(m_manager->Database().Sebasic());
    if (CurrentPage() == search) {
        if (!cursor.SeekExact(model))
            return false;
    } else if (!cursor.SetPosition(m_product.Record())) {
        return false;
    }
    if (!cursor.Next())
        return false;
    // Flag n becomes bit n, as TProductFlags::Flag expects: flags 11 and 12 alone give 2048 + 4096
    // = 6144, or 0x1800.
    for (int n = 0; n < CursorSebasic::FlagsCount; ++n)
        if (cursor.Flag(n))
            product.flags = static_cast<std::uint16_t>(product.flags | (1u << n));
    product.hasConnections = cursor.HasText(6);
    return true;
}

QWidget* vodidApp::TargetPage(int commandId) const {
    switch (cmdrules::TargetOf(commandId)) {
    case TTargetPage::ProductSearch:
        return m_pages.productSearch.get();
    case TTargetPage::Service:
        return m_pages.service.get();
    case TTargetPage::Semiconductor:
        return m_pages.semiconductor.get();
    case TTargetPage::PartsMaster:
        return m_pages.partsMaster.get();
    case TTargetPage::PartsExploded:
        return m_pages.parts2.get();
    case TTargetPage::PartsCriteria:
        return m_pages.parts1.get();
    case TTargetPage::Shopping:
        return m_pages.shopping.get();
    case TTargetPage::ProductInfo:
        return m_pages.productInfo.get();
    case TTargetPage::Troubleshooting:
        return m_pages.troubleshooting.get();
    case TTargetPage::NoteSearch:
        return m_pages.noteSearch.get();
    case TTargetPage::FindDocuments:
        return m_pages.findDocuments.get();
    case TTargetPage::None:
        break;
    }
    return nullptr;
}

// IsProductCommand is tested first, so other commands cost no database read. For a command whose
// target is None, TargetPage gives null, which cannot equal the non-null current page, so only the
// product's condition and the transient test decide.
bool vodidApp::ProductRuleEnabled(int commandId) {
    TProductFlags p;
    if (!cmdrules::IsProductCommand(commandId) || !EnablingProduct(p))
        return false;
    QWidget* current = CurrentPage();
    return cmdrules::ProductAllows(commandId, p) && current != nullptr &&
           current != TargetPage(commandId) && !IsTransient(current);
}

// Product commands are settled first by their rule, then those that depend on the stack, the
// product or the data mode, then the always enabled ones; whatever is left goes to the framework's
// base class.
bool vodidApp::commandEnable(fw::TCommandEnabler& ce) {
    int id = ce.id();
    if (cmdrules::IsProductCommand(id)) {
        ce.enable(ProductRuleEnabled(id));
        return true;
    }
    switch (id) {
    case CM_GO_BACK:
        // At level 1 there is no page beneath to return to, so the command needs at least two
        // levels.
        ce.enable(m_stack.Levels() > 1);
        return true;
    case CM_PRODUCT_MENU: {
        TProductFlags p;
        ce.enable(EnablingProduct(p));
        return true;
    }
    case CM_USE_LOCAL:
        ce.setCheck(m_dataMode == DATA_LOCAL ? 1 : 0);
        ce.enable(m_dataMode != DATA_LOCAL);
        return true;
    case CM_USE_REMOTE:
        ce.setCheck(m_dataMode == DATA_REMOTE ? 1 : 0);
        // An empty protocol, host or port keeps the remote mode from being chosen: in local mode
        // with no host recorded, the item is unchecked and disabled.
        ce.enable(m_dataMode != DATA_REMOTE && m_settings.remote.protocol[0] != '\0' &&
                  m_settings.remote.host[0] != '\0' && m_settings.remote.port[0] != '\0');
        return true;
    default:
        break;
    }
    if (cmdrules::AlwaysEnabled(id)) {
        ce.enable(true);
        return true;
    }
    return fw::CommandTarget::commandEnable(ce);
}

// Puts the question to commandEnable with an enabler that only records the answer, so handlers
// obey the same rules that set the state of menus and buttons.
bool vodidApp::CheckCommand(int commandId) {
    TShortcutEnabler ce(commandId);
    commandEnable(ce);
    if (!ce.isEnabled()) {
        plat::beep();
        return false;
    }
    return true;
}

void vodidApp::PopupMenu(unsigned menuId) {
    // The menu opens once the button's command has been handled, so that its items are
    // enabled, and its choice handled, by the whole chain, this table included.
    if (m_frame == nullptr)
        return;
    // The position is taken now, since the pointer may have moved by the time the queued call
    // runs. The QPointer lets that call notice that the frame has gone.
    QPoint at = QCursor::pos();
    QPointer<TMainFrame> frame = m_frame;
    QMetaObject::invokeMethod(
        m_frame,
        [frame, menuId, at] {
            if (frame)
                fw::trackPopupMenu(menuId, at, frame);
        },
        Qt::QueuedConnection);
}

// The mode is stored before CM_EXIT is posted, so it is in place when the run ends. Without a
// frame only the mode is recorded.
void vodidApp::Restart(int mode) {
    m_restartMode = mode;
    if (m_frame != nullptr)
        fw::postCommand(m_frame, fw::Command{CM_EXIT, 0, nullptr, 0});
}

bool vodidApp::SystemSetup() {
    TSetupContext context;
    // Printer() creates the printer object on first use, so handing over a callback puts that off
    // until the sheet asks for it.
    context.printer = [this] { return Printer(); };
    context.iniPath = plat::koraIniPath();
    context.viewerDirectory = ViewerDirectory();
    if (!RunSetup(m_frame, m_settings, context))
        return false;
    QWidget* current = CurrentPage();
    // InitInstance can run the setup before the pages are made. The page pointers are null then,
    // and without the null test an equally null current page would match and be dereferenced.
    if (current != nullptr && current == m_pages.service.get())
        m_pages.service->RefreshAfterSetup();
    if (current != nullptr && current == m_pages.noteSearch.get())
        m_pages.noteSearch->Activate();
    return true;
}
