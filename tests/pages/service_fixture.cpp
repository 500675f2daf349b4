/*
 * Writes a small data set to disk and starts a fake shell on it for each test. The data set is
 * built on the first call of Disc and shared by the later tests, while settings go to a directory
 * of the test's own. SetUp points the environment variables at both before it creates the shell,
 * and cancels modal dialogs unless a test sets another responder. TearDown destroys the shell
 * before it takes the responder away.
 */
#include "service_fixture.h"

#include "engine/builder.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "support/qtapp.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace service_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void buildDisc(const std::string& dir) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    // 33 is the size of the head passed to addRecord below, and 301 is the column that addBlob
    // fills; these values must stay in step.
    b.defineTable("501", 300, 545, 33, {301});
    for (const char* index : {"32", "33", "401", "34", "35"})
        b.defineIndex(index, "501");
    b.defineTable("1", 100, 137, 9);
    b.defineIndex("42", "1");

    struct Bulletin {
        int disc;
        std::string reference, symptom, title, models, part, body;
        std::vector<std::string> modelKeys, words;
        bool showModels;
    };
    const std::vector<Bulletin> bulletins = {
        {1,
         "SB-001",
         "121",
         "Power supply fails",
         "KV-100",
         "P-100",
         "Check C12.  \t\r\nok \t",
         {"KV100"},
         {"POWER", "SUPPLY", "FAILS"},
         true},
        {1,
         "SB-002",
         "125",
         "Picture noise",
         "KV-100 KV-200",
         "P-100",
         "noise",
         {"KV100", "KV200"},
         {"PICTURE", "NOISE"},
         false},
        {0,
         "P-12 3/4",
         "300",
         "Supply voltage low",
         "KV-200",
         "P-200",
         "low",
         {"KV200"},
         {"SUPPLY", "VOLTAGE", "LOW"},
         false},
        {1,
         "1234",
         "121",
         "Power board repair",
         "KV-300",
         "",
         "board",
         {"KV300"},
         {"POWER", "BOARD", "REPAIR"},
         false},
    };
    for (const Bulletin& s : bulletins) {
        Bytes head(33, 0);
        head[0] = static_cast<std::uint8_t>(s.disc);
        head[2] = s.showModels ? 0b10 : 0;
        // One byte takes the length of the body, so a body must stay below 256 bytes; the longest
        // here has 19.
        head[3 + 4] = static_cast<std::uint8_t>(s.body.size());
        auto r = b.addRecord("501", head,
                             s.reference + "\t" + s.symptom + "\t20260101\t" + s.title +
                                 "\t\t\t\t\t" + s.models + "\t");
        b.addBlob(r, 301, Text(s.body));
        for (const auto& model : s.modelKeys)
            b.addIndexTerm("32", "$" + model + "$", r);
        std::string reference;
        // The index holds references without hyphens, blanks and slashes: "P-12 3/4" becomes
        // "$P1234$" and stays apart from "$1234$".
        for (char c : s.reference)
            if (c != '-' && c != ' ' && c != '/')
                reference += c;
        b.addIndexTerm("33", "$" + reference + "$", r);
        for (const auto& word : s.words)
            b.addIndexTerm("401", "$" + word + "$", r);
        b.addIndexTerm("34", "$" + s.symptom + "$", r);
        // Drops the second character, which turns P-100 into P100, so a part number added here
        // needs its hyphen in that place. A bulletin without a part gets no term.
        if (!s.part.empty())
            b.addIndexTerm("35", "$" + s.part.substr(0, 1) + s.part.substr(2) + "$", r);
    }

    for (const char* model : {"KV-100", "KV-200", "KV-300"})
        b.addRecord("1", Bytes(9, 0), std::string(model) + "\tTV");
    for (int i = 0; i < SB001_MODELS; ++i) {
        char model[16];
        std::snprintf(model, sizeof model, "M%03d", i);
        auto r = b.addRecord("1", Bytes(9, 0), std::string(model) + "\tTV");
        b.addIndexTerm("42", "$SB001$", r);
    }
    std::string error;
    // ASSERT_TRUE needs a function that returns void, so the building is kept out of the lambda in
    // Disc, which returns a path.
    ASSERT_TRUE(b.write(dir, error)) << error;
}

const std::string& Disc() {
    // Declared before the path because the lambda below builds inside this directory.
    static testing_support::TempDir root;
    static const std::string disc = [] {
        std::string dir = root.path() + "/service";
        buildDisc(dir);
        return dir;
    }();
    return disc;
}

} // namespace

void ServiceTest::SetUp() {
    testing_support::qtApp();
    if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
        GTEST_SKIP() << "libkordata.so is not built";
    ASSERT_TRUE(m_dir.ok());
    ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_DISCS", Disc().c_str(), 1);
    fw::setModalResponder([](QDialog&) -> std::optional<int> { return fw::IDCANCEL; });
    plat::resetBeepCount();
    m_shell = std::make_unique<pages_test::FakeShell>(true);
}

void ServiceTest::TearDown() {
    m_shell.reset();
    fw::setModalResponder(nullptr);
}

} // namespace service_test
