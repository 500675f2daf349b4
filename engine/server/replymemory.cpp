/*
 * Keeps one count of held bytes and two queues of waiters under one mutex; queued waiters get
 * their bytes in give() alone, so bytes counted elsewhere must come back through it.
 */
#include "engine/server/replymemory.h"

namespace kordata::server {

bool ReplyMemory::tryTake(std::size_t n) {
    std::lock_guard lock(m_mutex);
    if (!m_goingOn.empty() || !m_beginning.empty() || !fits(n))
        return false;
    m_held += n;
    return true;
}

bool ReplyMemory::takeOrWait(std::size_t n, std::uint64_t waiter, bool goingOn) {
    std::lock_guard lock(m_mutex);
    if (m_goingOn.empty() && m_beginning.empty() && fits(n)) {
        m_held += n;
        return true;
    }
    (goingOn ? m_goingOn : m_beginning).push_back({waiter, n});
    return false;
}

void ReplyMemory::force(std::size_t n) {
    std::lock_guard lock(m_mutex);
    m_held += n;
}

void ReplyMemory::give(std::size_t n, std::vector<Woken>& woken) {
    std::lock_guard lock(m_mutex);
    // The count is unsigned, so n must have been counted before; a surplus would wrap it round.
    m_held -= n;
    // With a limit of 100 and 90 held, giving 30 leaves 60: a going-on waiter for 50 stays, and a
    // beginning one for 10 may not pass it.
    for (std::deque<Woken>* queue : {&m_goingOn, &m_beginning}) {
        while (!queue->empty() && fits(queue->front().bytes)) {
            m_held += queue->front().bytes;
            woken.push_back(queue->front());
            queue->pop_front();
        }
        if (!queue->empty())
            return; // the next of this kind comes first
    }
}

bool ReplyMemory::full() const {
    std::lock_guard lock(m_mutex);
    return m_held >= m_limit;
}

bool ReplyMemory::waited() const {
    std::lock_guard lock(m_mutex);
    return !m_goingOn.empty() || !m_beginning.empty();
}

} // namespace kordata::server
