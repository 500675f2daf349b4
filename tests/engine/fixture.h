// Small discs for the engine's tests, made with the builder inside the test.
#pragma once

#include "engine/builder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine_test {

inline std::vector<std::uint8_t> bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Writes the builder's disc into directory; fails the test when it cannot.
inline void writeDisc(kordata::DiscBuilder& builder, const std::string& directory) {
    std::string error;
    ASSERT_TRUE(builder.write(directory, error)) << error;
}

} // namespace engine_test
