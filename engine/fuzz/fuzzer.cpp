// libFuzzer target: the harness over the statically linked C interface.
#include "engine/fuzz/harness.h"

namespace {

// The list is positional, so its order has to follow the members of Entries. SA_DeleteStep and
// SA_ClearStep, which the harness calls with the same arguments, could be swapped here without a
// compile error, and each would then run in place of the other.
const kordata::fuzz::Entries& entries() {
    static const kordata::fuzz::Entries e = {SetRemote,
                                             SA_OpenApplication,
                                             SA_CloseApplication,
                                             SA_NewStep,
                                             SA_DeleteStep,
                                             SA_ClearStep,
                                             SA_SelectItems,
                                             SA_SetStepInfo,
                                             SA_GetStepCount,
                                             SA_GetStepRange,
                                             SA_ExecuteAnd,
                                             SA_SetStepFilter,
                                             SA_SetStepItemPosition,
                                             SA_GetField,
                                             SA_GetFieldEx,
                                             SA_NotifyAPICDConfigChange,
                                             SA_GetCDDescription,
                                             SA_GetCDListEntry};
    return e;
}

} // namespace

// libFuzzer calls this once before the first input, so the work of building the discs does not
// fall on an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kordata::fuzz::setUp(entries());
    return 0;
}

// A broken rule does not come back as a value: the harness aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kordata::fuzz::runOne(entries(), data, size);
    return 0;
}
