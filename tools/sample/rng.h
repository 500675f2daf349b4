// A small deterministic random source for the sample catalogue: the same seed gives the
// same sequence on every machine and compiler (the standard distributions do not promise
// that). Not for anything that needs real randomness.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    // A generator of its own for a named part of the catalogue, so that adding draws in
    // one part does not shift the numbers of every other.
    Rng fork(std::uint64_t salt) const { return Rng(m_state ^ (salt * 0xD1B54A32D192ED03ull)); }

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (0 when n <= 0).
    int below(int n) {
        return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n));
    }
    // lo .. hi inclusive.
    int range(int lo, int hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }
    const char* pick(std::initializer_list<const char*> items) {
        return items.begin()[below(static_cast<int>(items.size()))];
    }

private:
    std::uint64_t m_state;
};

} // namespace sample
