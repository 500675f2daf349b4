// Assertions for programming errors. They show the expression text and the source module and
// stop the program, in release builds too; user input must never reach them.
#pragma once

namespace plat {

// Called with the failed expression, the source file and the line. Never returns.
using AssertionHandler = void (*)(const char* expression, const char* module, int line);

// The handler shows the failure (the application installs one that opens a message box);
// whatever it does, the program stops afterwards.
void setAssertionHandler(AssertionHandler handler);

[[noreturn]] void assertionFailed(const char* expression, const char* module, int line);

} // namespace plat

#define TECORA_ASSERT(expr)                                                                        \
    ((expr) ? static_cast<void>(0) : ::plat::assertionFailed(#expr, __FILE__, __LINE__))
