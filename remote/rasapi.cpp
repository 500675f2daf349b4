/*
 * Carries out the dial-up calls by running the nmcli client as a child process. loadService finds
 * the program, stores its path under the lock and hands out the three entry points, which read the
 * path back through client(). A dial returns at once and reports one end state from its own worker
 * thread. Its handle lives until hangUp has joined that worker and freed it, so each handle needs
 * exactly one hangUp, after a failed dial too.
 */
#include "remote/rasapi.h"

#include "plat/process.h"
#include "plat/util.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace ras {

struct RasConnection {
    std::string entry;
    // Set by the thread that hangs up while the worker's runProcess call holds its address, hence
    // atomic.
    std::atomic<bool> cancel{false};
    std::thread worker;
};

namespace {

std::atomic<int> g_dialTimeoutMs{90000};
std::mutex g_clientMutex;
std::string g_client; // full path of the client, set by loadService

std::string client() {
    std::lock_guard<std::mutex> lock(g_clientMutex);
    return g_client;
}

// nmcli's terse output escapes ':' and '\' with a backslash.
std::string unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The backslash is dropped and the next byte taken as it is: "a\:b" becomes "a:b". A lone
        // backslash at the end is kept.
        if (field[i] == '\\' && i + 1 < field.size())
            ++i;
        out.push_back(field[i]);
    }
    return out;
}

std::uint32_t enumEntries(const char*, const char*, RASENTRYNAMEA* entries, std::uint32_t* bufferSize,
                          std::uint32_t* count) {
    if (bufferSize == nullptr || count == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The size is checked in the first record only; the loop at the end fills it in for all
    // records returned.
    if (entries != nullptr && entries->dwSize != sizeof(RASENTRYNAMEA))
        return ERROR_INVALID_SIZE;
    plat::ProcessResult r =
        plat::runProcess({client(), "-t", "-f", "NAME", "connection", "show"}, 10000);
    if (!r.started || r.timedOut || r.exitCode != 0)
        return ERROR_SERVICE_UNAVAILABLE;
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < r.output.size()) {
        std::size_t nl = r.output.find('\n', pos);
        std::string_view line(r.output.data() + pos,
                              (nl == std::string::npos ? r.output.size() : nl) - pos);
        pos = nl == std::string::npos ? r.output.size() : nl + 1;
        std::string name = unescape(line);
        // A name too long for the field is left out, not cut, because a cut name would no longer
        // identify its connection when dialled.
        if (!name.empty() && name.size() <= RAS_MaxEntryName)
            names.push_back(std::move(name));
    }
    std::uint32_t needed = static_cast<std::uint32_t>(names.size() * sizeof(RASENTRYNAMEA));
    *count = static_cast<std::uint32_t>(names.size());
    // Three names need 3 * 264 = 792 bytes. The count is already stored here, and a null entries
    // pointer gets this answer even when there are no names.
    if (entries == nullptr || *bufferSize < needed) {
        *bufferSize = needed;
        return ERROR_BUFFER_TOO_SMALL;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        entries[i].dwSize = sizeof(RASENTRYNAMEA);
        plat::copyField(entries[i].szEntryName, names[i]);
    }
    *bufferSize = needed;
    return 0;
}

std::uint32_t dial(void*, const char*, const RASDIALPARAMSA* params, std::uint32_t notifierType,
                   void* notifier, HRASCONN* connection) {
    // Type 1 is the only one accepted, because notifier is cast to the RasDialFunc1 signature
    // below.
    if (params == nullptr || connection == nullptr || notifier == nullptr || notifierType != 1)
        return ERROR_INVALID_PARAMETER;
    if (params->dwSize != sizeof(RASDIALPARAMSA))
        return ERROR_INVALID_SIZE;
    std::string entry = std::string(plat::fieldText(params->szEntryName));
    if (entry.empty())
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    auto* handle = new RasConnection;
    // The entry and the caller's handle are set before the worker starts, since the notifier may
    // run before dial returns.
    handle->entry = entry;
    *connection = handle;
    auto callback = reinterpret_cast<RasDialFunc1>(notifier);
    int timeout = g_dialTimeoutMs.load();
    std::string program = client();
    handle->worker = std::thread([handle, callback, timeout, program] {
        // The client is given whole seconds: 90000 ms becomes 90, and 500 ms becomes 1, not 0.
        std::string waitSeconds = std::to_string(std::max(1, timeout / 1000));
        plat::ProcessResult r = plat::runProcess(
            {program, "--wait", waitSeconds, "connection", "up", "id", handle->entry}, timeout,
            1 << 16, &handle->cancel);
        if (r.started && !r.timedOut && r.exitCode == 0)
            callback(handle, WM_RASDIALEVENT, RASCS_Connected, 0, 0);
        else
            callback(handle, WM_RASDIALEVENT, RASCS_Disconnected, ERROR_DIAL_FAILED,
                     static_cast<std::uint32_t>(r.exitCode));
    });
    return 0;
}

std::uint32_t hangUp(HRASCONN connection) {
    if (connection == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The order matters: set the flag, wait until the worker no longer uses the handle, then
    // delete it. It must not be called from the notifier, which runs on that worker and would join
    // itself.
    connection->cancel = true;
    if (connection->worker.joinable())
        connection->worker.join();
    // Runs whatever the dial's outcome was, and its result is ignored: hangUp returns 0 even if
    // nothing was up.
    plat::runProcess({client(), "connection", "down", "id", connection->entry}, 20000);
    delete connection;
    return 0;
}

} // namespace

Service loadService() {
    std::string name = "nmcli";
    if (const char* env = std::getenv("TECORA_NMCLI"); env != nullptr && *env != '\0')
        name = env;
    std::optional<std::string> path = plat::findExecutable(name);
    if (!path)
        return {};
    {
        std::lock_guard<std::mutex> lock(g_clientMutex);
        g_client = *path;
    }
    return Service{enumEntries, dial, hangUp};
}

void setDialTimeout(int milliseconds) { g_dialTimeoutMs = milliseconds; }
int dialTimeout() { return g_dialTimeoutMs.load(); }

} // namespace ras
