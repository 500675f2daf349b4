/*
 * Counts each beep in an atomic, then calls the installed handler if there is one; resetting the
 * count leaves the handler installed.
 */
#include "plat/beep.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<int> g_count{0};
std::function<void()>& handler() {
    static std::function<void()> h;
    return h;
}
} // namespace

void beep() {
    ++g_count;
    if (handler())
        handler()();
}

int beepCount() { return g_count.load(); }
void resetBeepCount() { g_count = 0; }
void setBeepHandler(std::function<void()> h) { handler() = std::move(h); }

} // namespace plat
