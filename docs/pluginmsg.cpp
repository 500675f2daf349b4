/*
 * Turns a page, a mode and a name into the packed payload and back, and joins or splits the file
 * and destination held in the name. A sender runs CommandName and then PackPayload; a receiver
 * runs ParsePayload and then SplitOpenName or SplitGotoName. SplitOpenName and ParseRemoteName
 * both rely on remotePrefixLength, so they agree on where a remote path begins. No state is kept
 * between calls.
 */
#include "docs/pluginmsg.h"

#include <cstring>

namespace docs {
namespace {

constexpr std::string_view REMOTE_PREFIX = ":1:";

// The length of the prefix ":1:<disc>:" at the start of name, 0 when there is none.
std::size_t remotePrefixLength(std::string_view name) {
    if (name.substr(0, REMOTE_PREFIX.size()) != REMOTE_PREFIX)
        return 0;
    std::size_t i = REMOTE_PREFIX.size();
    std::size_t digits = 0;
    // At most three digits are taken, so a fourth stands where the ':' must be and the name counts
    // as local. For ":1:12:a" the result is 6, the index of the 'a'.
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 3) {
        ++i;
        ++digits;
    }
    if (digits == 0 || i >= name.size() || name[i] != ':')
        return 0;
    return i + 1;
}

} // namespace

TPayload PackPayload(std::int32_t page, char mode, std::string_view name) {
    TPayload bytes{};
    const auto value = static_cast<std::uint32_t>(page);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    bytes[4] = static_cast<unsigned char>(mode);
    // The array starts zeroed and at most 259 bytes go into the 260-byte field, so its last byte
    // stays a terminator, which ParsePayload requires.
    const std::size_t n = std::min(name.size(), MAX_NAME);
    std::memcpy(bytes.data() + 5, name.data(), n);
    return bytes;
}

std::optional<TPluginCommand> ParsePayload(const void* data, std::size_t size) {
    if (data == nullptr || size != PAYLOAD_SIZE)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const unsigned char* name = bytes + 5;
    const void* end = std::memchr(name, '\0', NAME_FIELD);
    if (end == nullptr)
        return std::nullopt;
    TPluginCommand command;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    command.page = static_cast<std::int32_t>(value);
    command.mode = static_cast<char>(bytes[4]);
    command.name.assign(reinterpret_cast<const char*>(name),
                        static_cast<const unsigned char*>(end) - name);
    return command;
}

std::optional<std::string> CommandName(const char* file, const char* destination) {
    std::string name = file != nullptr ? file : "";
    if (name.size() > MAX_NAME)
        return std::nullopt;
    // A file of 257 characters still takes ':' and one character of destination; at 258 the colon
    // alone would fill the name, so the destination is left out.
    if (destination != nullptr && destination[0] != '\0' && name.size() + 1 < MAX_NAME) {
        name += ':';
        name.append(destination, std::min(std::strlen(destination), MAX_NAME - name.size()));
    }
    return name;
}

TTarget SplitOpenName(std::string_view name, bool (*fileExists)(const std::string&)) {
    TTarget target;
    const std::size_t prefix = remotePrefixLength(name);
    if (prefix == 0 && fileExists != nullptr && fileExists(std::string(name))) {
        target.file = name;
        return target;
    }
    const std::size_t colon = name.rfind(':');
    // In ":1:5:a.pdf" the last colon is at 4, inside the prefix of length 5, so the whole name is
    // the file.
    if (colon == std::string_view::npos || colon < prefix || colon == 0) {
        target.file = name;
        return target;
    }
    target.file = name.substr(0, colon);
    target.destination = name.substr(colon + 1);
    return target;
}

std::string SplitGotoName(std::string_view name) {
    if (name.empty() || name.front() != ':')
        return {};
    return std::string(name.substr(1));
}

bool ParseRemoteName(std::string_view name, int& disc, std::string& relative) {
    const std::size_t prefix = remotePrefixLength(name);
    if (prefix == 0 || prefix == name.size())
        return false;
    disc = 0;
    // Reads the digits between the fixed prefix and its closing ':'. disc is overwritten even when
    // the range check then fails; relative changes only on success.
    for (std::size_t i = REMOTE_PREFIX.size(); i + 1 < prefix; ++i)
        disc = disc * 10 + (name[i] - '0');
    if (disc < 1 || disc > 16)
        return false;
    relative = name.substr(prefix);
    return true;
}

} // namespace docs
