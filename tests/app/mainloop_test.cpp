// The command line and the restart loop, with runs that the test scripts.
#include "app/devlpapp.h"
#include "app/mainloop.h"
#include "fw/msgbox.h"
#include "support/qtapp.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

TEST(CommandLine, RecognisesItsTwoSwitchesInAnyCaseAndOrder) {
    struct Case {
        std::vector<std::string> args;
        bool splash;
        int mode;
    };
    // The last row shows that a switch must match as a whole: a longer word, a missing slash, a
    // dash, an inner space and an empty argument all leave the defaults, local data with a splash.
    const Case cases[] = {
        {{}, true, DATA_LOCAL},
        {{"/NOSPLASH"}, false, DATA_LOCAL},
        {{"/remote"}, true, DATA_REMOTE},
        {{"/Remote", "/nosplash"}, false, DATA_REMOTE},
        {{"/noSplash", "/REMOTE"}, false, DATA_REMOTE},
        {{"/REMOTEX", "NOSPLASH", "-nosplash", "/NO SPLASH", ""}, true, DATA_LOCAL},
    };
    for (const Case& c : cases) {
        TCommandLine line = ParseCommandLine(c.args);
        // Brackets keep the arguments apart in a failure message and make an empty one visible as
        // [].
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        EXPECT_EQ(line.splash, c.splash) << shown;
        EXPECT_EQ(line.dataMode, c.mode) << shown;
    }
}

namespace {

struct Run {
    int mode;
    bool splash;
};

// A scripted sequence of runs: each returns its outcome, or throws.
struct Script {
    // Entry i is the result of run i: its status, then the mode for a restart.
    std::vector<TRunOutcome> outcomes;
    // Filled before a run throws or returns, so a failed run is counted too.
    std::vector<Run> runs;
    // Indexes start at 0, so -1 means that no run throws.
    int throwAt = -1;
    TRunOutcome operator()(int mode, bool splash) {
        runs.push_back({mode, splash});
        int index = static_cast<int>(runs.size()) - 1;
        if (index == throwAt)
            throw std::runtime_error("lost");
        // at() throws if the loop makes more runs than were scripted, where plain indexing would
        // read past the end.
        return outcomes.at(static_cast<std::size_t>(index));
    }
};

} // namespace

TEST(RestartLoop, RunsAgainInTheRestartModeWithoutSplash) {
    Script script;
    // The first two outcomes ask for remote, then local; DATA_NONE ends the loop after the third
    // run. The command line's mode and splash apply to the first run alone.
    script.outcomes = {{0, DATA_REMOTE}, {0, DATA_LOCAL}, {0, DATA_NONE}};
    // The lambda refers to the local script, so its recorded runs can be read after the loop
    // returns.
    int status = RestartLoop(TCommandLine{true, DATA_LOCAL},
                             [&](int mode, bool splash) { return script(mode, splash); });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(script.runs.size(), 3u);
    EXPECT_EQ(script.runs[0].mode, DATA_LOCAL);
    EXPECT_TRUE(script.runs[0].splash);
    EXPECT_EQ(script.runs[1].mode, DATA_REMOTE);
    EXPECT_FALSE(script.runs[1].splash);
    EXPECT_EQ(script.runs[2].mode, DATA_LOCAL);
    EXPECT_FALSE(script.runs[2].splash);
}

TEST(RestartLoop, APositiveStatusEndsTheProgramWithIt) {
    Script script;
    // Status -3 restarts in local mode. Status 7 ends the loop even though its outcome also names
    // a mode.
    script.outcomes = {{-3, DATA_LOCAL}, {7, DATA_REMOTE}};
    int status = RestartLoop(TCommandLine{false, DATA_REMOTE},
                             [&](int mode, bool splash) { return script(mode, splash); });
    EXPECT_EQ(status, 7);
    ASSERT_EQ(script.runs.size(), 2u);
    EXPECT_EQ(script.runs[0].mode, DATA_REMOTE);
    EXPECT_FALSE(script.runs[0].splash);
    EXPECT_EQ(script.runs[1].mode, DATA_LOCAL); // a negative status still restarts
}

TEST(RestartLoop, ARunThatThrowsEndsTheProgramAfterTheTerminateBox) {
    testing_support::qtApp();
    std::vector<fw::MessageBoxRequest> boxes;
    // Answers the box with OK and keeps a copy of the request. It refers to the local boxes, so it
    // is removed once the loop returns.
    fw::setMessageBoxResponder([&](const fw::MessageBoxRequest& r) {
        boxes.push_back(r);
        return int(fw::IDOK);
    });
    Script script;
    script.outcomes = {{0, DATA_REMOTE}};
    // Run 0 returns the single outcome and asks for a restart; run 1 throws before it would look
    // up an outcome of its own.
    script.throwAt = 1;
    int status = RestartLoop(TCommandLine{true, DATA_LOCAL},
                             [&](int mode, bool splash) { return script(mode, splash); });
    fw::setMessageBoxResponder(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.runs.size(), 2u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Terminate application");
    EXPECT_EQ(boxes[0].caption, "Kora Tecora");
    // The mask keeps the icon bits of the box type and leaves the button bits out of the
    // comparison.
    EXPECT_EQ(boxes[0].type & 0xF0, unsigned(fw::MB_ICONERROR));

    // The first run throwing: no run returned a status.
    Script first;
    // No outcomes are needed, as run 0 throws before the lookup. The loop must still return 0.
    first.throwAt = 0;
    fw::setMessageBoxResponder([](const fw::MessageBoxRequest&) { return int(fw::IDOK); });
    EXPECT_EQ(RestartLoop(TCommandLine{}, [&](int m, bool s) { return first(m, s); }), 0);
    fw::setMessageBoxResponder(nullptr);
}
