/*
 * Keeps one deadline per thread; each limit saves the one before it and restores it when
 * destroyed, so nested limits must end in reverse order.
 */
#include "engine/deadline.h"

namespace kordata {
namespace {

using Clock = std::chrono::steady_clock;
thread_local Clock::time_point t_deadline = Clock::time_point::max();

} // namespace

WorkDeadline::WorkDeadline(std::chrono::milliseconds limit) : m_previous(t_deadline) {
    Clock::time_point at = Clock::now() + limit;
    // An inner limit can shorten the outer one but not extend it.
    if (at < t_deadline)
        t_deadline = at;
}

WorkDeadline::~WorkDeadline() {
    t_deadline = m_previous;
}

bool WorkDeadline::passed() {
    return t_deadline != Clock::time_point::max() && Clock::now() > t_deadline;
}

} // namespace kordata
