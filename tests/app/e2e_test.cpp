// The real program, end to end: bin/tecora started under Xvfb (or on the offscreen platform
// where there is no Xvfb) with a fresh settings directory and the sample catalogue. A script
// (TECORA_TEST_SCRIPT) answers the setup sheet and reports what the program shows; the test
// reads the report and KORA.INI after the program has ended.
#include "engine/server_process.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "support/programs.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;

using testing_support::programPath;
using testing_support::readReport;
using testing_support::sampleDiscs;
using Outcome = testing_support::TecoraOutcome;

// Runs the program with script, the settings in iniDir and the discs, and waits for its end.
Outcome runProgram(const std::string& script, const std::string& iniDir, const std::string& discs,
                   const std::string& dataHome, bool remote = false) {
    testing_support::TecoraRun run;
    run.script = script;
    run.iniDir = iniDir;
    run.discs = discs;
    run.dataHome = dataHome;
    run.timeoutMs = 60000;
    if (remote)
        run.arguments << "/Remote"; // the switch is recognised in any case
    return testing_support::runTecora(run);
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        if (!plat::fileExists(programPath("tecora-sample")))
            GTEST_SKIP() << "the sample catalogue generator is not built";
        if (!plat::fileExists(programPath("libkordata.so")))
            GTEST_SKIP() << "libkordata.so is not built";
    }
    void WriteScript(const std::string& text) { std::ofstream(m_dir.file("script.txt")) << text; }
    std::string Script() const { return m_dir.file("script.txt"); }

    TempDir m_dir;
    TempDir m_ini;
    TempDir m_data;
};

} // namespace

TEST_F(EndToEnd, AFirstStartGoesThroughSetupToTheProductSearchPage) {
    ASSERT_FALSE(sampleDiscs().empty()) << "the sample catalogue could not be made";
    std::string tips = m_dir.path() + "/tips";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tips)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_data.path() + "/tecora/reader")));
    WriteScript("setup 0 2075 Anna Berg\n"
                "setup 0 2093 40-1177\n"
                "setup 1 2076 Berg Elektro\n"
                "setup 3 460 " +
                tips +
                "\n"
                "setup 4 2171 ncacn_ip_tcp\n"
                "setup 4 2172 localhost\n"
                "setup 4 2173 1017\n"
                "report " +
                m_dir.file("report.txt") +
                "\n"
                "quit\n");
    Outcome out = runProgram(Script(), m_ini.path(), sampleDiscs(), m_data.path());
    ASSERT_TRUE(out.finished) << out.errors;
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(out.errors.find("message:"), std::string::npos) << out.errors;
    EXPECT_EQ(out.errors.find("script:"), std::string::npos) << out.errors;

    auto report = readReport(m_dir.file("report.txt"));
    EXPECT_EQ(report["title"], "Product Search");
    EXPECT_EQ(report["level"], "1");
    EXPECT_EQ(report["mode"], "1");

    plat::ProfileFile ini(m_ini.path() + "/KORA.INI");
    EXPECT_EQ(ini.readString("Settings", "USERNAME"), "Anna Berg");
    EXPECT_EQ(ini.readString("Settings", "ACCOUNT"), "40-1177");
    EXPECT_EQ(ini.readString("Settings", "COMPANY1"), "Berg Elektro");
    EXPECT_EQ(ini.readString("Settings", "TIPSPATH"), tips + "/");
    EXPECT_EQ(ini.readInt("Settings", "BEEP", -1), 1);
    EXPECT_EQ(ini.readString("Remote Access", "HOST"), "localhost");
    EXPECT_TRUE(ini.hasKey("Toolbar", "X"));
    EXPECT_TRUE(ini.hasKey("Toolbar", "Y"));
    EXPECT_GT(ini.readInt("Toolbar", "Y", -1), 0); // the bar sits at the bottom of the frame
    plat::ProfileFile plugin(m_data.path() + "/tecora/reader/PLUG_INS/QZLKOR32.INI");
    EXPECT_EQ(plugin.readString("Remote Access", "HOST"), "localhost");
    EXPECT_EQ(plugin.readString("Remote Access", "PORT"), "1017");
}

TEST_F(EndToEnd, WithoutADiscTheStartEndsWithTheCdRomBox) {
    plat::ProfileFile ini(m_ini.path() + "/KORA.INI");
    ASSERT_TRUE(ini.writeString("Settings", "USERNAME", "Anna Berg"));
    TempDir empty;
    WriteScript("report " + m_dir.file("report.txt") + "\nquit\n");
    Outcome out = runProgram(Script(), m_ini.path(), empty.path(), m_data.path());
    ASSERT_TRUE(out.finished) << out.errors;
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_NE(out.errors.find(
                  "message: Tecora CD-ROM: The CD-ROM could not be found or may be unreadable"),
              std::string::npos)
        << out.errors;
    EXPECT_FALSE(plat::fileExists(m_dir.file("report.txt"))); // no page was ever shown
}

TEST_F(EndToEnd, RemoteDataComeFromTheServer) {
    if (!plat::fileExists(engine_test::ServerProcess::binary()))
        GTEST_SKIP() << "kordatad is not built";
    ASSERT_FALSE(sampleDiscs().empty()) << "the sample catalogue could not be made";
    std::vector<std::string> args;
    std::string discs = sampleDiscs();
    for (std::size_t from = 0; from <= discs.size();) {
        std::size_t to = std::min(discs.find(':', from), discs.size());
        args.push_back("--disc");
        args.push_back(discs.substr(from, to - from));
        from = to + 1;
    }
    engine_test::ServerProcess server(args);
    ASSERT_GT(server.port(), 0);
    plat::ProfileFile ini(m_ini.path() + "/KORA.INI");
    ASSERT_TRUE(ini.writeString("Settings", "USERNAME", "Anna Berg"));
    ASSERT_TRUE(ini.writeString("Remote Access", "PROTOCOL", "ncacn_ip_tcp"));
    ASSERT_TRUE(ini.writeString("Remote Access", "HOST", "127.0.0.1"));
    ASSERT_TRUE(ini.writeString("Remote Access", "PORT", server.portText()));
    // The workstation has run on its discs before, which installed its document viewer.
    WriteScript("quit\n");
    ASSERT_TRUE(runProgram(Script(), m_ini.path(), sampleDiscs(), m_data.path()).finished);
    WriteScript("report " + m_dir.file("report.txt") + "\nquit\n");
    // No local discs: every record comes from the server.
    TempDir noLocalDiscs;
    Outcome out = runProgram(Script(), m_ini.path(), noLocalDiscs.path(), m_data.path(), true);
    ASSERT_TRUE(out.finished) << out.errors;
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(out.errors.find("message:"), std::string::npos) << out.errors;
    auto report = readReport(m_dir.file("report.txt"));
    EXPECT_EQ(report["title"], "Product Search");
    EXPECT_EQ(report["mode"], "2");

    // Switching from local data to the server restarts the program in remote mode.
    WriteScript("report " + m_dir.file("local.txt") + "\ncommand 6009\nreport " +
                m_dir.file("remote.txt") + "\nquit\n");
    out = runProgram(Script(), m_ini.path(), sampleDiscs(), m_data.path());
    ASSERT_TRUE(out.finished) << out.errors;
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(readReport(m_dir.file("local.txt"))["mode"], "1");
    auto remote = readReport(m_dir.file("remote.txt"));
    EXPECT_EQ(remote["mode"], "2");
    EXPECT_EQ(remote["title"], "Product Search");
    EXPECT_EQ(remote["level"], "1");

    // A server that is down ends the start with the engine's text; the next start is local.
    WriteScript("report " + m_dir.file("report.txt") + "\nquit\n");
    server.stop();
    out = runProgram(Script(), m_ini.path(), noLocalDiscs.path(), m_data.path(), true);
    ASSERT_TRUE(out.finished) << out.errors;
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_NE(out.errors.find("message: Tecora CD-ROM: Connection failure"), std::string::npos)
        << out.errors;
}

namespace {

// The bytes of a program beside the test.
std::string programBytes(const char* name) {
    std::ifstream in(programPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ShippingProgram, CarriesNoTestScript) {
    if (!plat::fileExists(programPath("tecora")) ||
        !plat::fileExists(programPath("tecora-scripted")))
        GTEST_SKIP() << "the programs are not built";
    // The script's variable is named only by the code that reads it, which the tests' own
    // program has and the shipping one has not.
    EXPECT_NE(programBytes("tecora-scripted").find("TECORA_TEST_SCRIPT"), std::string::npos);
    EXPECT_EQ(programBytes("tecora").find("TECORA_TEST_SCRIPT"), std::string::npos);
}

TEST_F(EndToEnd, ATechnicianReadsTheServiceManualFindsAComponentAndGoesBack) {
    ASSERT_FALSE(sampleDiscs().empty()) << "the sample catalogue could not be made";
    plat::ProfileFile ini(m_ini.path() + "/KORA.INI");
    ASSERT_TRUE(ini.writeString("Settings", "USERNAME", "Anna Berg"));
    ASSERT_TRUE(ini.writeString("Settings", "ACCOUNT", "40-1177"));
    auto report = [&](const char* name) { return "report " + m_dir.file(name) + "\n"; };
    WriteScript("type 2025 KT-1410\n"
                "key F7\n"
                "wait 300\n" +
                report("manual") +
                // Down to the disassembly chapter, open it, choose its first section.
                "key Down\nkey Down\nkey Down\nkey Down\nkey Right\nkey Down\nkey Return\n"
                "wait 300\n" +
                report("section") +
                // Into the document, two pages on, then a word found in the whole manual.
                "key Tab\nkey PgDown\nkey PgDown\nwait 300\n" + report("paged") +
                "key Ctrl+F\ntext circuit\nwait 600\n" + report("found") +
                "key Escape\n"
                "fill 7044 2178 Q801\n"
                "press 7044 1\n"
                "key F8\n"
                "wait 300\n" +
                report("component") + "command 6001\n" + report("back") +
                "command 4020\n"
                "wait 300\n" +
                report("connections") + "command 6001\n" + report("again") + "quit\n");
    Outcome out = runProgram(Script(), m_ini.path(), sampleDiscs(), m_data.path());
    ASSERT_TRUE(out.finished) << out.errors;
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(out.errors.find("message:"), std::string::npos) << out.errors;
    EXPECT_EQ(out.errors.find("script:"), std::string::npos) << out.errors;

    // F7: the manual of the model, a page above the product search, nothing refused.
    auto manual = readReport(m_dir.file("manual"));
    EXPECT_EQ(manual["title"], "S100001A1");
    EXPECT_EQ(manual["level"], "2");
    EXPECT_EQ(manual["model"], "KT-1410");
    for (const char* name : {"section", "component"}) {
        auto r = readReport(m_dir.file(name));
        EXPECT_EQ(r["title"], "S100001A1") << name;
        EXPECT_EQ(r["level"], "2") << name;
        EXPECT_EQ(r["beeps"], "0") << name;
    }
    // The section's page, two pages on with the keyboard, the word found, the component marked
    // on the page the view shows.
    auto section = readReport(m_dir.file("section"));
    auto paged = readReport(m_dir.file("paged"));
    auto found = readReport(m_dir.file("found"));
    auto component = readReport(m_dir.file("component"));
    EXPECT_GT(std::stoi(section["viewer.page"]), 1);
    EXPECT_EQ(std::stoi(paged["viewer.page"]), std::stoi(section["viewer.page"]) + 2);
    EXPECT_NE(found["viewer.find"].find(" of "), std::string::npos) << found["viewer.find"];
    // The search starts where the technician is: the first hit shown is not before that page.
    EXPECT_GE(std::stoi(found["viewer.page"]), std::stoi(paged["viewer.page"]));
    ASSERT_FALSE(component["viewer.marked"].empty());
    EXPECT_EQ(component["viewer.marked"], component["viewer.page"]);
    // Going back removes the viewer; a connection document opens in a viewer of its own.
    EXPECT_EQ(readReport(m_dir.file("back"))["title"], "Product Search");
    EXPECT_EQ(readReport(m_dir.file("back"))["level"], "1");
    auto connections = readReport(m_dir.file("connections"));
    EXPECT_EQ(connections["title"], "Connections");
    EXPECT_EQ(connections["level"], "2");
    auto again = readReport(m_dir.file("again"));
    EXPECT_EQ(again["level"], "1");
    EXPECT_EQ(again["beeps"], "0");
}

TEST_F(EndToEnd, ATechnicianOrdersPartsFromEveryPartsPageAndPrintsTheOrderForm) {
    ASSERT_FALSE(sampleDiscs().empty()) << "the sample catalogue could not be made";
    const std::string tips = m_dir.path() + "/tips";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tips)));
    const std::string form = m_dir.file("order.pdf");
    auto report = [&](const char* name) { return "report " + m_dir.file(name) + "\n"; };
    WriteScript("setup 0 2075 Anna Berg\n"
                "setup 0 2093 40-1177\n"
                "setup 1 2076 Berg Elektro\n"
                "setup 3 460 " +
                tips +
                "\n"
                "type 2025 KT-1410\n"
                // F3: a reference typed, its part ordered with a comment.
                "key F3\n"
                "type 2039 R80\n"
                "wait 1300\n" +
                report("criteria") +
                "fill 7022 2100 urgent\n"
                "press 7022 1\n"
                "command 3010\n"
                // F4: the second view picked, a reference clicked on its drawing, its part
                // ordered.
                "key F4\n"
                "wait 1500\n" +
                report("first-view") +
                "choose 2044 1\n"
                "wait 1500\n"
                "click-word 55\n" +
                report("exploded") +
                "command 3010\n"
                // F5: a description searched, the first part ordered.
                "key F5\n"
                "type 2119 power cord\n"
                "wait 1300\n" +
                report("master") +
                "command 3010\n"
                // The shopping list: the first line's quantity edited, the second erased.
                "command 4007\n" +
                report("shopping") +
                "row 2059 0\n"
                "fill 7022 2099 3\n"
                "command 3020\n"
                "yes Do you really want to erase this\n"
                "row 2059 1\n"
                "command 3021\n" +
                report("erased") +
                "type 2086 WS-2026-17\n"
                "print-to " +
                form +
                "\n"
                "command 24337\n"
                "quit\n");
    Outcome out = runProgram(Script(), m_ini.path(), sampleDiscs(), m_data.path());
    ASSERT_TRUE(out.finished) << out.errors;
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(out.errors.find("script:"), std::string::npos) << out.errors;

    // Each parts page found something and highlighted it; nothing beeped.
    auto criteria = readReport(m_dir.file("criteria"));
    EXPECT_EQ(criteria["title"], "Parts by Criteria");
    EXPECT_GT(std::stoi(criteria["list.2020.rows"]), 0);
    auto exploded = readReport(m_dir.file("exploded"));
    EXPECT_EQ(exploded["title"], "Parts by Exploded Views");
    EXPECT_FALSE(exploded["viewer.page"].empty());
    // The second view is another page; its references run 51, 52, 53 ... in list order.
    EXPECT_NE(exploded["viewer.page"], readReport(m_dir.file("first-view"))["viewer.page"]);
    EXPECT_EQ(exploded["list.2020.row"], "4");
    auto master = readReport(m_dir.file("master"));
    EXPECT_EQ(master["title"], "Spare Parts Master");
    EXPECT_GT(std::stoi(master["list.2020.rows"]), 0);
    auto shopping = readReport(m_dir.file("shopping"));
    EXPECT_EQ(shopping["title"], "Shopping List");
    EXPECT_EQ(shopping["list.2059.rows"], "3");
    EXPECT_EQ(readReport(m_dir.file("erased"))["list.2059.rows"], "2");
    EXPECT_EQ(readReport(m_dir.file("erased"))["beeps"], "0");

    // The file: two lines of six fields in CR LF, the edited quantity, the comment and the user.
    std::ifstream in(tips + "/SHOPPING.TXT", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u) << bytes;
    EXPECT_EQ(bytes.size(), lines[0].size() + lines[1].size() + 4)
        << "a line end that is not CR LF";
    int quantity3 = 0;
    for (const std::string& line : lines) {
        QStringList fields = QString::fromStdString(line).split('\t');
        ASSERT_EQ(fields.size(), 6) << line;
        EXPECT_EQ(fields[3], "urgent") << line;
        EXPECT_EQ(fields[5], "Anna Berg") << line;
        quantity3 += fields[1] == "3";
    }
    EXPECT_EQ(quantity3, 1);

    // The order form: printed into the PDF with the company, the reference, the user and both
    // lines; the list stays because erasing all was not confirmed.
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(QString::fromStdString(form)), QPdfDocument::Error::None) << out.errors;
    EXPECT_EQ(pdf.pageCount(), 1);
    QString text = pdf.getAllText(0).text();
    for (const char* expected :
         {"Parts Order", "Berg Elektro", "Ref. WS-2026-17", "Anna Berg", "40-1177", "urgent"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    EXPECT_NE(out.errors.find("Do you really want to erase all the items?"), std::string::npos);
}

namespace {

// On the service page: to the local tips, a tip for KT-1410 added, then found by a word.
const std::string LOCAL_TIP = "click 481\n"
                              "fill 479 2096 LT-0001\n"
                              "fill 479 2095 Picture rolls after warm-up\n"
                              "fill 479 2102 120\n"
                              "fill 479 2122 KT-1410\n"
                              "fill 479 2101 Resolder R801 on the CRT board.\n"
                              "press 479 1\n"
                              "click 483\n"
                              "type 2050 rolls\n"
                              "click 2104\n";

} // namespace

TEST_F(EndToEnd, ATechnicianSearchesServiceDataReadsABulletinAndRecordsALocalTip) {
    ASSERT_FALSE(sampleDiscs().empty()) << "the sample catalogue could not be made";
    const std::string tips = m_dir.path() + "/tips";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tips)));
    auto report = [&](const char* name) { return "report " + m_dir.file(name) + "\n"; };
    WriteScript("setup 0 2075 Anna Berg\n"
                "setup 0 2093 40-1177\n"
                "setup 3 460 " +
                tips +
                "\n"
                "type 2025 KT-1410\n"
                // F6: the model's bulletins with "capacitor" in their text.
                "key F6\n"
                "type 2023 KT-1410\n"
                "type 2050 capacitor\n"
                "click 2104\n" +
                report("found") +
                // The second bulletin as its document, then back and the first as a sheet.
                "row 2020 1\n"
                "command 3013\n"
                "wait 600\n" +
                report("document") +
                "command 6001\n"
                "press 7023 1\n"
                "row 2020 0\n"
                "command 3018\n" +
                // A local tip for the model, then found among the local tips by a word.
                LOCAL_TIP + report("local") + "quit\n");
    Outcome out = runProgram(Script(), m_ini.path(), sampleDiscs(), m_data.path());
    ASSERT_TRUE(out.finished) << out.errors;
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(out.errors.find("script: no"), std::string::npos) << out.errors;

    auto found = readReport(m_dir.file("found"));
    EXPECT_EQ(found["title"], "Service Data Search");
    ASSERT_GE(std::stoi(found["list.2020.rows"]), 2) << out.errors;
    // The bulletin's document in a viewer page of its own, titled by its reference.
    auto document = readReport(m_dir.file("document"));
    EXPECT_EQ(document["level"], "3");
    EXPECT_FALSE(document["viewer.pages"].empty()) << out.errors;
    auto local = readReport(m_dir.file("local"));
    EXPECT_EQ(local["title"], "Service Data Search");
    EXPECT_EQ(local["list.2020.rows"], "1");
    EXPECT_EQ(local["beeps"], "0");
    EXPECT_TRUE(plat::fileExists(tips + "/KORATIP.DAT"));
}

namespace {

// The whole program as a new technician meets it: the setup sheet; the model found; product
// info; a part ordered from each parts page; the shopping list printed as an order form;
// bulletins of the model and a local tip; a flow chart; the waveforms; the semiconductor guide;
// the service manual with a section of its outline and a component; a note on each of six
// kinds of items; then the annotation search, and Go To Topic from it to each of them. Reports
// go to dir/<name>, the order form to dir/order.pdf.
std::string JourneyScript(const std::string& dir, const std::string& tips) {
    auto report = [&dir](const char* name) { return "report " + dir + "/" + name + "\n"; };
    auto note = [](const char* title, const char* text) {
        return std::string("fill 7024 499 ") + title + "\nfill 7024 2103 " + text +
               "\ncommand 5003\n";
    };
    auto goTo = [&](const char* word, const char* name) {
        return "command 5002\ntype 495 " + std::string(word) + "\nclick 1\nwait 300\n" +
               report(name);
    };
    return "setup 0 2075 Anna Berg\n"
           "setup 0 2093 40-1177\n"
           "setup 1 2076 Berg Elektro\n"
           "setup 3 460 " +
           tips +
           "\n"
           // The note editor saves what it is given; the notes manager closes after it.
           "press 7024 1\n"
           "press 470 464\n"
           "type 2025 KT-1410\n" +
           note("Powerless set after storm", "Check the mains fuse and R801 first.") +
           report("search") + "command 4008\nwait 300\n" + report("info") +
           // Parts by criteria, exploded views and the parts master: a part ordered from each.
           "key F3\ntype 2039 R80\nwait 1300\n" + report("criteria") +
           "fill 7022 2100 urgent\npress 7022 1\ncommand 3010\n"
           "key F4\nwait 1500\nchoose 2044 1\nwait 1500\nclick-word 55\n" +
           report("exploded") + "fill 7022 2100\ncommand 3010\n" +
           "key F5\ntype 2119 power cord\nwait 1300\n" + report("master") + "command 3010\n" +
           note("Cord supplier changed", "New cords have the moulded plug.") +
           // The shopping list and its order form.
           "command 4007\ntype 2086 WS-2026-17\n" + report("shopping") + "print-to " + dir +
           "/order.pdf\ncommand 24337\n"
           // The model's bulletins with a word, one annotated; a local tip, found by a word.
           "command 4009\ntype 2050 capacitor\nclick 2104\nrow 2020 0\n" +
           report("service") + note("Capacitor batch", "Replace C812 with the 105 degree type.") +
           LOCAL_TIP + report("local") +
           // A flow chart of the model, annotated; the waveforms.
           "fill 7027 2122 0\npress 7027 1\ncommand 4012\nwait 300\n" + report("chart") +
           note("Chart step three unclear", "Measure at TP5, not TP3.") +
           "press 7037 2\ncommand 4013\n"
           // The semiconductor guide, positioned on a type, annotated.
           "command 4003\ntype 2055 KX2\nkey Return\nwait 300\n" +
           report("semiconductor") + note("Replacement runs hot", "Add the heat sink.") +
           // The service manual: a section of the outline, a component, a note on the manual.
           "key F7\nwait 300\n"
           "key Down\nkey Down\nkey Down\nkey Down\nkey Right\nkey Down\nkey Return\nwait 300\n"
           "fill 7044 2178 Q801\npress 7044 1\nkey F8\nwait 300\n" +
           report("manual") + note("Manual page errata", "Q801 is drawn mirrored.") +
           // Back to a page, the annotation search, Go To Topic to every note, and back.
           "command 6001\ncommand 5002\nwait 200\n" + report("notes") + goTo("storm", "to-model") +
           goTo("cord", "to-part") + goTo("capacitor", "to-bulletin") + goTo("chart", "to-chart") +
           goTo("hot", "to-semiconductor") + goTo("errata", "to-manual") +
           "command 6001\nwait 200\n" + report("back") + "quit\n";
}

} // namespace

class WholeJourney : public EndToEnd {
protected:
    // Runs the journey and checks every report and file it leaves.
    void Walk(bool remote) {
        ASSERT_FALSE(sampleDiscs().empty()) << "the sample catalogue could not be made";
        const std::string tips = m_dir.path() + "/tips";
        const std::string reports = m_dir.path() + "/reports";
        for (const std::string& d : {tips, reports})
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(d)));
        WriteScript(JourneyScript(reports, tips));
        TempDir noLocalDiscs;
        testing_support::TecoraRun run;
        run.script = Script();
        run.iniDir = m_ini.path();
        run.discs = remote ? noLocalDiscs.path() : sampleDiscs();
        run.dataHome = m_data.path();
        run.timeoutMs = 180000;
        if (remote)
            run.arguments << "/REMOTE";
        Outcome out = testing_support::runTecora(run);
        ASSERT_TRUE(out.finished) << out.errors;
        EXPECT_EQ(out.exitCode, 0) << out.errors;
        EXPECT_EQ(out.errors.find("script: no"), std::string::npos) << out.errors;
        EXPECT_EQ(out.errors.find("cannot be clicked"), std::string::npos) << out.errors;
        auto at = [&reports](const char* name) { return readReport(reports + "/" + name); };

        struct Step {
            const char* report;
            const char* title;
            const char* key; // the item the page made current
        };
        const Step steps[] = {
            {"search", "Product Search", "KT-1410"},
            {"info", "Product Info", "KT-1410"},
            {"criteria", "Parts by Criteria", nullptr},
            {"exploded", "Parts by Exploded Views", nullptr},
            {"master", "Spare Parts Master", nullptr},
            {"shopping", "Shopping List", nullptr},
            {"service", "Service Data Search", nullptr},
            {"local", "Service Data Search", nullptr},
            {"chart", "Troubleshooting Guide", nullptr},
            {"semiconductor", "Semiconductor Replacement Guide", nullptr},
            {"manual", "S100001A1", "S100001A1"},
            {"notes", "Annotation Search", nullptr},
        };
        std::map<std::string, std::string> keys;
        for (const Step& s : steps) {
            auto r = at(s.report);
            EXPECT_EQ(r["title"], s.title) << s.report << "\n" << out.errors;
            EXPECT_EQ(r["mode"], remote ? "2" : "1") << s.report;
            EXPECT_EQ(r["model"], "KT-1410") << s.report;
            if (s.key != nullptr) {
                EXPECT_EQ(r["key"], s.key) << s.report;
            }
            keys[s.report] = r["key"];
        }
        EXPECT_EQ(at("search")["annotation"], "1"); // the note just made on the model
        EXPECT_GT(std::stoi(at("criteria")["list.2020.rows"]), 0);
        EXPECT_EQ(at("exploded")["list.2020.row"], "4");
        EXPECT_EQ(at("shopping")["list.2059.rows"], "3");
        EXPECT_GT(std::stoi(at("service")["list.2020.rows"]), 0);
        EXPECT_EQ(at("local")["list.2020.rows"], "1");
        EXPECT_EQ(at("manual")["viewer.marked"], at("manual")["viewer.page"]);
        EXPECT_EQ(at("notes")["list.494.rows"], "6");
        EXPECT_EQ(at("notes")["level"], "10");

        // Go To Topic reaches each annotated item on its page, with the item current.
        struct Topic {
            const char* report;
            const char* title;
            std::string key;
        };
        const Topic topics[] = {
            {"to-model", "Product Search", "KT-1410"},
            {"to-part", "Spare Parts Master", keys["master"]},
            {"to-bulletin", "Service Data Search", keys["service"]},
            {"to-chart", "Troubleshooting Guide", keys["chart"]},
            {"to-semiconductor", "Semiconductor Replacement Guide", keys["semiconductor"]},
            {"to-manual", "S100001A1", "S100001A1"},
        };
        for (const Topic& t : topics) {
            auto r = at(t.report);
            EXPECT_EQ(r["title"], t.title) << t.report;
            EXPECT_FALSE(t.key.empty()) << t.report;
            EXPECT_EQ(r["key"], t.key) << t.report;
            EXPECT_EQ(r["annotation"], "1") << t.report;
        }
        EXPECT_EQ(at("to-bulletin")["list.2020.rows"], "1");
        auto back = at("back");
        EXPECT_EQ(back["title"], "Annotation Search");
        EXPECT_EQ(back["list.494.rows"], "1"); // the last word typed still filters

        // The files the technician's work left: the order form, the notes, the local tip.
        QPdfDocument pdf;
        ASSERT_EQ(pdf.load(QString::fromStdString(reports + "/order.pdf")),
                  QPdfDocument::Error::None);
        QString text = pdf.getAllText(0).text();
        for (const char* expected : {"Parts Order", "Berg Elektro", "Ref. WS-2026-17"})
            EXPECT_TRUE(text.contains(expected)) << expected;
        EXPECT_TRUE(plat::fileExists(tips + "/KORANOTE.DAT"));
        EXPECT_TRUE(plat::fileExists(tips + "/KORATIP.DAT"));
    }
};

TEST_F(WholeJourney, ANewTechnicianGoesThroughTheWholeProgramOnTheDiscs) {
    Walk(false);
}

TEST_F(WholeJourney, ANewTechnicianGoesThroughTheWholeProgramOnTheServer) {
    if (!plat::fileExists(engine_test::ServerProcess::binary()))
        GTEST_SKIP() << "kordatad is not built";
    ASSERT_FALSE(sampleDiscs().empty()) << "the sample catalogue could not be made";
    std::vector<std::string> args;
    for (const std::string& disc : testing_support::sampleDiscList()) {
        args.push_back("--disc");
        args.push_back(disc);
    }
    engine_test::ServerProcess server(args);
    ASSERT_GT(server.port(), 0);
    // The workstation was set up, and its viewer installed, by an earlier run on the discs;
    // now its settings name the server as well.
    WriteScript("quit\n");
    plat::ProfileFile ini(m_ini.path() + "/KORA.INI");
    for (auto [key, value] :
         {std::pair{"USERNAME", "Anna Berg"}, {"ACCOUNT", "40-1177"}, {"COMPANY1", "Berg Elektro"}})
        ASSERT_TRUE(ini.writeString("Settings", key, value));
    ASSERT_TRUE(ini.writeString("Settings", "TIPSPATH", m_dir.path() + "/tips"));
    ASSERT_TRUE(runProgram(Script(), m_ini.path(), sampleDiscs(), m_data.path()).finished);
    ASSERT_TRUE(ini.writeString("Remote Access", "PROTOCOL", "ncacn_ip_tcp"));
    ASSERT_TRUE(ini.writeString("Remote Access", "HOST", "127.0.0.1"));
    ASSERT_TRUE(ini.writeString("Remote Access", "PORT", server.portText()));
    Walk(true);
}
