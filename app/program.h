// The program's entry: makes the one Qt application of the process, installs the beep and the
// assertion box, and runs the main routine (mainloop.h) with the command line. The shipping
// program and the tests' scripted program both call it from their main; prepare, when given,
// runs once the Qt application exists and before the first run (the scripted program installs
// its script there).
#pragma once

#include <functional>

int TecoraMain(int argc, char** argv, const std::function<void()>& prepare = {});
