/*
 * Builds a small data set of charts, steps, answers and documents, and runs the guide tests on it.
 * The first call of Disc() writes the set into a temporary directory; later calls in the same
 * process return the same path. SetUp puts that path into the environment before it creates the
 * shell, so the two must stay in that order. Documents opened through the shell are noted as text
 * lines that a test can compare.
 */
#include "tsg_fixture.h"

#include "data/docref.h"
#include "engine/builder.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "support/qtapp.h"

#include <cstdlib>
#include <initializer_list>

namespace tsg_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The text of a record: its fields joined with tabs; a text in five languages takes five
// fields, of which only the first is given here.
std::string fields(std::initializer_list<std::string> parts) {
    // The flag, not text.empty(), decides on the tab, so an empty first part still counts as a
    // field: {"", "x"} gives "\tx".
    std::string text;
    bool first = true;
    for (const std::string& part : parts) {
        if (!first)
            text += '\t';
        text += part;
        first = false;
    }
    return text;
}

// Four tabs add the four empty languages, so the result already is five fields. Passed as the last
// of four parts to fields(), as in the "20" records, it makes a record of 3 + 5 = 8 fields.
std::string lang5(const std::string& text) {
    return text + "\t\t\t\t";
}

struct StepRow {
    const char* chart;
    const char* number;
    const char* description;
    const char* comment;
    bool final;
    bool waiting;
};

struct OptionRow {
    const char* chart;
    const char* step;
    const char* option;
    const char* text;
    const char* comment;
    // Written without the zero padding of the step column: "2" leads to the row "0002".
    const char* next;
    const char* document; // "name\tpage\tkind", or empty
};

// Rows ascend by chart and then by number, and the padding to four digits keeps text order equal
// to number order. Keep both when adding a step.
const StepRow STEPS[] = {
    {"AB1", "0001", "Is the fuse intact?", "Unplug the set first.", false, false},
    {"AB1", "0002", "Switch the set on.", "", false, true},
    {"AB1", "0009", "Replace the fuse.", "", true, false},
    {"AB1", "0012", "Measure pin 1.", "", false, false},
    {"AB1", "0020", "Check the oscillator.", "", false, false},
    {"AB1", "0030", "Replace the IC.", "", true, false},
    {"CD2", "0001", "Check the picture tube.", "", true, false},
    {"CD2B", "0001", "Check the picture tube.", "", true, false},
};

const OptionRow OPTIONS[] = {
    {"AB1", "0001", "001", "Yes", "Go on with the supply.", "2", "PG00001\t4\tM"},
    {"AB1", "0001", "002", "No", "", "9", ""},
    {"AB1", "0001", "003", "Not sure", "", "99", ""},
    {"AB1", "0002", "001", "Done", "", "12", ""},
    {"AB1", "0012", "001", "12 V", "", "20", "WAVE01\t1\tW"},
    {"AB1", "0012", "002", "0 V", "", "9", "JIG\t0\tO"},
    {"AB1", "0012", "003", "Other", "", "30", "SB00001\t2\tB"},
    {"AB1", "0012", "004", "Unstable", "", "9", "SB00002\t5\tT"},
};

void build(const std::string& dir) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    b.defineTable("20", 118, 512, 0);
    b.defineTable("21", 119, 1501, 1);
    b.defineTable("22", 120, 1000, 0);
    b.defineTable("23", 121, 64, 0);
    b.addRecord("20", fields({"AB100", "", "AB1", lang5("Power supply")}));
    b.addRecord("20", fields({"AB100S", "", "AB1", lang5("Power supply")}));
    b.addRecord("20", fields({"CD200", "", "CD2", lang5("No picture")}));
    b.addRecord("20", fields({"CD200", "B", "CD2B", lang5("No picture")}));
    for (const StepRow& s : STEPS) {
        // Bit 0 marks a final step and bit 1 a waiting one: "Replace the fuse." gets 1, "Switch
        // the set on." 2 and "Is the fuse intact?" 0. This one byte matches the last argument, 1,
        // of defineTable for "21"; the tables given 0 there take records without a head.
        Bytes head{static_cast<std::uint8_t>((s.final ? 1 : 0) | (s.waiting ? 2 : 0))};
        b.addRecord("21", head,
                    fields({s.chart, s.number, lang5(s.description), lang5(s.comment)}));
    }
    for (const OptionRow& o : OPTIONS) {
        b.addRecord("22",
                    fields({o.chart, o.step, o.option, lang5(o.text), lang5(o.comment), o.next}));
        // The document text holds two tabs itself, so a "23" record has six fields. Answers with
        // an empty text get no record, which leaves five records for the eight answers.
        if (o.document[0] != '\0')
            b.addRecord("23", fields({o.chart, o.step, o.option, o.document}));
    }
    std::string error;
    ASSERT_TRUE(b.write(dir, error)) << error;
}

} // namespace

bool RecordingShell::OpenDocument(const TDocRef& document, const char* title, const char* tocName,
                                  int page, const char* searchText) {
    const char* kind = dynamic_cast<const TDocRefSb*>(&document)      ? "SB"
                       : dynamic_cast<const TDocRefPages*>(&document) ? "PAGES"
                                                                      : "?";
    references.push_back(std::string(kind) + "|" + (title ? title : "") + "|" +
                         std::to_string(page));
    return FakeShell::OpenDocument(document, title, tocName, page, searchText);
}

// The directory object must come first, because the initialiser of the path below reads
// root.path().
const std::string& Disc() {
    static testing_support::TempDir root;
    static std::string disc = [] {
        std::string d = root.path() + "/disc1";
        build(d);
        return d;
    }();
    return disc;
}

// GTEST_SKIP and ASSERT_TRUE return from this function only. A derived SetUp therefore has to look
// at IsSkipped() before it touches m_shell, which is still null then.
void GuideTest::SetUp() {
    testing_support::qtApp();
    if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
        GTEST_SKIP() << "libkordata.so is not built";
    ASSERT_TRUE(m_dir.ok());
    ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_DISCS", Disc().c_str(), 1);
    plat::resetBeepCount();
    m_shell = std::make_unique<RecordingShell>();
}

// Runs after a skipped SetUp too, where resetting the null m_shell does nothing. The responders
// are cleared because a derived fixture may have installed one that captures the fixture itself,
// which is about to be destroyed.
void GuideTest::TearDown() {
    m_shell.reset();
    fw::setMessageBoxResponder(nullptr);
    fw::setModalResponder(nullptr);
}

} // namespace tsg_test
