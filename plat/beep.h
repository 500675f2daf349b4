// The system's simple beep, the one sound of the program: a refused command, a missing file.
// It goes through one call so that tests can count it and the application can sound it.
#pragma once

#include <functional>

namespace plat {

void beep();

// Number of beeps since the program started (or since the last reset).
int beepCount();
void resetBeepCount();

// What a beep does; the application installs the desktop's beep. Without one it is silent.
void setBeepHandler(std::function<void()> handler);

} // namespace plat
