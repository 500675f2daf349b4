// A window timer: calls its handler every interval on the user-interface thread until it is
// stopped, like the timers the controls and the control bar set on their windows. Tests
// install a TestClock, which holds the timers started while it exists and fires them when the
// test advances it, so timing behaviour is tested without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace fw {

class WindowTimer {
public:
    explicit WindowTimer(std::function<void()> handler);
    ~WindowTimer();
    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;

    // (Re)starts the timer; false when it cannot be started.
    bool start(int intervalMs);
    void stop();
    bool isActive() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// While a TestClock exists, timers started run on it instead of the event loop.
class TestClock {
public:
    TestClock();
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // Moves time forward, firing every timer that falls due, in time order.
    void advance(int ms);
    std::int64_t now() const { return m_now; }

    static TestClock* current();

private:
    friend class WindowTimer;
    std::int64_t m_now = 0;
};

} // namespace fw
