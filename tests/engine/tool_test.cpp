// The query tool `kordata` run on the sample disc of fixture.h.
#include "engine/fixture.h"
#include "plat/paths.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Standard output and exit status of the tool with arguments.
std::pair<std::string, int> runTool(const std::string& arguments) {
    // The arguments reach a shell, so patterns with `*` or `$` have to be quoted by the caller, as
    // '*E12$' is below. Errors are discarded, which leaves the exit status as the only sign of a
    // failed command.
    std::string command = plat::programDirectory() + "kordata " + arguments + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n;
    // Reading goes on until fread returns 0, so the pipe is drained before it is closed. A null
    // pipe skips the loop and gives empty output with status -1.
    while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int status = pipe != nullptr ? ::pclose(pipe) : -1;
    // pclose returns a wait status, not the exit code, hence the macros; a tool ended by a signal
    // yields -1.
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(QueryTool, ShowsTablesAndRecordsOfTheDiscs) {
    testing_support::TempDir dir;
    engine_test::writeSampleDisc(dir.file("disc1"), 0);
    // The trailing space separates the disc option from whatever each case appends.
    std::string disc = "--disc " + dir.file("disc1") + " ";
    struct Case {
        std::string arguments;
        std::string output;
    } cases[] = {
        // Record numbers are those within the selection, as the engine numbers them.
        {"select 1 kv-12", "0\t810000000000000007\tKV-1200\tTV\tdescription\n"
                           "1\t810000000000000007\tkv-1250\tTV\tdescription\n"},
        {"search 40 '*E12$'", "0\t810000000000000007\tSLV-E12\tVC\tdescription\n"},
        {"--count exact 41 TV", "3\n"},
        {"--limit 1 dump 15", "0\t0000000005000000\tPIN-A\n"},
        {"dump 101 2", "2\t00\tLIST0-2\n"},
        {"position 1 KV-2", "4\n"},
        {"blob 15 0 130", "\x89PNG!"},
    };
    for (const Case& c : cases) {
        auto [out, status] = runTool(disc + c.arguments);
        EXPECT_EQ(status, 0) << c.arguments;
        EXPECT_EQ(out, c.output) << c.arguments;
    }
    auto [tables, status] = runTool(disc + "tables");
    EXPECT_EQ(status, 0);
    // Only the row of index 40 is looked for, so other rows may change freely, but its column
    // spacing must match exactly.
    EXPECT_NE(tables.find("40       index    100    137     9          6          6  disc 1, "
                          "selects 1"),
              std::string::npos)
        << tables;
    EXPECT_NE(runTool(disc + "select 999 A").second, 0);
    EXPECT_NE(runTool(disc + "frobnicate").second, 0);
}

} // namespace
