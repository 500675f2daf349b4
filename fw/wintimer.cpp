/*
 * Runs each timer either on Qt's event loop or on the installed test clock, chosen at the moment
 * it is started. A timer on a clock stands in one shared list and points to its clock; advance
 * picks due timers from that list and calls their handlers directly. Stopping, restarting or
 * destroying a timer takes it off the list.
 */
#include "fw/wintimer.h"

#include <algorithm>
#include <vector>

#include <QTimer>

namespace fw {

struct WindowTimer::Impl {
    std::function<void()> handler;
    QTimer timer;
    // On a test clock: when the timer falls due next and its interval.
    TestClock* clock = nullptr;
    std::int64_t due = 0;
    int interval = 0;
};

namespace {

TestClock*& currentClock() {
    static TestClock* clock = nullptr;
    return clock;
}

std::vector<WindowTimer::Impl*>& clockTimers() {
    static std::vector<WindowTimer::Impl*> timers;
    return timers;
}

void leaveClock(WindowTimer::Impl* impl) {
    auto& timers = clockTimers();
    timers.erase(std::remove(timers.begin(), timers.end(), impl), timers.end());
    impl->clock = nullptr;
}

} // namespace

WindowTimer::WindowTimer(std::function<void()> handler) : m_impl(std::make_unique<Impl>()) {
    m_impl->handler = std::move(handler);
    QObject::connect(&m_impl->timer, &QTimer::timeout, [impl = m_impl.get()] { impl->handler(); });
}

WindowTimer::~WindowTimer() {
    stop();
}

bool WindowTimer::start(int intervalMs) {
    stop();
    if (TestClock* clock = currentClock()) {
        m_impl->clock = clock;
        // An interval below 1 could leave due where it is, and advance would fire the same timer
        // without end.
        m_impl->interval = std::max(intervalMs, 1);
        m_impl->due = clock->now() + m_impl->interval;
        clockTimers().push_back(m_impl.get());
        return true;
    }
    m_impl->timer.start(intervalMs);
    return m_impl->timer.isActive();
}

void WindowTimer::stop() {
    if (m_impl->clock)
        leaveClock(m_impl.get());
    m_impl->timer.stop();
}

bool WindowTimer::isActive() const {
    return m_impl->clock != nullptr || m_impl->timer.isActive();
}

TestClock::TestClock() {
    currentClock() = this;
}

TestClock::~TestClock() {
    // Runs over a copy, because leaveClock erases from the list itself.
    for (WindowTimer::Impl* impl : std::vector<WindowTimer::Impl*>(clockTimers()))
        if (impl->clock == this)
            leaveClock(impl);
    if (currentClock() == this)
        currentClock() = nullptr;
}

TestClock* TestClock::current() {
    return currentClock();
}

// The list is searched afresh after every handler, since handlers may start or stop timers. With
// interval 10 started at 0, advance(25) fires at 10 and 20 and leaves now at 25 and due at 30.
void TestClock::advance(int ms) {
    std::int64_t target = m_now + std::max(ms, 0);
    for (;;) {
        WindowTimer::Impl* next = nullptr;
        for (WindowTimer::Impl* impl : clockTimers())
            if (impl->clock == this && impl->due <= target && (!next || impl->due < next->due))
                next = impl;
        if (!next)
            break;
        m_now = next->due;
        next->due += next->interval; // a handler that stops or restarts the timer overrides this
        next->handler();
    }
    m_now = target;
}

} // namespace fw
