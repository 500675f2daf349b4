// vodidApp: the application object of one run. It owns the main frame with its title band and
// control bar, the data manager of the run's data mode, the ten fixed pages and the page stack,
// the printer object, the system settings record and the current product context, and it holds
// the shell's command table: the commands that move between pages, with their enabling rules.
// The main routine (mainloop.h) makes one object per run and destroys it before the next; every
// Part reaches the running one through the three global accessors at the end of this file.
// Start-up order: main-window set-up (splash, frame), then InitInstance (settings and the setup
// sheet when no user name is recorded, data manager, pages, the product search page as level
// 1). A failure of the start reaches the Error hook, which shows its text and ends the run.
// Shutdown: CanClose shows the product search page (unwinding the stack); destruction writes
// the control bar's position to KORA.INI and destroys the pages before the data manager.
// User-interface thread only.
#pragma once

#include "fw/command.h"
#include "remote/syssettings.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QSplashScreen>

class QWidget;
class TDataManagerAbstract;
class TDatabase;
class TDocRef;
class TLocalDialog;
class TMainFrame;
class ProductABCDialog;
class ProductDialog;
class NoteSearchDialog;
class Parts1Dialog;
class Parts2Dialog;
class PartsMasterDialog;
class SemiconductorDialog;
class ServiceDialog;
class ShoppingDialog;
class TSGDialog;

namespace fw {
class TPrinter;
}

// Data modes of a run.
inline constexpr int DATA_NONE = 0;
inline constexpr int DATA_LOCAL = 1;
inline constexpr int DATA_REMOTE = 2;

// The page stack holds at most this many levels.
inline constexpr int MAXLEVELS = 50;

// Unset [Toolbar] X and Y.
inline constexpr int TOOLBAR_UNSET = -2147483647 - 1;

// The command enabler of check command: it records the enabled state and ignores the rest.
class TShortcutEnabler : public fw::TCommandEnabler {
public:
    explicit TShortcutEnabler(int id) : fw::TCommandEnabler(id) {}
    void setCheck(int) override {}
    void setText(std::string_view) override {}
};

class vodidApp : public fw::CommandTarget {
public:
    // The framework application's name, also the frame's title.
    static constexpr const char* NAME = "Tecora 2.2";
    // Show commands of the process that are kept; any other becomes maximized.
    static constexpr int SW_HIDE = 0;
    static constexpr int SW_SHOWMAXIMIZED = 3;
    static constexpr int SW_SHOWMINNOACTIVE = 7;
    static constexpr int SW_SHOWDEFAULT = 10;
    static constexpr int SPLASH_MS = 5000;

    vodidApp(int dataMode, bool splash);
    ~vodidApp() override;
    vodidApp(const vodidApp&) = delete;
    vodidApp& operator=(const vodidApp&) = delete;

    // The framework's run: main-window set-up, InitInstance, then the message loop. Returns
    // the loop's status, or the Error hook's when the start failed.
    int Run();
    // The start alone (main-window set-up and InitInstance); false when it failed and the
    // Error hook was called.
    bool Start();

    // The framework's hooks.
    virtual void InitMainWindow();
    virtual void InitInstance();
    // Asked before the main window closes.
    virtual bool CanClose();
    // The exception hook of a failed start: shows a non-empty text in a task-modal box
    // captioned "Tecora CD-ROM" and answers 0, which ends the run.
    virtual int Error(const std::exception& e);

    // Shell operations used by the pages.
    // Makes page the current page and the top of the stack; false when page is null or
    // already current.
    bool ShowPage(QWidget* page);
    // Shows the page one level below the current one; nothing on level 1.
    void GoBack();
    // Evaluates the enabling rule of command; beeps and answers false when it is disabled.
    bool CheckCommand(int command);
    // Opens a document reference in a viewer page; false when it cannot be found or shown.
    bool OpenDocument(const TDocRef& document, const char* title, const char* tocName, int page,
                      const char* searchText);
    // Opens the item of an annotation (key text, item kind 0-10) from the notes search.
    void GoToElement(const char* key, int kind);
    // Opens help file 0 (tecora) or 1 (miscinf) of the current disc with the desktop's viewer.
    void ShowHelp(int index);
    // The printer object, made on first request.
    fw::TPrinter* Printer();
    // Ends the run so that the main routine starts the next one in data mode mode.
    void Restart(int mode);
    // The setup sheet and its follow-up (command 5001); true when the settings were confirmed.
    bool SystemSetup();

    // The page stack.
    int ClientLevel() const { return m_clientLevel; }
    QWidget* Level(int index) const;
    QWidget* CurrentPage() const;
    TMainFrame* Frame() const { return m_frame; }
    QSplashScreen* Splash() const { return m_splashWindow.data(); }

    // The command table's enabling rules (the handlers are its response table).
    bool commandEnable(fw::TCommandEnabler& ce) override;

    // Run state.
    bool m_splash;
    int m_dataMode;
    int m_restartMode = DATA_NONE;
    int m_showCommand = SW_SHOWDEFAULT;
    int m_lastHelp = -1;

    // The fixed pages (owned).
    ProductABCDialog* m_productSearch = nullptr;
    NoteSearchDialog* m_noteSearch = nullptr;
    ProductDialog* m_productInfo = nullptr;
    Parts1Dialog* m_parts1 = nullptr;
    Parts2Dialog* m_parts2 = nullptr;
    PartsMasterDialog* m_partsMaster = nullptr;
    SemiconductorDialog* m_semiconductor = nullptr;
    ServiceDialog* m_service = nullptr;
    ShoppingDialog* m_shopping = nullptr;
    TSGDialog* m_troubleshooting = nullptr;

    // [Toolbar] X and Y as read at construction.
    int m_toolbarX;
    int m_toolbarY;

    // The current product context, shared with all pages.
    uint32_t m_currentProduct = 0;
    char m_currentModel[32] = {};
    char m_manualRef[12] = {};
    char m_connectionRef[12] = {};

    char m_ordaPath[260] = {};
    int m_productInfoView = 2032;
    int m_language;

    std::unique_ptr<TDataManagerAbstract> m_manager;
    TSystemSettings m_settings;

protected:
    // The data manager of the run's data mode (MakeDataManager).
    virtual std::unique_ptr<TDataManagerAbstract> CreateDataManager();
    // Makes the ten fixed pages, in the order of the start-up.
    virtual void CreatePages();
    // A new product-info page on view.
    virtual ProductDialog* NewProductInfoPage(int view);
    // The viewer page for a document file; none where documents cannot be shown. The shell
    // marks it transient and shows it.
    virtual QWidget* MakeDocumentViewer(const std::string& path, const TDocRef& document,
                                        const char* title, const char* tocName, int page,
                                        const char* searchText);
    // The component search on the current service manual: true with the page and the text
    // found on it.
    virtual bool RunComponentSearch(QWidget* owner, const char* manual, int& page,
                                    std::string& text);
    // The modal waveform viewer for model; false when it cannot be shown.
    virtual bool RunWaveformDialog(QWidget* owner, const char* model);
    // Lets the user choose one of lines; the index, or -1 for none.
    virtual int ChooseFromList(QWidget* owner, const std::vector<std::string>& lines);

private:
    void RegisterCommands();
    void ShowSplash();
    // The product the enabling rules look at: true with its record read into the cursor.
    struct ProductFlags;
    bool EnablingProduct(ProductFlags& product);
    bool ProductRuleEnabled(int command);
    QWidget* TargetPage(int command) const;
    void ProductPage(int kind);
    void ShowProductInfo(int view);
    void ReplaceProductInfo();
    void DocumentCommand(int command);
    void MiscellaneousDocuments();
    void ComponentSearch();
    void PopupMenu(unsigned menuId);
    void DestroyPages();
    void ForgetLevel(QWidget* page);

    TMainFrame* m_frame = nullptr;
    QPointer<QSplashScreen> m_splashWindow;
    std::array<QWidget*, MAXLEVELS> m_levels{};
    int m_clientLevel = 0;
    std::vector<QPointer<QWidget>> m_leaving; // transient pages taken off the stack
    std::unique_ptr<fw::TPrinter> m_printer;
};

// The running application object (assertion "pApp != NULL").
vodidApp& GetApp();
// Its data manager (assertions "pApp != NULL", "pApp->m_manager != NULL").
TDataManagerAbstract& GetDataManager();
// The data manager's table set (and "&(pApp->m_manager->Database()) != NULL").
TDatabase& GetDatabase();
// The running object or none, for code that may run between runs.
vodidApp* RunningApp();
