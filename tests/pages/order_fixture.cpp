/*
 * Builds a small parts disc on first use and prepares an isolated environment around it for each
 * order test. SetUp points the environment variables at the temporary directory and the disc, then
 * fills KORA.INI and installs responders that stand in for the user. The shell is created on first
 * request, so it must be asked for after SetUp has set those variables. TearDown drops the shell
 * and then the responders.
 */
#include "order_fixture.h"

#include "engine/builder.h"
#include "fw/msgbox.h"
#include "pages/parts/shopfile.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "plat/profile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace order_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void buildDisc(const std::string& dir) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    b.defineTable("12", 111, 256, 1);
    auto part = [&](bool replacement, const char* number, const char* listed,
                    const char* description, const char* stock, const char* price) {
        // The flag byte is 1 for a replacement and 0 for the part itself; a replacement is filed
        // under the number it replaces, so 1-234-567-12 occurs both under 1-234-567-11 and under
        // its own number.
        b.addRecord("12", Bytes{static_cast<std::uint8_t>(replacement ? 1 : 0)},
                    std::string(number) + "\t" + listed + "\t" + description + "\t" + stock + "\t" +
                        price + "\tFU\t\t");
    };
    part(false, "1-234-567-11", "1-234-567-11", "FUSE 2A", "S", "A01");
    part(true, "1-234-567-11", "1-234-567-12", "FUSE 2A T", "", "B02");
    part(true, "1-234-567-11", "1-234-567-13", "FUSE 2A TT", "L", "Z99");
    part(false, "1-234-567-12", "1-234-567-12", "FUSE 2A T", "", "B02");
    part(false, "1-234-567-13", "1-234-567-13", "FUSE 2A TT", "L", "Z99");
    part(false, "9-999-999-99", "9-999-999-99", "LAST PART", "S", "A01");
    part(true, "9-999-999-99", "9-999-999-99A", "LAST PART A", "S", "A01");
    std::string error;
    ASSERT_TRUE(b.write(dir, error)) << error;
}

} // namespace

const std::string& Disc() {
    static testing_support::TempDir root;
    // The initialiser runs once; root is declared first because the lambda uses its path.
    static std::string disc = [] {
        std::string dir = root.path() + "/disc1";
        buildDisc(dir);
        return dir;
    }();
    return disc;
}

bool EngineBuilt() {
    return plat::fileExists(plat::programDirectory() + "libkordata.so");
}

void OrderTest::SetUp() {
    testing_support::qtApp();
    // The skip leaves SetUp early, but TearDown still runs, so it has to cope with a null m_shell.
    if (!EngineBuilt())
        GTEST_SKIP() << "libkordata.so is not built";
    ASSERT_TRUE(m_dir.ok());
    ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("XDG_DATA_HOME", m_dir.file("data").c_str(), 1);
    ::setenv("KORDATA_DISCS", Disc().c_str(), 1);
    WriteIni("Settings", "USERNAME", "Anna Berg");
    WriteIni("Settings", "ACCOUNT", "ACC-4711");
    WriteIni("Settings", "TIPSPATH", m_dir.path() + "/");
    WriteIni("Price", "A01", "12.50 EUR");
    WriteIni("Price", "B02", "3.10 EUR");
    fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
        m_messages.push_back(r.text);
        return m_boxAnswer;
    });
    fw::setModalResponder([this](QDialog& dialog) -> std::optional<int> {
        // m_answer is read at each dialog, so a test may set or clear it after SetUp.
        if (m_answer)
            return m_answer(dialog);
        return int(fw::IDCANCEL);
    });
    plat::resetBeepCount();
    shopfile::SetLockWait(200);
}

void OrderTest::TearDown() {
    m_shell.reset();
    // Both responders capture this and must not outlive the fixture object.
    fw::setMessageBoxResponder(nullptr);
    fw::setModalResponder(nullptr);
    shopfile::SetLockWait(-1);
}

pages_test::FakeShell& OrderTest::Shell() {
    if (!m_shell)
        m_shell = std::make_unique<pages_test::FakeShell>(true);
    return *m_shell;
}

void OrderTest::WriteIni(const std::string& section, const std::string& key,
                         const std::string& value) {
    plat::ProfileFile ini(m_dir.file("KORA.INI"));
    ASSERT_TRUE(ini.writeString(section, key, value));
}

std::string OrderTest::ReadIni(const std::string& section, const std::string& key) {
    return plat::ProfileFile(m_dir.file("KORA.INI")).readString(section, key);
}

std::string OrderTest::ReadFile(const std::string& path) const {
    // A missing file reads as an empty string, which tests use to show that nothing was written;
    // binary mode keeps CR LF visible.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void OrderTest::WriteFile(const std::string& path, const std::string& content) const {
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace order_test
