// vodidApp: the application object of one run, and the shell that every page is given. It owns
// the main frame with its title band and control bar, the data manager of the run's data mode,
// the current product context, the ten fixed pages, the page stack (which owns the transient
// pages), the printer object and the system settings record, and it holds the shell's command
// table: the commands that move between pages, with their enabling rules (cmdrules.h).
// The main routine (mainloop.h) makes one object per run and destroys it before the next; code
// of the shell reaches the running one through the global accessors at the end of this file
// (pages never do: they are given the TPageShell). Start-up order: main-window set-up (splash,
// frame), then InitInstance (settings and the setup sheet when no user name is recorded, data
// manager, pages, the product search page as level 1). A failure of the start reaches the Error
// hook, which shows its text and ends the run. Shutdown: CanClose shows the product search page
// (unwinding the stack); destruction writes the control bar's position to KORA.INI and destroys
// the pages before the data manager. User-interface thread only.
#pragma once

#include "app/cmdrules.h"
#include "app/fixedpages.h"
#include "app/pagestack.h"
#include "fw/command.h"
#include "pages/prodctx.h"
#include "pages/shell.h"
#include "remote/syssettings.h"
#include "resources/ids.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QSplashScreen>

class QWidget;
class TMainFrame;

namespace fw {
class TPrinter;
}

// Data modes of a run.
inline constexpr int DATA_NONE = 0;
inline constexpr int DATA_LOCAL = 1;
inline constexpr int DATA_REMOTE = 2;

// The page stack holds at most this many levels.
inline constexpr int MAXLEVELS = TPageStack::MAXLEVELS;

// Unset [Toolbar] X and Y.
inline constexpr int TOOLBAR_UNSET = -2147483647 - 1;

// The command enabler of check command: it records the enabled state and ignores the rest.
class TShortcutEnabler : public fw::TCommandEnabler {
public:
    explicit TShortcutEnabler(int id) : fw::TCommandEnabler(id) {}
    void setCheck(int) override {}
    void setText(std::string_view) override {}
};

class vodidApp : public fw::CommandTarget, public TPageShell, private TProductObserver {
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

    // The shell that pages are given. The data manager and its table set exist from the start
    // of InitInstance to the end of the run (assertions otherwise).
    TDataManagerAbstract& DataManager() override;
    TDatabase& Database() override;
    TProductContext& Product() override { return m_product; }
    bool ShowPage(QWidget* page) override;
    void GoBack() override;
    bool OpenDocument(const TDocRef& document, const char* title, const char* tocName, int page,
                      const char* searchText) override;
    bool OpenDocumentFinding(const TDocRef& document, const char* title, int page,
                             const char* findText) override;
    void GoToElement(const char* key, int kind) override;
    fw::TPrinter* Printer() override;
    void SetPageTitle(std::string_view title) override;

    // Evaluates the enabling rule of command; beeps and answers false when it is disabled.
    bool CheckCommand(int command);
    // Opens help file 0 (tecora) or 1 (miscinf) of the current disc with the desktop's viewer.
    void ShowHelp(int index);
    // Ends the run so that the main routine starts the next one in data mode mode.
    void Restart(int mode);
    // The setup sheet and its follow-up (CM_SYSTEM_SETUP); true when the settings were confirmed.
    bool SystemSetup();

    // The page stack.
    const TPageStack& Stack() const { return m_stack; }
    int ClientLevel() const { return m_stack.Levels(); }
    QWidget* Level(int index) const { return m_stack.At(index); }
    QWidget* CurrentPage() const { return m_stack.Top(); }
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

    // The fixed pages.
    TFixedPages m_pages;

    // [Toolbar] X and Y as read at construction.
    int m_toolbarX;
    int m_toolbarY;

    char m_ordaPath[260] = {};
    int m_productInfoView = IDC_SPECIFICATIONS;
    int m_language;

    std::unique_ptr<TDataManagerAbstract> m_manager;
    TSystemSettings m_settings;

protected:
    // The data manager of the run's data mode (MakeDataManager).
    virtual std::unique_ptr<TDataManagerAbstract> CreateDataManager();
    // Makes the ten fixed pages into m_pages, in the order of the start-up.
    virtual void CreatePages();
    // A new product-info page on view.
    virtual std::unique_ptr<ProductDialog> NewProductInfoPage(int view);
    // The viewer page for a document file; none where documents cannot be shown. The page
    // stack takes it as a transient page and the shell shows it.
    virtual std::unique_ptr<QWidget> MakeDocumentViewer(const std::string& path,
                                                        const TDocRef& document, const char* title,
                                                        const char* tocName, int page,
                                                        const char* searchText);
    // A viewer page for a file that no document reference names (the help files).
    virtual std::unique_ptr<QWidget> MakeFileViewer(const std::string& path, const char* title);
    // Whether the desktop names a program for PDF files.
    virtual bool DesktopOpensPdf();
    // The component search on the current service manual: true with the page and the text
    // found on it.
    virtual bool RunComponentSearch(QWidget* owner, const char* manual, int& page,
                                    std::string& text);
    // The modal waveform viewer for model; false when it cannot be shown.
    virtual bool RunWaveformDialog(QWidget* owner, const char* model);
    // Lets the user choose one of lines; the index, or -1 for none.
    virtual int ChooseFromList(QWidget* owner, const std::vector<std::string>& lines);

private:
    // The title band shows every new current model; a highlighted one is the annotation key.
    void ProductChanged(const TProductContext& product, TProductChange change) override;
    void RegisterCommands();
    void ShowSplash();
    // The product the enabling rules look at: true with its flags.
    bool EnablingProduct(TProductFlags& product);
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

    TMainFrame* m_frame = nullptr;
    QPointer<QSplashScreen> m_splashWindow;
    TProductContext m_product;
    TPageStack m_stack;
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
