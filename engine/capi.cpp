// The exported C interface of libkordata.so (kordata.h): a table of application handles,
// each a Session over its transport (the local core, or kordatad for remote mode). No
// exception leaves a C function.
#include "engine/kordata.h"

#include "engine/client/remotetransport.h"
#include "engine/localtransport.h"
#include "engine/session.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace {

using kordata::Session;

// SA_OpenApplication checks this under the table's lock once the session has started, so an open
// past the limit costs a full start before SA_ERR_LIMIT comes back.
constexpr int MAX_HANDLES = 256;

// Read once per open: a change picks the transport of later opens, while open handles keep the one
// they began with.
std::atomic<int> g_remote{0};

// The mutex guards both the map and next. Sessions are held by shared_ptr so that a call under way
// keeps its session alive after the handle has left the table.
struct Handles {
    std::mutex mutex;
    std::map<int, std::shared_ptr<Session>> sessions;
    int next = 1;
};

Handles& handles() {
    // Destroyed when the library is unloaded (the program closes its handles first), so that a
    // program that loads the library once per run, as the local/remote restart does, keeps no
    // table of every earlier load.
    static Handles h;
    return h;
}

// The lock covers the lookup alone. The caller gets its own reference and runs without the lock,
// so a slow call on one handle does not hold up the others. The lock therefore does not put two
// calls on the same handle in sequence.
std::shared_ptr<Session> session(int h) {
    Handles& all = handles();
    std::lock_guard lock(all.mutex);
    auto it = all.sessions.find(h);
    return it == all.sessions.end() ? nullptr : it->second;
}

// Runs body on the handle's session; failures of the engine itself become results.
template <typename Body> int withSession(int h, Body&& body) {
    // The session lookup is inside the try as well, since locking a mutex can throw. Exhausted
    // memory is told apart as SA_ERR_LIMIT, and whatever else is thrown becomes SA_ERR_NODATA.
    try {
        std::shared_ptr<Session> s = session(h);
        if (!s)
            return SA_ERR_HANDLE;
        return body(*s);
    } catch (const std::bad_alloc&) {
        return SA_ERR_LIMIT;
    } catch (...) {
        return SA_ERR_NODATA;
    }
}

// The twin of withSession for the calls that return a step number as int16_t: each error code goes
// through failedStep first, instead of being returned as it is.
template <typename Body> int16_t withSessionStep(int h, Body&& body) {
    try {
        std::shared_ptr<Session> s = session(h);
        if (!s)
            return kordata::failedStep(SA_ERR_HANDLE);
        return body(*s);
    } catch (const std::bad_alloc&) {
        return kordata::failedStep(SA_ERR_LIMIT);
    } catch (...) {
        return kordata::failedStep(SA_ERR_NODATA);
    }
}

} // namespace

extern "C" {

KORDATA_API int SetRemote(int remote) {
    g_remote.store(remote != 0 ? 1 : 0);
    return 0;
}

KORDATA_API int SA_OpenApplication(int* h, const char* protocol, const char* host, const char* port,
                                   const char* appName, const char* extra) {
    (void)extra;
    // The handle is zeroed before anything can fail, so every later error leaves the caller with
    // 0, a number the table does not give out.
    if (h == nullptr)
        return SA_ERR_ARGUMENT;
    *h = 0;
    try {
        std::unique_ptr<kordata::Transport> transport;
        if (g_remote.load() != 0) {
            kordata::RemoteAddress address;
            int rc = kordata::parseRemoteAddress(protocol, host, port, address);
            if (rc < 0)
                return rc;
            transport = std::make_unique<kordata::RemoteTransport>(
                std::move(address), kordata::RemoteOptions::fromEnvironment());
        } else {
            // At most 31 characters are looked at, so a longer name is cut and an array of 31
            // characters needs no terminator. A null or empty name falls back to KORA.
            std::string name =
                appName != nullptr ? std::string(appName, ::strnlen(appName, 31)) : "";
            if (name.empty())
                name = "KORA";
            transport = std::make_unique<kordata::LocalTransport>(name);
        }
        // The session starts before the table is locked, so a slow or unreachable server delays
        // this open alone.
        auto s = std::make_shared<Session>(std::move(transport));
        // Remote: the catalogue request is the first contact; an unreachable server fails it.
        int rc = s->start();
        if (rc < 0)
            return rc;
        Handles& all = handles();
        std::lock_guard lock(all.mutex);
        // On this return the lock, declared after s, is released first, and the refused session is
        // destroyed outside it.
        if (all.sessions.size() >= MAX_HANDLES)
            return SA_ERR_LIMIT;
        // Numbers count upwards past those in use, so a closed handle's number does not come back
        // at once: after opening 1 and 2 and closing 1, the next open gets 3.
        while (all.sessions.count(all.next) != 0 || all.next <= 0)
            all.next = all.next <= 0 ? 1 : all.next + 1;
        int id = all.next++;
        // The caller's handle is set after the insertion, so an insertion that throws still leaves
        // it 0.
        all.sessions.emplace(id, std::move(s));
        *h = id;
        return 0;
    } catch (const std::bad_alloc&) {
        return SA_ERR_LIMIT;
    } catch (...) {
        return SA_ERR_NODATA;
    }
}

// A successful close zeroes the caller's variable, so closing through it again gives
// SA_ERR_HANDLE. A failed close leaves the variable as it was.
KORDATA_API int SA_CloseApplication(int* h) {
    if (h == nullptr)
        return SA_ERR_ARGUMENT;
    std::shared_ptr<Session> closing;
    {
        Handles& all = handles();
        std::lock_guard lock(all.mutex);
        auto it = all.sessions.find(*h);
        if (it == all.sessions.end())
            return SA_ERR_HANDLE;
        // Moving the reference out keeps erase from running the session's destructor under the
        // lock. If another thread is inside a call, the session lives until that call drops its
        // own reference.
        closing = std::move(it->second);
        all.sessions.erase(it);
    }
    *h = 0;
    closing.reset(); // outside the lock: other handles go on meanwhile
    return 0;
}

KORDATA_API int16_t SA_NewStep(int h, int reserved, const char* name) {
    (void)reserved;
    // Here as in the calls below, the handle alone is checked; the other arguments, null pointers
    // included, reach the Session as they came. Capturing by reference is fine because the body
    // runs before the wrapper returns.
    return withSessionStep(h, [&](Session& s) { return s.newStep(name); });
}

KORDATA_API int SA_DeleteStep(int h, int16_t step) {
    return withSession(h, [&](Session& s) { return s.deleteStep(step); });
}

KORDATA_API int SA_ClearStep(int h, int16_t step) {
    return withSession(h, [&](Session& s) { return s.clearStep(step); });
}

KORDATA_API int SA_SelectItems(int h, int16_t step, const char* from, const char* to) {
    return withSession(h, [&](Session& s) { return s.selectItems(step, from, to); });
}

KORDATA_API int SA_SetStepInfo(int h, int16_t step, const char* info) {
    return withSession(h, [&](Session& s) { return s.setStepInfo(step, info); });
}

KORDATA_API int SA_GetStepCount(int h, int16_t step) {
    return withSession(h, [&](Session& s) { return s.stepCount(step); });
}

KORDATA_API int SA_GetStepRange(int h, int16_t step) {
    return withSession(h, [&](Session& s) { return s.stepRange(step); });
}

KORDATA_API int16_t SA_ExecuteAnd(int h, int reserved, const int16_t* steps, int32_t* result,
                                  int n) {
    (void)reserved;
    // The return value is a step, as for SA_NewStep, hence the step wrapper and its failedStep
    // results.
    return withSessionStep(h, [&](Session& s) { return s.executeAnd(steps, result, n); });
}

KORDATA_API int SA_SetStepFilter(int h, int16_t step, int16_t filterStep, int flags) {
    return withSession(h, [&](Session& s) { return s.setStepFilter(step, filterStep, flags); });
}

KORDATA_API int SA_SetStepItemPosition(int h, int16_t step, const char* key) {
    return withSession(h, [&](Session& s) { return s.setStepItemPosition(step, key); });
}

KORDATA_API int SA_GetField(int h, int16_t step, int recNo, const SA_FIELD* field, int n,
                            void* buffer, int length) {
    return withSession(
        h, [&](Session& s) { return s.getField(step, recNo, field, n, buffer, length); });
}

KORDATA_API int SA_GetFieldEx(int h, int16_t step, const SA_FIELD* descs, int n, void* buffer,
                              int total) {
    return withSession(h, [&](Session& s) { return s.getFieldEx(step, descs, n, buffer, total); });
}

KORDATA_API int SA_NotifyAPICDConfigChange(int h) {
    return withSession(h, [&](Session& s) { return s.notifyConfigChange(); });
}

KORDATA_API int SA_GetCDDescription(int h, void* description) {
    return withSession(h, [&](Session& s) { return s.cdDescription(description); });
}

KORDATA_API int SA_GetCDListEntry(int h, int index, void* entry) {
    return withSession(h, [&](Session& s) { return s.cdListEntry(index, entry); });
}

KORDATA_API int SA_FindText(int h, const char* query, int kindMask, const char* model,
                            SA_TEXTHIT* hits, int maxHits, int* count) {
    return withSession(
        h, [&](Session& s) { return s.findText(query, kindMask, model, hits, maxHits, count); });
}

} // extern "C"
