// The manual tests' data set, one disc built in the test with the data set builder, and the real
// engine opened on it with the table set bound.
//   table of contents "9" (level, page, mode, section, title):
//     SM0 and SM10 one entry each, around SM1:
//      0 1 001 -  FRP FRP           11 1 008 -  EXP EXP
//      1 1 002 -  SVC SVC           12-29 2 009-026 a EXP "View 01" ... "View 18"
//      2 2 002 a  SVC Safety        30 1 027 -  ELE ELE
//      3 2 003 a  SVC Tools         31 2 028 a  OPE Appendix
//      4 1 004 -  OPE OPE
//      5 2 004 a  OPE Controls
//      6 3 004 e  OPE Front panel
//      7 3 005 e  OPE Rear panel & jacks (then 200 characters)
//      8 2 006 a  OPE Remote
//      9 1 007 -  BLK BLK
//     10 2 007 a  BLK Overall
//   component locations "43" of SM1 (reference, kind, page): IC1 BLK 7, IC1 BLK 8, IC1 CCT 12;
//     IC10 MCB 20; IC2 MCB 15, IC2 XYZ 3; Q1 bLk 1, Q1 mcb 2, Q1 CCT 3; R5 XYZ 4; and of SM0
//     one record (SM2 has none). Location values: "10,20,30,40,842,595" for IC1 BLK 7, IC2
//     MCB 15 "1,2,3,4,5,6".
#pragma once

#include "data/database.h"
#include "data/dbapi.h"
#include "engine/builder.h"
#include "plat/paths.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace outline_test {

inline std::string tocRecord(const char* manual, int page, const char* mode, const char* section,
                             const std::string& title) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", page);
    return std::string(manual) + "\t" + text + "\t" + mode + "\t" + section + "\t" + title;
}

// The long title of entry 7 (whole: longer than a list's tool tip takes).
inline std::string longTitle() {
    return "Rear panel & jacks " + std::string(200, 'x');
}

inline void buildManualDisc(const std::string& dir) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);

    b.defineTable("9", 108, 256, 1);
    auto toc = [&b](int level, const char* manual, int page, const char* mode, const char* section,
                    const std::string& title) {
        const std::uint8_t head[] = {static_cast<std::uint8_t>(level)};
        b.addRecord("9", head, tocRecord(manual, page, mode, section, title));
    };
    toc(1, "SM0", 1, "", "FRP", "FRP");
    toc(1, "SM1", 1, "", "FRP", "FRP");
    toc(1, "SM1", 2, "", "SVC", "SVC");
    toc(2, "SM1", 2, "a", "SVC", "Safety");
    toc(2, "SM1", 3, "a", "SVC", "Tools");
    toc(1, "SM1", 4, "", "OPE", "OPE");
    toc(2, "SM1", 4, "a", "OPE", "Controls");
    toc(3, "SM1", 4, "e", "OPE", "Front panel");
    toc(3, "SM1", 5, "e", "OPE", longTitle());
    toc(2, "SM1", 6, "a", "OPE", "Remote");
    toc(1, "SM1", 7, "", "BLK", "BLK");
    toc(2, "SM1", 7, "a", "BLK", "Overall");
    toc(1, "SM1", 8, "", "EXP", "EXP");
    for (int view = 1; view <= 18; ++view) {
        char title[16];
        std::snprintf(title, sizeof title, "View %02d", view);
        toc(2, "SM1", 8 + view, "a", "EXP", title);
    }
    toc(1, "SM1", 27, "", "ELE", "ELE");
    toc(2, "SM1", 28, "a", "OPE", "Appendix");
    toc(1, "SM10", 1, "", "FRP", "FRP");

    b.defineTable("43", 131, 128, 0);
    for (const char* text : {
             "SM0\tIC1\tBLK\t1\t0\t0\t0\t0\t0\t0",
             "SM1\tIC1\tBLK\t7\t10\t20\t30\t40\t842\t595",
             "SM1\tIC1\tBLK\t8\t11\t21\t31\t41\t842\t595",
             "SM1\tIC1\tCCT\t12\t50\t60\t70\t80\t842\t595",
             "SM1\tIC10\tMCB\t20\t5\t5\t5\t5\t842\t595",
             "SM1\tIC2\tMCB\t15\t1\t2\t3\t4\t5\t6",
             "SM1\tIC2\tXYZ\t3\t1\t1\t1\t1\t1\t1",
             "SM1\tQ1\tbLk\t1\t1\t1\t1\t1\t1\t1",
             "SM1\tQ1\tmcb\t2\t2\t2\t2\t2\t2\t2",
             "SM1\tQ1\tCCT\t3\t3\t3\t3\t3\t3\t3",
             "SM1\tR5\tXYZ\t4\t4\t4\t4\t4\t4\t4",
         })
        b.addRecord("43", text);

    std::string error;
    ASSERT_TRUE(b.write(dir, error)) << error;
}

// The disc directory, built once per test program.
inline const std::string& manualDisc() {
    static testing_support::TempDir* root = new testing_support::TempDir;
    static const std::string dir = [] {
        std::string d = root->path() + "/disc1";
        buildManualDisc(d);
        return d;
    }();
    return dir;
}

// The engine opened on the manual disc, the tables bound to disc 1; skipped when the engine
// library is not built.
class ManualTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
            GTEST_SKIP() << "libkordata.so is not built yet";
        ::setenv("KORDATA_CONFIG", "", 1);
        ::setenv("KORDATA_DISCS", manualDisc().c_str(), 1);
        engine.Open("kordata.dll", 0, "", "", "", "KORA", "");
        ASSERT_TRUE(engine.IsLoaded());
        db.Bind(1, 0, 1);
    }

    // First: the application exists before any widget of a derived fixture.
    struct App {
        App() { testing_support::qtApp(); }
    } app;
    DatabaseApi engine;
    TDatabase db{&engine};
};

} // namespace outline_test
