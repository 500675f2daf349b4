/*
 * Runs the application repeatedly until a run asks for no successor, fails or returns a positive
 * status. RestartLoop feeds a run's restart mode into the next one, and RunApplication builds,
 * runs and destroys one application object. Exceptions raised inside the message loop wait in a
 * single shared slot until RunApplication collects them after Run has ended.
 */
#include "app/mainloop.h"

#include "app/devlpapp.h"
#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "notes/notetree.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

namespace {

constexpr const char* TERMINATE_CAPTION = "Kora Tecora";

std::exception_ptr& pending() {
    static std::exception_ptr e;
    return e;
}

// Delivers what is still queued, deferred deletions included, so that nothing addressed to
// one run reaches the next.
void flushEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // processEvents does not carry out deferred deletions outside an event loop, so they are sent
    // by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void showTerminate() {
    fw::messageBoxId(fw::mainWindow(), IDS_TERMINATE, TERMINATE_CAPTION,
                     fw::MB_OK | fw::MB_ICONERROR);
}

// Thrown by a run that has already told the user it failed.
struct TRunTerminated {};

} // namespace

void SetPendingException(std::exception_ptr e) {
    // The first exception is kept; later ones are dropped until the slot is emptied.
    if (!pending())
        pending() = std::move(e);
}

std::exception_ptr TakePendingException() {
    std::exception_ptr e = std::move(pending());
    pending() = nullptr;
    return e;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine line;
    for (const std::string& arg : args) {
        if (plat::equalsNoCase(arg, "/NOSPLASH"))
            line.splash = false;
        else if (plat::equalsNoCase(arg, "/REMOTE"))
            line.dataMode = DATA_REMOTE;
    }
    return line;
}

int RestartLoop(const TCommandLine& commandLine, const RunFunction& run) {
    int status = 0;
    int mode = commandLine.dataMode;
    bool splash = commandLine.splash;
    while (mode != DATA_NONE) {
        try {
            TRunOutcome outcome = run(mode, splash);
            status = outcome.status;
            // Status 0 with restart mode 2 starts another run in mode 2; status 3 ends the loop
            // and 3 is returned, whatever the restart mode.
            mode = outcome.status > 0 ? DATA_NONE : outcome.restartMode;
        } catch (const TRunTerminated&) {
            mode = DATA_NONE;
        } catch (...) {
            showTerminate();
            mode = DATA_NONE;
        }
        splash = false;
    }
    return status;
}

TRunOutcome RunApplication(int dataMode, bool splash) {
    notes::ResetKeys();
    auto app = std::make_unique<vodidApp>(dataMode, splash);
    TRunOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome.status = app->Run();
        outcome.restartMode = app->m_restartMode;
    } catch (...) {
        failure = std::current_exception();
    }
    // The slot is emptied even when Run itself threw; the exception from Run then takes
    // precedence.
    if (std::exception_ptr inLoop = TakePendingException(); !failure)
        failure = inLoop;
    // The box belongs to the run's main window, so it comes while the window still stands.
    if (failure)
        showTerminate();
    flushEvents();
    app.reset();
    // The second flush delivers what the destructor queued.
    flushEvents();
    if (failure)
        throw TRunTerminated{};
    return outcome;
}

int OwlMain(const std::vector<std::string>& args) {
    return RestartLoop(ParseCommandLine(args), RunApplication);
}
