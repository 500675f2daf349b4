// Private profile (INI) files with the semantics Windows gives them: sections and keys are
// matched without regard to case, values are trimmed and lose one pair of enclosing quotes,
// a missing or unreadable file reads as the defaults. Each call reads the file afresh, so
// several programs may share one file. Lines end in LF, CR LF or CR. Text is CP-1252 bytes
// throughout; a file that starts with a UTF-16 byte-order mark (LE or BE) is read as the same
// text in CP-1252, characters outside it as '?'.
//
// Only a regular file of at most MAX_PROFILE_BYTES is read; anything else (a FIFO, a device,
// a larger file) is unreadable. A write changes only the line of its key and keeps the rest of
// the file (order, comments, line endings, encoding). It holds an exclusive lock on the file
// "<name>.lock" beside the file from reading it to replacing it, so that writers in several
// processes never lose each other's keys; when another writer keeps that lock for more than
// two seconds, the write fails. The new text goes to a temporary file beside the file, is
// flushed to disk and renamed over it; a symbolic link is written through to its target. When
// a write fails, the old file is left as it was, and an unreadable file is never replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// A settings file larger than this is refused as unreadable (and a write never makes one).
constexpr std::size_t MAX_PROFILE_BYTES = 1 << 20;

class ProfileFile {
public:
    explicit ProfileFile(std::string path) : m_path(std::move(path)) {}

    const std::string& path() const { return m_path; }

    // The value of [section] key, at most maxLength characters; the default when absent.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}, std::size_t maxLength = 255) const;

    // Leading sign and decimal digits of the value, after blanks; the default when the key is
    // absent or its value does not start with a number. Values beyond 32 bits are clamped.
    int readInt(std::string_view section, std::string_view key, int defaultValue) const;

    // Whether the key is present (with any value, even empty).
    bool hasKey(std::string_view section, std::string_view key) const;

    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInt(std::string_view section, std::string_view key, int value);
    bool removeKey(std::string_view section, std::string_view key);

private:
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    bool update(std::string_view section, std::string_view key,
                const std::optional<std::string_view>& value);

    std::string m_path;
};

// One section of a profile file, as the framework's profile class offers it.
class ProfileSection {
public:
    ProfileSection(std::string section, std::string path)
        : m_section(std::move(section)), m_file(std::move(path)) {}

    std::string readString(std::string_view key, std::string_view defaultValue = {},
                           std::size_t maxLength = 255) const {
        return m_file.readString(m_section, key, defaultValue, maxLength);
    }
    int readInt(std::string_view key, int defaultValue) const {
        return m_file.readInt(m_section, key, defaultValue);
    }
    bool writeString(std::string_view key, std::string_view value) {
        return m_file.writeString(m_section, key, value);
    }
    bool writeInt(std::string_view key, int value) {
        return m_file.writeInt(m_section, key, value);
    }

private:
    std::string m_section;
    ProfileFile m_file;
};

// Parses the leading integer of a profile value: blanks, an optional sign, decimal digits.
std::optional<int> parseProfileInt(std::string_view text);

// Replaces the file at path with content: a temporary file beside it, flushed to disk, then
// renamed over it. On failure the old file is untouched and false is returned.
bool writeFileAtomically(const std::string& path, std::string_view content);

// Creates a directory and its missing parents; true when it exists afterwards.
bool makeDirectories(const std::string& path);

// Reads a whole file; none when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// The directory that holds KORA.INI: $TECORA_INI_DIR, else $XDG_CONFIG_HOME/tecora, else
// ~/.config/tecora. It ends with '/'. The directory is created when a file is written to it.
std::string settingsDirectory();

// The full name of KORA.INI.
std::string koraIniPath();

} // namespace plat
