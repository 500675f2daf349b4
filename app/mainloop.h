// The main routine: the command line, and the restart loop that runs the application once per
// data mode. A run ends with a status; status 0 lets the application's restart mode choose the
// next run (0: none), a status above 0 ends the program with it. A run that throws ends the
// program after the "Terminate application" box. Nothing but the data mode passes from one run
// to the next, and only the first run may show the splash.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

struct TCommandLine {
    bool splash = true;
    int dataMode = 1;
};

// "/NOSPLASH" and "/REMOTE", compared whole and without regard to case; anything else is
// ignored. args are the arguments after the program name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// What one run reports to the loop.
struct TRunOutcome {
    int status = 0;
    int restartMode = 0;
};

// Runs the application in dataMode, with or without the splash. May throw.
using RunFunction = std::function<TRunOutcome(int dataMode, bool splash)>;

// The restart loop; returns the last status a run returned (0 when none returned one).
int RestartLoop(const TCommandLine& commandLine, const RunFunction& run);

// One real run: resets the annotation keys, builds a vodidApp, runs it, delivers what is left
// in the event queue and destroys the object.
TRunOutcome RunApplication(int dataMode, bool splash);

// The program's entry after the QApplication exists.
int OwlMain(const std::vector<std::string>& args);

// An exception raised inside the message loop, kept until the loop has ended.
void SetPendingException(std::exception_ptr e);
std::exception_ptr TakePendingException();
