// Multiply-then-divide of 32-bit integers through a 64-bit intermediate, rounded to the
// nearest integer (halves away from zero), as the dialog and layout arithmetic expects it.
// A zero divisor or a result outside the 32-bit range gives -1.
#pragma once

#include <cstdint>

namespace fw {

constexpr int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    std::int64_t divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    std::int64_t half = divisor / 2;
    std::int64_t result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    if (result > 2147483647 || result < -2147483647)
        return -1;
    return static_cast<int>(result);
}

} // namespace fw
