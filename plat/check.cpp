/*
 * Prints a failed assertion to standard error, passes it to the installed handler and then aborts,
 * even when the handler returns.
 */
#include "plat/check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {
AssertionHandler g_handler = nullptr;

const char* baseName(const char* path) {
    // "/src/plat/check.cpp" gives "check.cpp"; a path without a slash is returned whole.
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
} // namespace

void setAssertionHandler(AssertionHandler handler) { g_handler = handler; }

void assertionFailed(const char* expression, const char* module, int line) {
    const char* name = baseName(module);
    std::fprintf(stderr, "Assertion failed: %s, module %s, line %d\n", expression, name, line);
    std::fflush(stderr);
    if (AssertionHandler handler = g_handler) {
        g_handler = nullptr; // a failure inside the handler must not loop
        handler(expression, name, line);
    }
    std::abort();
}

} // namespace plat
