// The shell's command table and its enabling rules.
#include "app/devlpapp.h"
#include "app/mainframe.h"
#include "data/cursors.h"
#include "data/datamgr.h"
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

#include <QCursor>
#include <QPointer>

void vodidApp::RegisterCommands() {
    onCommand(2001, [this] { ShowHelp(0); });
    onCommand(2010, [this] { ShowHelp(1); });
    onCommand(5001, [this] { SystemSetup(); });
    onCommand(6001, [this] { GoBack(); });
    onCommand(6002, [this] { PopupMenu(103); });
    onCommand(6003, [this] { PopupMenu(104); });
    onCommand(6004, [this] { PopupMenu(101); });
    onCommand(6006, [this] { PopupMenu(110); });
    onCommand(6007, [this] { PopupMenu(111); });
    onCommand(6008, [this] {
        if (CheckCommand(6008))
            Restart(DATA_LOCAL);
    });
    onCommand(6009, [this] {
        if (CheckCommand(6009))
            Restart(DATA_REMOTE);
    });
    onCommand(4001, [this] { ShowPage(m_pages.productSearch.get()); });
    for (int id : {4002, 4003, 4004, 4007, 5002})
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
    productPage(4005, 3);
    productPage(4006, 2);
    productPage(4009, 7);
    productPage(4010, 6);
    productPage(4012, 10);
    productPage(4013, 11);
    auto productInfo = [this](int id, int checked, int view) {
        onCommand(id, [this, checked, view] {
            if (CheckCommand(checked))
                ShowProductInfo(view);
        });
    };
    productInfo(4008, 4008, 2032);
    productInfo(4014, 4008, 2032);
    productInfo(4015, 4015, 2033);
    productInfo(4016, 4016, 2034);
    productInfo(4017, 4017, 2035);
    productInfo(4018, 4018, 2036);
    onCommand(4011, [this] {
        if (CheckCommand(4011))
            MiscellaneousDocuments();
    });
    onCommand(4019, [this] {
        if (CheckCommand(4019))
            DocumentCommand(4019);
    });
    onCommand(4020, [this] {
        if (CheckCommand(4020))
            DocumentCommand(4020);
    });
    onCommand(4021, [this] {
        if (CheckCommand(4021))
            ComponentSearch();
    });
}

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
    case TTargetPage::None:
        break;
    }
    return nullptr;
}

bool vodidApp::ProductRuleEnabled(int commandId) {
    TProductFlags p;
    if (!cmdrules::IsProductCommand(commandId) || !EnablingProduct(p))
        return false;
    QWidget* current = CurrentPage();
    return cmdrules::ProductAllows(commandId, p) && current != nullptr &&
           current != TargetPage(commandId) && !IsTransient(current);
}

bool vodidApp::commandEnable(fw::TCommandEnabler& ce) {
    int id = ce.id();
    if (cmdrules::IsProductCommand(id)) {
        ce.enable(ProductRuleEnabled(id));
        return true;
    }
    switch (id) {
    case 6001:
        ce.enable(m_stack.Levels() > 1);
        return true;
    case 6002: {
        TProductFlags p;
        ce.enable(EnablingProduct(p));
        return true;
    }
    case 6008:
        ce.setCheck(m_dataMode == DATA_LOCAL ? 1 : 0);
        ce.enable(m_dataMode != DATA_LOCAL);
        return true;
    case 6009:
        ce.setCheck(m_dataMode == DATA_REMOTE ? 1 : 0);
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

void vodidApp::Restart(int mode) {
    m_restartMode = mode;
    if (m_frame != nullptr)
        fw::postCommand(m_frame, fw::Command{TMainFrame::CM_EXIT, 0, nullptr, 0});
}

bool vodidApp::SystemSetup() {
    TSetupContext context;
    context.printer = [this] { return Printer(); };
    context.iniPath = plat::koraIniPath();
    context.viewerDirectory = ViewerDirectory();
    if (!RunSetup(m_frame, m_settings, context))
        return false;
    QWidget* current = CurrentPage();
    if (current != nullptr && current == m_pages.service.get())
        m_pages.service->RefreshAfterSetup();
    if (current != nullptr && current == m_pages.noteSearch.get())
        m_pages.noteSearch->Activate();
    return true;
}
