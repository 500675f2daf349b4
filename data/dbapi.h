// The binding of the search engine: loads libkordata.so ("kordata.dll") through the platform's
// dynamic-library layer, resolves its entry points by name and opens one application handle.
// One DatabaseApi per data manager, shared by its tables, cursors and volume locator; used on
// the user-interface thread only. Engine results are passed on as they come (negative ints,
// step ids with bit 15 set), and an observer may be told which of them are a server's failures
// or answers; only Open throws.
#pragma once

#include "engine/kordata.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace plat {
class DynamicLibrary;
}

// A failure that ends the start-up or the operation: the engine cannot be opened, no disc of
// the set is reachable. The text (CP-1252) is shown to the user as it stands.
class TDataException : public std::runtime_error {
public:
    explicit TDataException(const std::string& text) : std::runtime_error(text) {}
};

// The engine's entry points, one pointer each; null until resolved. A test may replace them
// with counting wrappers that forward to the originals.
struct KordataEntryPoints {
    int (*SetRemote)(int remote);
    int (*SA_OpenApplication)(int* h, const char* protocol, const char* host, const char* port,
                              const char* appName, const char* extra);
    int (*SA_CloseApplication)(int* h);
    int16_t (*SA_NewStep)(int h, int reserved, const char* name);
    int (*SA_DeleteStep)(int h, int16_t step);
    int (*SA_ClearStep)(int h, int16_t step);
    int (*SA_SelectItems)(int h, int16_t step, const char* from, const char* to);
    int (*SA_SetStepInfo)(int h, int16_t step, const char* info);
    int (*SA_GetStepCount)(int h, int16_t step);
    int (*SA_GetStepRange)(int h, int16_t step);
    int16_t (*SA_ExecuteAnd)(int h, int reserved, const int16_t* steps, int32_t* result, int n);
    int (*SA_SetStepFilter)(int h, int16_t step, int16_t filterStep, int flags);
    int (*SA_SetStepItemPosition)(int h, int16_t step, const char* key);
    int (*SA_GetField)(int h, int16_t step, int recNo, const SA_FIELD* field, int n, void* buffer,
                       int length);
    int (*SA_GetFieldEx)(int h, int16_t step, const SA_FIELD* descs, int n, void* buffer,
                         int total);
    int (*SA_NotifyAPICDConfigChange)(int h);
    int (*SA_GetCDDescription)(int h, void* description);
    int (*SA_GetCDListEntry)(int h, int index, void* entry);
    // Optional: a library without it has no full-text search.
    int (*SA_FindText)(int h, const char* query, int kindMask, const char* model, SA_TEXTHIT* hits,
                       int maxHits, int* count);
};

// A step id that names a step (bit 15 clear).
inline bool StepOk(int16_t step) {
    return (static_cast<uint16_t>(step) & SA_STEP_FAILED) == 0;
}

// Told of the outcome of the calls that need a server (remote mode). The binding calls it from
// inside its calls, which may run while a window paints: an observer must not show anything
// there, only take note (or post to the event loop). Not owned by the binding.
class TConnectionObserver {
public:
    virtual ~TConnectionObserver() = default;
    // A call failed because the server could not be reached or answered with an error.
    virtual void ConnectionFailed(int error) = 0;
    // The server answered a call: a position or a read (steps, counts and the disc list may
    // be answered by the engine from what it already knows, and tell nothing of the server).
    virtual void ConnectionAnswered() = 0;
};

// Whether an engine result is the failure of a server that cannot be reached or that answers
// with an error, as opposed to an answer (none found, a bad argument, a missing table).
bool IsConnectionFailure(int result);

// The state of the binding: library, handle, last result, entry points. Zeroed at
// construction; destruction closes the handle and frees the library as Close does.
class TClientAPI {
public:
    TClientAPI();
    virtual ~TClientAPI();
    TClientAPI(const TClientAPI&) = delete;
    TClientAPI& operator=(const TClientAPI&) = delete;

    int m_cdConfigChanges = 0; // incremented whenever the drives may have changed
    std::unique_ptr<plat::DynamicLibrary> m_library;
    int m_h = 0; // the application handle; 0 = not open
    int m_lastResult = 0;
    KordataEntryPoints m_entry{};

protected:
    void CloseHandleAndFree();
};

class DatabaseApi : public TClientAPI {
public:
    DatabaseApi() = default;

    // Loads file, resolves the entry points, SetRemote(remote) and SA_OpenApplication. Nothing
    // when already loaded. Throws TDataException: "Unable to load DLL <file>; <system text>"
    // when the library cannot be loaded (or lacks an entry point), "Connection failure <n>"
    // for a negative result of the open.
    void Open(const char* file, int remote, const char* protocol, const char* host,
              const char* port, const char* appName, const char* extra);
    // Closes the handle and frees the library.
    void Close();

    bool IsLoaded() const { return m_loaded; }
    int Handle() const { return m_h; }

    // The resolved entry points; a test may wrap them after Open.
    KordataEntryPoints& EntryPoints() { return m_entry; }

    // The observer of every later call's connection outcome; null for none.
    void SetConnectionObserver(TConnectionObserver* observer) { m_observer = observer; }

    // The calls, with this binding's handle. When the engine is not loaded every call fails
    // (SA_ERR_HANDLE, or a failed step id) without reaching the library.
    int16_t NewStep(const char* name);
    int DeleteStep(int16_t step);
    int ClearStep(int16_t step);
    int SelectItems(int16_t step, const char* from, const char* to);
    int SetStepInfo(int16_t step, const char* info);
    int GetStepCount(int16_t step);
    int GetStepRange(int16_t step);
    int16_t ExecuteAnd(const int16_t* steps, int32_t* result, int n);
    int SetStepFilter(int16_t step, int16_t filterStep, int flags);
    int SetStepItemPosition(int16_t step, const char* key);
    int GetField(int16_t step, int recNo, const SA_FIELD* field, int n, void* buffer, int length);
    int GetFieldEx(int16_t step, const SA_FIELD* descs, int n, void* buffer, int total);
    int NotifyCDConfigChange();
    int GetCDDescription(void* description);
    int GetCDListEntry(int index, void* entry);
    // Whether the library searches the documents' text (a library of an older release does
    // not: FindText then fails with SA_ERR_TABLE without reaching it).
    bool HasFindText() const { return m_loaded && m_entry.SA_FindText != nullptr; }
    int FindText(const char* query, int kindMask, const char* model, SA_TEXTHIT* hits, int maxHits,
                 int* count);

private:
    // Tells the observer of result; answered: the call needs the server when it succeeds.
    int Note(int result, bool answered);
    int16_t NoteStep(int16_t step);

    bool m_loaded = false;
    TConnectionObserver* m_observer = nullptr;
};

// The result code of a library that cannot be loaded.
inline constexpr int KORDATA_LOAD_FAILED = SA_ERR_LOAD;
