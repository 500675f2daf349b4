// The dial-up service as the program calls it: enumerate phone-book entries, dial one
// asynchronously with a notifier, hang up. This platform has no such service; these calls
// stand on NetworkManager's command-line client (nmcli): the entries are the names of its
// connections, a dial brings one up, a hang-up takes it down. The structures keep the sizes
// the callers fill in (264-byte entry names, 1052-byte dial parameters).
#pragma once

#include <cstdint>
#include <string>

namespace ras {

constexpr std::uint32_t RAS_MaxEntryName = 256;
constexpr std::uint32_t ERROR_BUFFER_TOO_SMALL = 603;
constexpr std::uint32_t ERROR_INVALID_SIZE = 632;
constexpr std::uint32_t ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_SERVICE_UNAVAILABLE = 1058;
constexpr std::uint32_t ERROR_DIAL_FAILED = 720;
constexpr unsigned RASCS_Connected = 0x2000;
constexpr unsigned RASCS_Disconnected = 0x2001;
constexpr unsigned WM_RASDIALEVENT = 0xCCCD;

struct RASENTRYNAMEA {
    std::uint32_t dwSize;
    char szEntryName[RAS_MaxEntryName + 1];
};
static_assert(sizeof(RASENTRYNAMEA) == 264);

struct RASDIALPARAMSA {
    std::uint32_t dwSize;
    char szEntryName[RAS_MaxEntryName + 1];
    char szPhoneNumber[128 + 1];
    char szCallbackNumber[128 + 1];
    char szUserName[256 + 1];
    char szPassword[256 + 1];
    char szDomain[15 + 1];
};
static_assert(sizeof(RASDIALPARAMSA) == 1052);

struct RasConnection;
using HRASCONN = RasConnection*;

// Called on the service's own thread with each connection state it reaches.
using RasDialFunc1 = void (*)(HRASCONN connection, unsigned message, unsigned state,
                              std::uint32_t error, std::uint32_t extendedError);

using RasEnumEntriesFn = std::uint32_t (*)(const char* reserved, const char* phoneBook,
                                           RASENTRYNAMEA* entries, std::uint32_t* bufferSize,
                                           std::uint32_t* count);
using RasDialFn = std::uint32_t (*)(void* extensions, const char* phoneBook,
                                    const RASDIALPARAMSA* params, std::uint32_t notifierType,
                                    void* notifier, HRASCONN* connection);
using RasHangUpFn = std::uint32_t (*)(HRASCONN connection);

// The service's entry points, or null members when it is not installed (no nmcli).
struct Service {
    RasEnumEntriesFn RasEnumEntriesA = nullptr;
    RasDialFn RasDialA = nullptr;
    RasHangUpFn RasHangUpA = nullptr;
};

// Looks for the client ($TECORA_NMCLI, else nmcli on the PATH) and gives its entry points.
Service loadService();

// How long one dial may take before the service gives up (milliseconds).
void setDialTimeout(int milliseconds);
int dialTimeout();

} // namespace ras
