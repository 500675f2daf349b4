// The bound on the memory kordatad's replies hold at once: the parts of replies that wait for
// their clients to take them, across all connections. A large reply is made a piece at a
// time, and a piece is made only when its bytes fit the bound; a connection whose piece does
// not fit waits in turn until enough is given back, and the bytes are then taken for it. The
// next pieces of replies under way come before the first ones of replies not yet begun, each
// kind first come, first served. Memory already in use (a small reply the client has not
// taken yet) is counted whether or not it fits. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace kordata::server {

class ReplyMemory {
public:
    explicit ReplyMemory(std::size_t limit) : m_limit(limit) {}

    // A waiter whose bytes were taken for it.
    struct Woken {
        std::uint64_t waiter;
        std::size_t bytes;
    };

    // Takes n bytes when they fit (or nothing is held) and no one waits; false otherwise.
    bool tryTake(std::size_t n);
    // The same, but when they do not fit the waiter is queued for them (among the replies
    // under way when `goingOn`): it is among those give() wakes once they were taken for it.
    bool takeOrWait(std::size_t n, std::uint64_t waiter, bool goingOn);
    // Counts n bytes already in use.
    void force(std::size_t n);
    // Gives n bytes back, and appends to woken the waiters whose bytes were then taken.
    void give(std::size_t n, std::vector<Woken>& woken);
    // Whether as much is held as the bound allows.
    bool full() const;
    // Whether any waits.
    bool waited() const;

private:
    bool fits(std::size_t n) const { return m_held == 0 || m_held + n <= m_limit; }

    const std::size_t m_limit;
    mutable std::mutex m_mutex;
    std::size_t m_held = 0;
    std::deque<Woken> m_goingOn, m_beginning;
};

} // namespace kordata::server
