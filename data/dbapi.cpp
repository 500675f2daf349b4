/*
 * Loads the search engine library, opens one application handle and forwards each call to it. Open
 * fills the table of entry points and sets the loaded flag, which the forwarding methods test
 * before they use a pointer. Their results pass through Note or NoteStep, which inform the
 * observer and hand the value back unchanged. Closing clears handle, pointers and library
 * together, so a later Open starts afresh.
 */
#include "data/dbapi.h"

#include "plat/dynlib.h"

#include <cstdio>

namespace {

// F is deduced from the slot, so each address is cast to the exact signature declared in
// KordataEntryPoints.
template <typename F> void assignSymbol(F& slot, void* address) {
    slot = reinterpret_cast<F>(address);
}

// Every entry point by name; SetRemote is optional (a library without it opens locally).
bool resolveAll(const plat::DynamicLibrary& library, KordataEntryPoints& e, std::string& missing) {
// The stringized field name is also the symbol looked up, so renaming a field changes what is
// searched for. Only the first missing required name is kept, for the error text; an absent
// optional one just leaves its pointer null.
#define TECORA_RESOLVE(fn, required)                                                               \
    assignSymbol(e.fn, library.resolve(#fn));                                                      \
    if ((required) && e.fn == nullptr && missing.empty())                                          \
        missing = #fn;
    TECORA_RESOLVE(SetRemote, false)
    TECORA_RESOLVE(SA_OpenApplication, true)
    TECORA_RESOLVE(SA_CloseApplication, true)
    TECORA_RESOLVE(SA_NewStep, true)
    TECORA_RESOLVE(SA_DeleteStep, true)
    TECORA_RESOLVE(SA_ClearStep, true)
    TECORA_RESOLVE(SA_SelectItems, true)
    TECORA_RESOLVE(SA_SetStepInfo, true)
    TECORA_RESOLVE(SA_GetStepCount, true)
    TECORA_RESOLVE(SA_GetStepRange, true)
    TECORA_RESOLVE(SA_ExecuteAnd, true)
    TECORA_RESOLVE(SA_SetStepFilter, true)
    TECORA_RESOLVE(SA_SetStepItemPosition, true)
    TECORA_RESOLVE(SA_GetField, true)
    TECORA_RESOLVE(SA_GetFieldEx, true)
    TECORA_RESOLVE(SA_NotifyAPICDConfigChange, true)
    TECORA_RESOLVE(SA_GetCDDescription, true)
    TECORA_RESOLVE(SA_GetCDListEntry, true)
    TECORA_RESOLVE(SA_FindText, false)
#undef TECORA_RESOLVE
    return missing.empty();
}

// All bits set, so bit 15 marks it as failed and StepOk rejects it like a failure from the engine.
constexpr int16_t FAILED_STEP = static_cast<int16_t>(0xFFFF);

} // namespace

TClientAPI::TClientAPI() = default;

// Defined here because the header only forward-declares plat::DynamicLibrary, and destroying the
// unique_ptr needs the complete class.
TClientAPI::~TClientAPI() {
    CloseHandleAndFree();
}

// The order matters: closing the handle runs code inside the library, so the library must go last,
// and the pointers into it are cleared before that. A second call finds a zero handle and does
// nothing more, which lets the destructor run after Close.
void TClientAPI::CloseHandleAndFree() {
    if (m_h != 0 && m_entry.SA_CloseApplication != nullptr)
        m_entry.SA_CloseApplication(&m_h);
    m_h = 0;
    m_entry = KordataEntryPoints{};
    m_library.reset();
}

void DatabaseApi::Open(const char* file, int remote, const char* protocol, const char* host,
                       const char* port, const char* appName, const char* extra) {
    // While loaded, a further Open is ignored together with its arguments; Close must come first
    // to change library or server.
    if (m_loaded)
        return;
    std::string systemText;
    m_library = plat::DynamicLibrary::load(file, systemText);
    int result = KORDATA_LOAD_FAILED;
    if (m_library) {
        std::string missing;
        if (resolveAll(*m_library, m_entry, missing)) {
            // The remote setting is passed before the application is opened.
            if (m_entry.SetRemote != nullptr)
                m_entry.SetRemote(remote);
            result = m_entry.SA_OpenApplication(&m_h, protocol, host, port, appName, extra);
        } else {
            // The result stays KORDATA_LOAD_FAILED here, so a library lacking a required entry
            // point is reported as one that did not load.
            systemText = "the entry point " + missing + " is missing from " + m_library->path();
        }
    }
    // Kept for failed opens too, since the cleanup below leaves m_lastResult alone.
    m_lastResult = result;
    m_loaded = result >= 0;
    if (m_loaded)
        return;

    // Nothing of a failed open stays behind: the handle (if any) is closed, the library freed.
    CloseHandleAndFree();
    // A longer message is cut to 511 characters plus the terminator.
    char text[512];
    if (result == KORDATA_LOAD_FAILED)
        std::snprintf(text, sizeof text, "Unable to load DLL %s; %s", file, systemText.c_str());
    else
        std::snprintf(text, sizeof text, "Connection failure %d", result);
    throw TDataException(text);
}

void DatabaseApi::Close() {
    if (!m_loaded)
        return;
    // Also resets m_h and the pointers; clearing the flag afterwards makes later calls fail early
    // and allows a new Open.
    CloseHandleAndFree();
    m_loaded = false;
}

bool IsConnectionFailure(int result) {
    return result == SA_ERR_CONNECT || result == SA_ERR_REMOTE;
}

// A connection failure is reported whatever answered says. Success is reported only when answered
// is true, and other errors tell the observer nothing, so a record not found does not count as a
// lost server.
int DatabaseApi::Note(int result, bool answered) {
    if (m_observer != nullptr) {
        if (IsConnectionFailure(result))
            m_observer->ConnectionFailed(result);
        else if (answered && result >= 0)
            m_observer->ConnectionAnswered();
    }
    return result;
}

// For example, 0x8005 is masked to 5 and noted as -5, the negative form Note expects. A good step
// id is not reported, as creating a step does not prove that the server answered.
int16_t DatabaseApi::NoteStep(int16_t step) {
    // A failed step id carries the error's magnitude below bit 15.
    if (!StepOk(step))
        Note(-(static_cast<uint16_t>(step) & 0x7FFF), false);
    return step;
}

int16_t DatabaseApi::NewStep(const char* name) {
    return NoteStep(m_loaded ? m_entry.SA_NewStep(m_h, -1, name) : FAILED_STEP);
}
int DatabaseApi::DeleteStep(int16_t step) {
    return Note(m_loaded ? m_entry.SA_DeleteStep(m_h, step) : SA_ERR_HANDLE, false);
}
int DatabaseApi::ClearStep(int16_t step) {
    return Note(m_loaded ? m_entry.SA_ClearStep(m_h, step) : SA_ERR_HANDLE, false);
}
int DatabaseApi::SelectItems(int16_t step, const char* from, const char* to) {
    return Note(m_loaded ? m_entry.SA_SelectItems(m_h, step, from, to) : SA_ERR_HANDLE, false);
}
int DatabaseApi::SetStepInfo(int16_t step, const char* info) {
    return Note(m_loaded ? m_entry.SA_SetStepInfo(m_h, step, info) : SA_ERR_HANDLE, false);
}
int DatabaseApi::GetStepCount(int16_t step) {
    return Note(m_loaded ? m_entry.SA_GetStepCount(m_h, step) : SA_ERR_HANDLE, false);
}
int DatabaseApi::GetStepRange(int16_t step) {
    return Note(m_loaded ? m_entry.SA_GetStepRange(m_h, step) : SA_ERR_HANDLE, false);
}
int16_t DatabaseApi::ExecuteAnd(const int16_t* steps, int32_t* result, int n) {
    // Returns a new step id, so it fails in the step form, not as a negative int; callers check it
    // with StepOk.
    return NoteStep(m_loaded ? m_entry.SA_ExecuteAnd(m_h, -1, steps, result, n) : FAILED_STEP);
}
int DatabaseApi::SetStepFilter(int16_t step, int16_t filterStep, int flags) {
    return Note(m_loaded ? m_entry.SA_SetStepFilter(m_h, step, filterStep, flags) : SA_ERR_HANDLE,
                false);
}
int DatabaseApi::SetStepItemPosition(int16_t step, const char* key) {
    // Passes true, as do the reads below: success here counts as an answer from the server.
    return Note(m_loaded ? m_entry.SA_SetStepItemPosition(m_h, step, key) : SA_ERR_HANDLE, true);
}
int DatabaseApi::GetField(int16_t step, int recNo, const SA_FIELD* field, int n, void* buffer,
                          int length) {
    return Note(m_loaded ? m_entry.SA_GetField(m_h, step, recNo, field, n, buffer, length)
                         : SA_ERR_HANDLE,
                true);
}
int DatabaseApi::GetFieldEx(int16_t step, const SA_FIELD* descs, int n, void* buffer, int total) {
    return Note(
        m_loaded ? m_entry.SA_GetFieldEx(m_h, step, descs, n, buffer, total) : SA_ERR_HANDLE, true);
}
int DatabaseApi::NotifyCDConfigChange() {
    return Note(m_loaded ? m_entry.SA_NotifyAPICDConfigChange(m_h) : SA_ERR_HANDLE, true);
}
int DatabaseApi::GetCDDescription(void* description) {
    // Passes false, because the engine may answer disc list queries from what it already knows.
    return Note(m_loaded ? m_entry.SA_GetCDDescription(m_h, description) : SA_ERR_HANDLE, false);
}
int DatabaseApi::GetCDListEntry(int index, void* entry) {
    return Note(m_loaded ? m_entry.SA_GetCDListEntry(m_h, index, entry) : SA_ERR_HANDLE, false);
}
int DatabaseApi::FindText(const char* query, int kindMask, const char* model, SA_TEXTHIT* hits,
                          int maxHits, int* count) {
    // Cleared before the early return, so a caller that ignores the error sees no hits.
    if (count != nullptr)
        *count = 0;
    // False both for a closed engine and for a library without text search; the two get different
    // codes. Neither reaches Note, so the observer hears nothing.
    if (!HasFindText())
        return m_loaded ? SA_ERR_TABLE : SA_ERR_HANDLE;
    return Note(m_entry.SA_FindText(m_h, query, kindMask, model, hits, maxHits, count), true);
}
