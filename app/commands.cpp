// The shell's command table and its enabling rules.
#include "app/devlpapp.h"
#include "app/localdlg.h"
#include "app/mainframe.h"
#include "data/cursors.h"
#include "data/datamgr.h"
#include "notes/notesearch.h"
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

namespace {

// The product flags and texts the enabling rules read.
enum Condition {
    ALWAYS,
    FLAGS_11_AND_12,
    FLAG_7_OR_12,
    FLAG_10_OR_13,
    FLAG_11,
    FLAG_15,
    FLAG_14,
    FLAG_8,
    FLAG_9,
    HAS_CONNECTIONS,
};

// The pages the rules name as targets.
enum Target {
    NONE,
    PRODUCT_SEARCH,
    SERVICE,
    SEMICONDUCTOR,
    PARTS_MASTER,
    PARTS_EXPLODED,
    PARTS_CRITERIA,
    SHOPPING,
    PRODUCT_INFO,
    TROUBLESHOOTING,
    NOTE_SEARCH,
};

struct ProductRule {
    int command;
    Condition condition;
    Target target;
};

constexpr ProductRule PRODUCT_RULES[] = {
    {4001, ALWAYS, PRODUCT_SEARCH},
    {4002, ALWAYS, SERVICE},
    {4003, ALWAYS, SEMICONDUCTOR},
    {4004, ALWAYS, PARTS_MASTER},
    {4005, FLAGS_11_AND_12, PARTS_EXPLODED},
    {4006, FLAG_7_OR_12, PARTS_CRITERIA},
    {4007, ALWAYS, SHOPPING},
    {4008, ALWAYS, PRODUCT_INFO},
    {4014, ALWAYS, PRODUCT_INFO},
    {4015, ALWAYS, PRODUCT_INFO},
    {4018, ALWAYS, PRODUCT_INFO},
    {4009, FLAG_10_OR_13, SERVICE},
    {4010, FLAG_11, NONE},
    {4021, FLAG_11, NONE},
    {4019, FLAG_11, NONE},
    {4011, ALWAYS, NONE},
    {4012, FLAG_15, TROUBLESHOOTING},
    {4013, FLAG_14, NONE},
    {4016, FLAG_8, PRODUCT_INFO},
    {4017, FLAG_9, PRODUCT_INFO},
    {4020, HAS_CONNECTIONS, NONE},
    {5002, ALWAYS, NOTE_SEARCH},
};

const ProductRule* ruleOf(int command) {
    for (const ProductRule& r : PRODUCT_RULES)
        if (r.command == command)
            return &r;
    return nullptr;
}

// Commands that are always available.
constexpr int ALWAYS_ENABLED[] = {6003, 6004, 6006, 6007, 2001, 2010, 5001};

} // namespace

struct vodidApp::ProductFlags {
    std::uint16_t flags = 0;
    bool hasConnections = false;
    bool Flag(int n) const { return ((flags >> n) & 1) != 0; }
};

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
    onCommand(4001, [this] { ShowPage(m_productSearch); });
    auto showChecked = [this](int id, auto page) {
        onCommand(id, [this, id, page] {
            if (CheckCommand(id))
                ShowPage(this->*page);
        });
    };
    showChecked(4002, &vodidApp::m_service);
    showChecked(4003, &vodidApp::m_semiconductor);
    showChecked(4004, &vodidApp::m_partsMaster);
    showChecked(4007, &vodidApp::m_shopping);
    showChecked(5002, &vodidApp::m_noteSearch);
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

bool vodidApp::EnablingProduct(ProductFlags& product) {
    if (!m_manager || m_productSearch == nullptr)
        return false;
    char model[32];
    if (!m_productSearch->GetSelectedModel(model, sizeof model))
        return false;
    CursorSebasic cursor(m_manager->Database().Sebasic());
    if (CurrentPage() == m_productSearch) {
        if (!cursor.SeekExact(model))
            return false;
    } else if (!cursor.SetPosition(m_currentProduct)) {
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
    const ProductRule* rule = ruleOf(commandId);
    switch (rule ? rule->target : NONE) {
    case PRODUCT_SEARCH:
        return m_productSearch;
    case SERVICE:
        return m_service;
    case SEMICONDUCTOR:
        return m_semiconductor;
    case PARTS_MASTER:
        return m_partsMaster;
    case PARTS_EXPLODED:
        return m_parts2;
    case PARTS_CRITERIA:
        return m_parts1;
    case SHOPPING:
        return m_shopping;
    case PRODUCT_INFO:
        return m_productInfo;
    case TROUBLESHOOTING:
        return m_troubleshooting;
    case NOTE_SEARCH:
        return m_noteSearch;
    case NONE:
        break;
    }
    return nullptr;
}

bool vodidApp::ProductRuleEnabled(int commandId) {
    const ProductRule* rule = ruleOf(commandId);
    if (rule == nullptr)
        return false;
    ProductFlags p;
    if (!EnablingProduct(p))
        return false;
    bool condition = false;
    switch (rule->condition) {
    case ALWAYS:
        condition = true;
        break;
    case FLAGS_11_AND_12:
        condition = p.Flag(11) && p.Flag(12);
        break;
    case FLAG_7_OR_12:
        condition = p.Flag(7) || p.Flag(12);
        break;
    case FLAG_10_OR_13:
        condition = p.Flag(10) || p.Flag(13);
        break;
    case FLAG_11:
        condition = p.Flag(11);
        break;
    case FLAG_15:
        condition = p.Flag(15);
        break;
    case FLAG_14:
        condition = p.Flag(14);
        break;
    case FLAG_8:
        condition = p.Flag(8);
        break;
    case FLAG_9:
        condition = p.Flag(9);
        break;
    case HAS_CONNECTIONS:
        condition = p.hasConnections;
        break;
    }
    QWidget* current = CurrentPage();
    return condition && current != nullptr && current != TargetPage(commandId) &&
           !IsTransient(current);
}

bool vodidApp::commandEnable(fw::TCommandEnabler& ce) {
    int id = ce.id();
    if (ruleOf(id) != nullptr) {
        ce.enable(ProductRuleEnabled(id));
        return true;
    }
    switch (id) {
    case 6001:
        ce.enable(m_clientLevel > 1);
        return true;
    case 6002: {
        ProductFlags p;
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
    for (int always : ALWAYS_ENABLED)
        if (always == id) {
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
    if (current != nullptr && current == m_service)
        m_service->RefreshAfterSetup();
    if (current != nullptr && current == m_noteSearch)
        m_noteSearch->Activate();
    return true;
}
