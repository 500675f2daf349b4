/*
 * Builds two small discs of symptom codes and sets up and undoes the surroundings of each test.
 * The discs are written once, on the first request, and shared by later tests in the process; the
 * directory, KORA.INI and recorded messages belong to a single test. SetUp points the environment
 * at them, and the fake shell is made only when Shell() is first called, so a test can still
 * choose another disc before that.
 */
#include "tips_fixture.h"

#include "engine/builder.h"
#include "fw/msgbox.h"
#include "notes/notetree.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "support/qtapp.h"

#include <cstdlib>

namespace tips_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void build(const std::string& dir, bool withCodes) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    b.defineTable("17", 115, 513, 1);
    if (withCodes) {
        b.addRecord("17", Bytes{0x81}, "1\tPicture");
        b.addRecord("17", Bytes{0x02}, "110\tDark picture");
        b.addRecord("17", Bytes{0x02}, "120\tNo picture\t\tKein Bild");
        b.addRecord("17", Bytes{0x81}, "2\tSound");
        b.addRecord("17", Bytes{0x02}, "210\tNo sound");
    }
    std::string error;
    ASSERT_TRUE(b.write(dir, error)) << error;
}

const std::string& disc(bool withCodes) {
    // Declared ahead of the two paths because their initialisers use it. The first call writes
    // both discs, whichever one is asked for.
    static testing_support::TempDir root;
    static const std::string full = [] {
        std::string d = root.path() + "/disc1";
        build(d, true);
        return d;
    }();
    static const std::string empty = [] {
        std::string d = root.path() + "/disc2";
        build(d, false);
        return d;
    }();
    return withCodes ? full : empty;
}

} // namespace

const std::string& SymptomDisc() {
    return disc(true);
}
const std::string& EmptySymptomDisc() {
    return disc(false);
}

void TipsTest::SetUp() {
    testing_support::qtApp();
    ASSERT_TRUE(m_dir.ok());
    ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_DISCS", SymptomDisc().c_str(), 1);
    WriteIni("Settings", "TIPSPATH", m_dir.path());
    WriteIni("Settings", "USERNAME", "Anna Berg");
    TNoteTree::SetBusyTimeout(50);
    fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
        m_messages.push_back(r.text);
        m_captions.push_back(r.caption);
        return m_boxAnswer;
    });
    // A modal dialog without an answer is cancelled, so it cannot wait for a user who is not
    // there.
    fw::setModalResponder([this](QDialog& dialog) -> std::optional<int> {
        if (m_answer)
            return m_answer(dialog);
        return int(fw::IDCANCEL);
    });
    plat::resetBeepCount();
}

void TipsTest::TearDown() {
    m_shell.reset();
    // Both responders hold this fixture's pointer and must be gone before it is destroyed.
    fw::setMessageBoxResponder(nullptr);
    fw::setModalResponder(nullptr);
    // The timeout is static, so the short one would otherwise carry over into later tests.
    TNoteTree::SetBusyTimeout(TNoteTree::DEFAULT_BUSY_TIMEOUT);
}

pages_test::FakeShell& TipsTest::Shell() {
    if (!m_shell) {
        // ADD_FAILURE rather than an ASSERT, which cannot be used in a function that returns a
        // value.
        if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
            ADD_FAILURE() << "libkordata.so is not built";
        m_shell = std::make_unique<pages_test::FakeShell>(true);
    }
    return *m_shell;
}

void TipsTest::WriteIni(const std::string& section, const std::string& key,
                        const std::string& value) {
    plat::ProfileFile ini(m_dir.file("KORA.INI"));
    ASSERT_TRUE(ini.writeString(section, key, value));
}

} // namespace tips_test
