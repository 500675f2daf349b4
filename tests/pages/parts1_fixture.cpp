/*
 * Builds a disc with full parts lists, key components and two description tables, and starts a
 * shell on it for each test. The disc is built when SetUp first calls Disc, and later tests share
 * it. The environment variables are set before the shell is constructed so that it opens this
 * data. Derived fixtures must destroy whatever uses the shell before they call this TearDown.
 */
#include "parts1_fixture.h"

#include "engine/builder.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "support/qtapp.h"

#include <cstdio>
#include <cstdlib>

namespace parts1_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes flags(bool bulletins, bool pm) {
    // Bit 0 marks bulletins and bit 1 the PM mark: R1 with both gets 3, R10 with bulletins alone
    // gets 1.
    return Bytes{static_cast<std::uint8_t>((bulletins ? 1 : 0) | (pm ? 2 : 0))};
}

struct Part {
    const char* listKey;
    const char* reference;
    const char* number;
    const char* description;
    const char* board;
    const char* category;
    const char* semiconductor;
    bool bulletins;
    bool pm;
};

const Part PARTS[] = {
    {"SM00001AB", "R1", "1-111-001-11", "Capacitor 10uF", "000", "CAP", "", true, true},
    {"SM00001AB", "R10", "1-111-010-11", "Electrolytic CAP", "012", "CAP", "", true, false},
    {"SM00001AB", "R100", "1-111-100-11", "Resistor 1K", "12", "RES", "", false, false},
    {"SM00001AB", "CR1", "8-719-001-11", "Diode", "A01", "DIO", "", false, false},
    {"SM00001CD", "IC1", "8-759-001-11", "IC", "ICBOARDX", "IC", "CXA1", false, false},
    {"SM00002AB", "R1", "1-222-001-11", "Capacitor of another set", "", "CAP", "", false, false},
    {"SM0000XAB", "R1", "1-333-001-11", "Capacitor of a neighbour", "", "CAP", "", false, false},
};

void build(const std::string& dir) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    b.defineTable("101", 501, 256, 1);
    auto addPart = [&](const Part& p) {
        // Two empty fields stand between the list key and the reference, so R1 starts as
        // SM00001AB, blank, blank, R1, 1-111-001-11.
        std::string text = std::string(p.listKey) + "\t\t\t" + p.reference + "\t" + p.number +
                           "\t" + p.description + "\t" + p.board + "\t" + p.category + "\t" +
                           p.semiconductor;
        b.addRecord("101", flags(p.bulletins, p.pm), text);
    };
    for (const Part& p : PARTS)
        addPart(p);
    // References run from L1 to L40 but numbers from 1-200-000-11 to 1-200-039-11; addPart copies
    // the texts into a string before the two buffers go out of scope.
    for (int i = 0; i < FILLERS; ++i) {
        char reference[8];
        char number[16];
        std::snprintf(reference, sizeof reference, "L%d", 1 + i);
        std::snprintf(number, sizeof number, "1-200-%03d-11", i);
        addPart({"SM00001AB", reference, number, "Chip coil", "MAIN", "COI", "", false, false});
    }

    b.defineTable("11", 110, 129, 1);
    auto addKey = [&](const char* model, const char* number, const char* code,
                      const char* description, bool pm) {
        // Models are stored without the hyphen: the tests select KT-2112 and expect the records of
        // KT2112.
        b.addRecord("11", flags(false, pm),
                    std::string(model) + "\t" + number + "\t" + code + "\t" + description +
                        "\tMAIN\t\t\tIC\tCXA2");
    };
    addKey("KT2112", "8-759-100-11", "K01", "Tuner unit", true);
    // K99 has no record in table 10, which gives the tests a classification without a description;
    // RES does the same for the categories in table 13.
    addKey("KT2112", "8-759-101-11", "K99", "Power unit", false);
    addKey("KT2112S", "8-759-200-11", "K01", "Tuner of the S", false);
    addKey("KT2112B", "8-759-300-11", "K02", "Power of the B", false);

    b.defineTable("13", 112, 128, 0);
    b.addRecord("13", "CAP\tCapacitor");
    b.addRecord("13", "IC\tIntegrated circuit");
    b.addRecord("13", "DIO\tDiode");
    b.defineTable("10", 109, 255, 0);
    b.addRecord("10", "K01\tTuner");
    b.addRecord("10", "K02\tPower supply");

    std::string error;
    // ASSERT_TRUE needs a function that returns void, so the build is kept apart from the lambda
    // that returns the path.
    ASSERT_TRUE(b.write(dir, error)) << error;
}

} // namespace

const std::string& Disc() {
    static testing_support::TempDir root;
    static std::string disc = [] {
        std::string d = root.path() + "/disc1";
        build(d);
        return d;
    }();
    return disc;
}

void PartsTest::SetUp() {
    testing_support::qtApp();
    // The skip returns from this SetUp alone; a derived SetUp must check IsSkipped before it uses
    // m_shell, which is still null then.
    if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
        GTEST_SKIP() << "libkordata.so is not built";
    ASSERT_TRUE(m_dir.ok());
    ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_DISCS", Disc().c_str(), 1);
    plat::resetBeepCount();
    m_shell = std::make_unique<pages_test::FakeShell>(true);
}

void PartsTest::TearDown() {
    m_shell.reset();
    // Responders set by a derived fixture or a test capture objects that end with the test, so
    // they are removed here.
    fw::setMessageBoxResponder(nullptr);
    fw::setModalResponder(nullptr);
}

} // namespace parts1_test
