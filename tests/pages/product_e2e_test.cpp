// The product level end to end: bin/tecora under Xvfb (or on the offscreen platform where there
// is no Xvfb) on the sample catalogue, started by a new user. A script (TECORA_TEST_SCRIPT)
// answers the first setup, types a model, opens its information with F2, goes through the
// views, uses a linked system as the model, annotates it, and goes back to the search, taking
// pictures on the way; the test reads the reports, KORA.INI and the notes file afterwards.
// The pictures stay in <build>/product-shots for a person to look at.
#include "notes/notetree.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "support/programs.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

using testing_support::TempDir;

using testing_support::programPath;
using testing_support::readReport;
using testing_support::sampleDiscs;

std::string shotsDirectory() {
    const char* build = std::getenv("TECORA_TEST_BINARY_DIR");
    std::string dir = std::string(build != nullptr ? build : ".") + "/product-shots";
    QDir(QString::fromStdString(dir)).removeRecursively();
    QDir().mkpath(QString::fromStdString(dir));
    return dir;
}

TEST(ProductEndToEnd, ANewUserFindsAModelBrowsesItUsesALinkedModelAndAnnotatesIt) {
    testing_support::qtApp();
    if (!plat::fileExists(programPath("tecora-sample")) ||
        !plat::fileExists(programPath("tecora-scripted")) ||
        !plat::fileExists(programPath("libkordata.so")))
        GTEST_SKIP() << "the program, the engine or the sample generator is not built";
    ASSERT_FALSE(sampleDiscs().empty()) << "the sample catalogue could not be made";
    TempDir work;
    TempDir ini;
    TempDir data;
    const std::string tips = work.path() + "/tips";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tips)));
    const std::string shots = shotsDirectory();
    auto report = [&](const char* name) { return "report " + work.file(name) + "\n"; };
    std::string script = "setup 0 2075 Anna Berg\n"
                         "setup 0 2093 40-1177\n"
                         "setup 3 460 " +
                         tips +
                         "\n"
                         "shot search-start\n"
                         "type 2025 kt-14\n"
                         "shot search-typed\n"
                         "key F2\n"
                         "shot info-specifications\n" +
                         report("specs") +
                         "click 2033\n"
                         "row 2028 2\n"
                         "shot info-documents\n"
                         "click 2034\n"
                         "shot info-accessories\n"
                         "click 2036\n"
                         "shot info-photograph\n"
                         "click 2035\n"
                         "row 2031 0\n"
                         "shot info-systems\n"
                         "click 2029\n"
                         "shot info-used\n" +
                         report("used") +
                         "fill 7024 499 Tuner drift\n"
                         "fill 7024 2103 Check the tuner supply after warm-up.\n"
                         "press 7024 1\n"
                         "dialog-shot 7024 note-editor\n"
                         "press 470 464\n"
                         "command 5003\n"
                         "shot info-annotated\n" +
                         report("annotated") +
                         "size 640x480\n"
                         "shot info-small\n"
                         "key F12\n"
                         "shot search-small\n" +
                         report("back") + "type 2025 KT-2010\n" + report("other") +
                         "type 2025 kr-410\n" + report("again") + "quit\n";
    std::ofstream(work.file("script.txt")) << script;

    testing_support::TecoraRun run;
    run.script = work.file("script.txt");
    run.iniDir = ini.path();
    run.discs = sampleDiscs();
    run.dataHome = data.path();
    run.shots = shots;
    run.screen = "1024x768x24";
    testing_support::TecoraOutcome outcome = testing_support::runTecora(run);
    bool finished = outcome.finished;
    std::string errors = outcome.errors;
    ASSERT_TRUE(finished) << errors;
    EXPECT_EQ(outcome.exitCode, 0) << errors;
    EXPECT_EQ(errors.find("script:"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("message:"), std::string::npos) << errors;

    // F2 on the typed model: its information, nothing refused.
    auto specs = readReport(work.file("specs"));
    EXPECT_EQ(specs["title"], "Product Info");
    EXPECT_EQ(specs["level"], "2");
    EXPECT_EQ(specs["model"], "KT-1410");
    EXPECT_EQ(specs["annotation"], "0");
    EXPECT_EQ(specs["beeps"], "0");
    // The television's first system is a video recorder of the catalogue.
    auto used = readReport(work.file("used"));
    EXPECT_EQ(used["model"], "KR-410");
    EXPECT_EQ(used["title"], "Product Info");
    // The note lights the indicator at once, with one beep; and again whenever the model
    // becomes current, not for another.
    auto annotated = readReport(work.file("annotated"));
    EXPECT_EQ(annotated["annotation"], "1");
    EXPECT_EQ(annotated["beeps"], "1");
    auto back = readReport(work.file("back"));
    EXPECT_EQ(back["title"], "Product Search");
    EXPECT_EQ(back["level"], "1");
    EXPECT_EQ(back["model"], "KR-410");
    EXPECT_EQ(back["annotation"], "1");
    auto other = readReport(work.file("other"));
    EXPECT_EQ(other["model"], "KT-2010");
    EXPECT_EQ(other["annotation"], "0");
    auto again = readReport(work.file("again"));
    EXPECT_EQ(again["model"], "KR-410");
    EXPECT_EQ(again["annotation"], "1");

    plat::ProfileFile settings(ini.path() + "/KORA.INI");
    EXPECT_EQ(settings.readString("History", "HISTORY00"), "KT-1410");
    EXPECT_EQ(settings.readString("History", "HISTORY01"), "");
    TNoteTree store(tips + "/KORANOTE.DAT", false, true);
    std::optional<std::string> note = store.Fetch("KR-410#0");
    ASSERT_TRUE(note.has_value());
    TNoteRecord record = TNoteRecord::Split(*note);
    EXPECT_EQ(record.title, "Tuner drift");
    EXPECT_EQ(record.userName, "Anna Berg");
    EXPECT_EQ(record.kind, "8");

    // Every picture was taken, and the views really differ from one another.
    std::map<std::string, QImage> pictures;
    for (const char* name :
         {"search-start", "search-typed", "info-specifications", "info-documents",
          "info-accessories", "info-photograph", "info-systems", "info-used", "note-editor",
          "info-annotated", "info-small", "search-small"}) {
        QImage image(QString::fromStdString(shots + "/" + name + ".png"));
        EXPECT_FALSE(image.isNull()) << name;
        pictures[name] = image;
    }
    EXPECT_NE(pictures["info-specifications"], pictures["info-documents"]);
    EXPECT_NE(pictures["info-documents"], pictures["info-accessories"]);
    EXPECT_NE(pictures["info-accessories"], pictures["info-photograph"]);
    EXPECT_NE(pictures["search-start"], pictures["search-typed"]);
    EXPECT_LT(pictures["info-small"].width(), pictures["info-used"].width());
}

} // namespace
