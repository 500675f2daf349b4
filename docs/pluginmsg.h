// The viewer plug-in's message format, shared by both sides of the boundary: the two commands,
// the 265-byte packed payload (page int32 little-endian, mode byte, name char[260] terminated)
// and the rules for the name, which holds the file and, after a ':', a destination. The link
// builds names with CommandName and packs them; the viewer parses the payload and splits the
// name. Plain functions, any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace docs {

constexpr std::uint32_t CMD_OPEN = 0x10000; // open a file at a page
constexpr std::uint32_t CMD_GOTO = 0x10001; // go to a page of the open document
constexpr std::size_t PAYLOAD_SIZE = 265;   // 4 + 1 + 260, no padding
constexpr std::size_t NAME_FIELD = 260;     // terminator inside
constexpr std::size_t MAX_NAME = NAME_FIELD - 1;

// Display modes of the mode byte.
constexpr char MODE_PAGE = 0;          // the page as it is
constexpr char MODE_FIT_PAGE = 'a';    // the whole page fitted
constexpr char MODE_FIT_WIDTH = 'e';   // the page fitted to the width
constexpr char MODE_DESTINATION = ':'; // a destination: location values or a named one

struct TPluginCommand {
    std::int32_t page = 0; // 0-based
    char mode = MODE_PAGE;
    std::string name; // up to the terminator
};

using TPayload = std::array<unsigned char, PAYLOAD_SIZE>;

// The payload bytes; a name longer than MAX_NAME is cut to it (CommandName never gives one).
TPayload PackPayload(std::int32_t page, char mode, std::string_view name);

// The command a payload carries; none unless it is exactly PAYLOAD_SIZE bytes with the name
// terminated inside its field.
std::optional<TPluginCommand> ParsePayload(const void* data, std::size_t size);

// The name the link sends: the file (none or empty for a go-to), then ':' and the destination
// when one is given, the destination cut so that the name stays within MAX_NAME characters (and
// left out when not one character of it fits). None when the file alone is longer than MAX_NAME:
// a cut file name would name another file.
std::optional<std::string> CommandName(const char* file, const char* destination);

struct TTarget {
    std::string file;
    std::string destination; // empty: none
};

// The file and destination of an open command's name. A destination follows the last ':' that
// is not part of the remote prefix ":1:<disc>:"; a local name that exists as a file as a whole
// keeps its colons (fileExists decides, so that tests need no files).
TTarget SplitOpenName(std::string_view name, bool (*fileExists)(const std::string&));

// The destination of a go-to command's name (":destination", or empty for none).
std::string SplitGotoName(std::string_view name);

// Whether name is a remote document name ":1:<disc>:<relative path>"; the disc and the path.
bool ParseRemoteName(std::string_view name, int& disc, std::string& relative);

} // namespace docs
