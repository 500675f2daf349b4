// Fixtures of the annotation tests: a KORA.INI of their own (through TECORA_INI_DIR) whose
// tips directory is a fresh temporary one, a second SQLite connection that plays another
// workstation, the files' bytes for proving that nothing was changed, and a watch on the
// files opened and the lock waits.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "filewatch.h"
#include "notes/notetree.h"
#include "plat/beep.h"
#include "plat/profile.h"
#include "support/tempdir.h"

namespace notestest {

inline std::optional<std::string> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Another workstation's connection to the notes file.
class OtherWorkstation {
public:
    explicit OtherWorkstation(const std::string& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~OtherWorkstation() {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    OtherWorkstation(const OtherWorkstation&) = delete;
    OtherWorkstation& operator=(const OtherWorkstation&) = delete;

    bool exec(const std::string& sql) {
        char* error = nullptr;
        int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
        return rc == SQLITE_OK;
    }

private:
    sqlite3* m_db = nullptr;
};

// A workshop of its own for each test: KORA.INI with a user, the tips directory and BEEP.
class NotesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.ok());
        m_tips = m_dir.file("tips");
        ASSERT_TRUE(plat::makeDirectories(m_tips));
        ASSERT_TRUE(plat::makeDirectories(m_dir.file("ini")));
        setenv("TECORA_INI_DIR", m_dir.file("ini").c_str(), 1);
        setSetting("TIPSPATH", m_tips + "/");
        setSetting("USERNAME", "Jo Smith");
        notes::ResetKeys();
        notes::SetIndicatorHook([this](int image) { m_images.push_back(image); });
        plat::resetBeepCount();
        m_watch = &FileWatch::install();
    }
    void TearDown() override {
        notes::SetIndicatorHook(nullptr);
        notes::ResetKeys();
        unsetenv("TECORA_INI_DIR");
    }

    void setSetting(const std::string& key, const std::string& value) {
        plat::ProfileFile(plat::koraIniPath()).writeString("Settings", key, value);
    }
    std::string notesPath() const { return m_tips + "/KORANOTE.DAT"; }

    // Stores notes through a store of its own, as an earlier session would have.
    void seed(std::initializer_list<std::pair<std::string, std::string>> notes) {
        TNoteTree store(false, false);
        ASSERT_TRUE(store.IsOpen());
        for (const auto& [key, text] : notes)
            ASSERT_TRUE(store.Store(key, text)) << key;
    }
    std::optional<std::string> fetch(const std::string& key) {
        TNoteTree store(false, true);
        EXPECT_TRUE(store.IsOpen());
        return store.Fetch(key);
    }
    std::vector<std::string> allKeys() {
        std::vector<std::string> keys;
        TNoteTree store(false, true);
        store.ForEach([&keys](const TLinkRef& ref) { keys.emplace_back(ref.key); });
        return keys;
    }

    testing_support::TempDir m_dir;
    std::string m_tips;
    std::vector<int> m_images;
    FileWatch* m_watch = nullptr;
};

} // namespace notestest
