#include "app/devlpapp.h"

#include "app/ctrlbar.h"
#include "app/datamode.h"
#include "app/mainframe.h"
#include "app/titleband.h"
#include "data/datamgr.h"
#include "docs/compound.h"
#include "docs/pdflink.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "fw/resmodule.h"
#include "fw/waitcursor.h"
#include "notes/notetree.h"
#include "pages/finddocs/finddocs.h"
#include "pages/localdlg.h"
#include "pages/notes/notesearch.h"
#include "pages/parts/ordering.h"
#include "pages/parts/prtmsdlg.h"
#include "pages/parts/prts1dlg.h"
#include "pages/parts/prts2dlg.h"
#include "pages/parts/shopdlg.h"
#include "pages/product/prodabc.h"
#include "pages/product/proddlg.h"
#include "pages/repair/semidlg.h"
#include "pages/repair/srchsis.h"
#include "pages/repair/tsgdlg.h"
#include "plat/check.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"
#include "remote/setupdlg.h"
#include "remote/syssettings.h"
#include "resources/ids.h"

#include <cstdlib>
#include <new>

#include <QApplication>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

namespace {

vodidApp* s_app = nullptr;

constexpr const char* ERROR_CAPTION = "Tecora CD-ROM";

// A text of the framework's own exceptions, in the form the Error hook shows.
class TXStart : public std::runtime_error {
public:
    explicit TXStart(const std::string& text) : std::runtime_error(text) {}
};

} // namespace

vodidApp* RunningApp() {
    return s_app;
}

vodidApp& GetApp() {
    vodidApp* pApp = s_app;
    TECORA_ASSERT(pApp != NULL);
    return *pApp;
}

TDataManagerAbstract& GetDataManager() {
    return GetApp().DataManager();
}

TDatabase& GetDatabase() {
    return GetApp().Database();
}

TDataManagerAbstract& vodidApp::DataManager() {
    vodidApp* pApp = this;
    TECORA_ASSERT(pApp->m_manager != NULL);
    return *m_manager;
}

TDatabase& vodidApp::Database() {
    TDatabase* database = &DataManager().Database();
    if (database == nullptr)
        plat::assertionFailed("&(pApp->m_manager->Database()) != NULL", __FILE__, __LINE__);
    return *database;
}

vodidApp::vodidApp(int dataMode, bool splash)
    : m_splash(splash), m_dataMode(dataMode),
      m_language(std::atoi(fw::loadString(IDS_LANGUAGE).c_str())) {
    plat::ProfileSection toolbar("Toolbar", plat::koraIniPath());
    m_toolbarX = toolbar.readInt("X", TOOLBAR_UNSET);
    m_toolbarY = toolbar.readInt("Y", TOOLBAR_UNSET);
    RegisterCommands();
    docs::RegisterExternWindowClass();
    // Pages beneath the parts pages order through the part information dialog too: the
    // product page a document it lists, the manual viewer whatever part the user types.
    ProductDialog::SetOrderHandler(
        [this](QWidget* owner, const std::string& partNumber, const std::string&,
               const std::string&) { OrderPart(*this, owner, partNumber); });
    docs::TCompoundViewer::SetOrderHandler(
        [this](QWidget* owner) { OrderPart(*this, owner, std::string()); });
    m_product.AddObserver(this);
    s_app = this;
    fw::setApplicationTarget(this);
}

vodidApp::~vodidApp() {
    // The control bar's last screen position; nothing applies it when the bar is made, the
    // bar is always docked.
    if (m_frame != nullptr && controlbar != nullptr) {
        QPoint topLeft = controlbar->mapToGlobal(QPoint(0, 0));
        plat::ProfileSection toolbar("Toolbar", plat::koraIniPath());
        toolbar.writeInt("X", topLeft.x());
        toolbar.writeInt("Y", topLeft.y());
    }
    DestroyPages();
    // The viewer lives for the run; the next run starts its own.
    docs::StopViewer();
    ProductDialog::SetOrderHandler(nullptr);
    docs::TCompoundViewer::SetOrderHandler(nullptr);
    m_product.RemoveObserver(this);
    m_printer.reset();
    m_manager.reset();
    notes::SetIndicatorHook(nullptr);
    if (m_splashWindow)
        delete m_splashWindow.data();
    delete m_frame;
    m_frame = nullptr;
    if (fw::applicationTarget() == this)
        fw::setApplicationTarget(nullptr);
    if (s_app == this)
        s_app = nullptr;
}

void vodidApp::DestroyPages() {
    // The frame lets go of its client first: every page is the shell's, never the frame's.
    if (m_frame != nullptr && m_frame->centralWidget() != nullptr) {
        QWidget* client = m_frame->takeCentralWidget();
        client->hide();
        client->setParent(nullptr);
    }
    // The transient pages, then the fixed ones. Every page goes before the data manager,
    // whose tables their cursors read.
    m_stack.Clear();
    m_pages.Destroy();
}

bool vodidApp::Start() {
    try {
        InitMainWindow();
        InitInstance();
        return true;
    } catch (const std::bad_alloc&) {
        Error(TXStart(fw::loadString(IDS_OUT_OF_MEMORY)));
    } catch (const std::exception& e) {
        Error(e);
    }
    return false;
}

int vodidApp::Run() {
    if (!Start())
        return 0;
    return QApplication::exec();
}

int vodidApp::Error(const std::exception& e) {
    std::string text = e.what();
    if (!text.empty())
        fw::messageBox(m_frame, text, ERROR_CAPTION,
                       fw::MB_OK | fw::MB_ICONERROR | fw::MB_TASKMODAL);
    return 0;
}

void vodidApp::ShowSplash() {
    QImage image = fw::ResourceModule::application().bitmap(IDB_SPLASH);
    auto* splash = new QSplashScreen(QPixmap::fromImage(image), Qt::WindowStaysOnTopHint);
    splash->setObjectName(QStringLiteral("splash"));
    splash->show();
    m_splashWindow = splash;
    // The splash closes itself after its time, whatever the start is doing then.
    QPointer<QSplashScreen> guard = splash;
    auto* life = new QTimer(splash);
    life->setSingleShot(true);
    QObject::connect(life, &QTimer::timeout, splash, [guard] {
        if (guard)
            guard->close();
    });
    life->start(SPLASH_MS);
    QApplication::processEvents();
}

void vodidApp::InitMainWindow() {
    if (m_showCommand != SW_HIDE && m_showCommand != SW_SHOWMINNOACTIVE)
        m_showCommand = SW_SHOWMAXIMIZED;
    if (m_splash)
        ShowSplash();
    m_frame = new TMainFrame(*this);
    fw::setMainWindow(m_frame);
    notes::SetIndicatorHook([](int image) {
        if (vodidApp* app = RunningApp(); app && app->Frame())
            app->Frame()->TitleBand().SetAnnotationImage(image);
    });
}

void vodidApp::InitInstance() {
    switch (m_showCommand) {
    case SW_HIDE:
        break;
    case SW_SHOWMINNOACTIVE:
        m_frame->showMinimized();
        break;
    default:
        m_frame->showMaximized();
        break;
    }

    LoadSystemSettings(m_settings, plat::koraIniPath());
    if (!m_settings.IsComplete()) {
        // The sheet needs the user; the splash, which stays on top, would hide it.
        if (m_splashWindow)
            m_splashWindow->close();
        SystemSetup();
    }

    fw::WaitCursor wait;
    TECORA_ASSERT(m_manager == NULL);
    m_manager = CreateDataManager();
    m_manager->SetDiscChangedHandler([this](int disc) {
        if (m_frame != nullptr)
            m_frame->TitleBand().SetDiscImage(disc - 1);
    });
    try {
        m_manager->Start();
    } catch (...) {
        m_manager.reset();
        throw;
    }

    CreatePages();
    if (!m_pages.Complete())
        throw TXStart(fw::loadString(IDS_OUT_OF_MEMORY));

    plat::ProfileSection path("Path", plat::koraIniPath());
    plat::copyField(m_ordaPath, path.readString("ORDAPath", "", sizeof m_ordaPath - 1));

    ShowPage(m_pages.productSearch.get());
    // The viewer is part of the program and starts at once: no events are delivered first,
    // since one that closed the frame before the message loop runs would be lost with it.
    if (!docs::ViewerRunning()) {
        wait.restore();
        docs::LaunchViewer(&m_manager->PathMoniker(), nullptr);
    }
    // A viewer installed after the settings were last saved, or settings changed outside the
    // setup sheet, leave the viewer without the server it reads remote documents from: it is
    // told now, as the setup sheet tells it.
    if (std::optional<std::string> viewer = ViewerDirectory();
        viewer && !PluginSettingsMatch(m_settings, *viewer))
        SavePluginSettings(m_settings, *viewer);
    wait.restore();
}

std::unique_ptr<TDataManagerAbstract> vodidApp::CreateDataManager() {
    return MakeDataManager(m_dataMode, m_settings);
}

void vodidApp::CreatePages() {
    m_pages.productSearch = std::make_unique<ProductABCDialog>(*this);
    m_pages.noteSearch = std::make_unique<NoteSearchDialog>(*this);
    m_pages.productInfo = NewProductInfoPage(m_productInfoView);
    m_pages.parts1 = std::make_unique<Parts1Dialog>(*this);
    m_pages.parts2 = std::make_unique<Parts2Dialog>(*this);
    m_pages.partsMaster = std::make_unique<PartsMasterDialog>(*this);
    m_pages.semiconductor = std::make_unique<SemiconductorDialog>(*this);
    m_pages.service = std::make_unique<ServiceDialog>(*this);
    m_pages.shopping = std::make_unique<ShoppingDialog>(*this);
    m_pages.troubleshooting = std::make_unique<TSGDialog>(*this);
    m_pages.findDocuments = std::make_unique<FindDocumentsDialog>(*this);
}

std::unique_ptr<ProductDialog> vodidApp::NewProductInfoPage(int view) {
    return std::make_unique<ProductDialog>(*this, nullptr, view);
}

void vodidApp::ProductChanged(const TProductContext& product, TProductChange change) {
    if (m_frame != nullptr)
        m_frame->TitleBand().SetModel(product.Model());
    if (change == TProductChange::Highlighted)
        notes::SetCurrentKey(product.Model());
}

bool vodidApp::CanClose() {
    // The framework's own answer: no page refuses. Unwinding to the product search page
    // destroys the transient pages.
    ShowPage(m_pages.productSearch.get());
    return true;
}

fw::TPrinter* vodidApp::Printer() {
    if (!m_printer)
        m_printer = std::make_unique<fw::TPrinter>();
    return m_printer.get();
}

bool vodidApp::OpenDocumentFinding(const TDocRef& document, const char* title, int page,
                                   const char* findText) {
    if (!OpenDocument(document, title, nullptr, page, nullptr))
        return false;
    // The viewer just opened is the current page; it finds the text once the page is shown.
    if (auto* viewer = dynamic_cast<docs::TCompoundViewer*>(CurrentPage()))
        viewer->Find(plat::toQt(findText != nullptr ? findText : ""));
    return true;
}
