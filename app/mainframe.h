// TMainFrame: the main window, "Tecora 2.2", with the program's icons, the title band along the
// top, the control bar docked along the bottom and the current page as its client. It has no
// menu bar and no status bar. Commands sent to the frame go to the current page first and then
// to the shell's command table; the frame itself handles exit (CM_EXIT) and gives copy and
// paste (CM_EDITCOPY, CM_EDITPASTE) to the focused edit field when the page does not take them.
// Keys: the accelerator table 100 is consulted before the focused control sees a key, wherever
// the focus is inside the frame; F1 anywhere in the run opens the help (the application's
// message pre-processing). User-interface thread only.
#pragma once

#include "fw/command.h"
#include "resources/ids.h"

#include <QKeyCombination>
#include <QMainWindow>
#include <map>

class TTecoraControlBar;
class TTitleBand;
class vodidApp;

class TMainFrame : public QMainWindow, public fw::CommandTarget {
    Q_OBJECT
public:
    explicit TMainFrame(vodidApp& app);
    ~TMainFrame() override;

    TTitleBand& TitleBand() const { return *m_band; }
    TTecoraControlBar& ControlBar() const { return *m_bar; }

    // The page shown now, none before the first.
    QWidget* Page() const { return centralWidget(); }

    // The command of a key in the accelerator table; 0 when it has none.
    int AcceleratorCommand(QKeyCombination key) const;

    bool command(const fw::Command& c) override;
    bool commandEnable(fw::TCommandEnabler& ce) override;
    bool handlesCommand(int id) const override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    class KeyFilter;
    void editCommand(int command);

    vodidApp& m_app;
    TTitleBand* m_band;
    TTecoraControlBar* m_bar;
    std::map<int, int> m_accelerators; // key combination -> command
    KeyFilter* m_keys;
};
