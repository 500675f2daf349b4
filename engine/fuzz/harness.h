// The fuzz harness of the engine: one input is either an INFO.QZL file, a step encoding, a
// term chunk, a remote-mode message (wire.h), or a program of calls on the C interface (arguments drawn from the input: null
// pointers, unknown names, stale and foreign step ids, negative and huge numbers, buffers of
// exactly the length given). The libFuzzer target and the normal tests' replay both run it;
// the entry points come from the linked library or from libkordata.so loaded with dlopen.
// Not thread-safe: one input at a time.
#pragma once

#include "engine/kordata.h"

#include <cstddef>
#include <cstdint>

namespace kordata::fuzz {

struct Entries {
    decltype(&::SetRemote) setRemote;
    decltype(&::SA_OpenApplication) open;
    decltype(&::SA_CloseApplication) close;
    decltype(&::SA_NewStep) newStep;
    decltype(&::SA_DeleteStep) deleteStep;
    decltype(&::SA_ClearStep) clearStep;
    decltype(&::SA_SelectItems) selectItems;
    decltype(&::SA_SetStepInfo) setStepInfo;
    decltype(&::SA_GetStepCount) stepCount;
    decltype(&::SA_GetStepRange) stepRange;
    decltype(&::SA_ExecuteAnd) executeAnd;
    decltype(&::SA_SetStepFilter) setStepFilter;
    decltype(&::SA_SetStepItemPosition) setStepItemPosition;
    decltype(&::SA_GetField) getField;
    decltype(&::SA_GetFieldEx) getFieldEx;
    decltype(&::SA_NotifyAPICDConfigChange) notify;
    decltype(&::SA_GetCDDescription) cdDescription;
    decltype(&::SA_GetCDListEntry) cdListEntry;
};

// Builds the small disc set the call programs run on (once per process, in a temporary
// directory removed at exit) and points the engine's discovery at it.
void setUp(const Entries& entries);

// Runs one input. A broken promise of the interface (a result that claims more bytes than
// were allowed, a step id that is neither valid nor a failure) aborts, as a fuzzer expects.
void runOne(const Entries& entries, const std::uint8_t* data, std::size_t size);

} // namespace kordata::fuzz
