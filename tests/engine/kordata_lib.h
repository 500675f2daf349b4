// libkordata.so loaded at run time, as the application loads it, with every entry point of
// kordata.h resolved by name.
#pragma once

#include "engine/kordata.h"
#include "plat/dynlib.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace engine_test {

struct KordataLib {
    std::unique_ptr<plat::DynamicLibrary> library;
#define KORDATA_ENTRY(name) decltype(&::name) name = nullptr;
    KORDATA_ENTRY(SetRemote)
    KORDATA_ENTRY(SA_OpenApplication)
    KORDATA_ENTRY(SA_CloseApplication)
    KORDATA_ENTRY(SA_NewStep)
    KORDATA_ENTRY(SA_DeleteStep)
    KORDATA_ENTRY(SA_ClearStep)
    KORDATA_ENTRY(SA_SelectItems)
    KORDATA_ENTRY(SA_SetStepInfo)
    KORDATA_ENTRY(SA_GetStepCount)
    KORDATA_ENTRY(SA_GetStepRange)
    KORDATA_ENTRY(SA_ExecuteAnd)
    KORDATA_ENTRY(SA_SetStepFilter)
    KORDATA_ENTRY(SA_SetStepItemPosition)
    KORDATA_ENTRY(SA_GetField)
    KORDATA_ENTRY(SA_GetFieldEx)
    KORDATA_ENTRY(SA_NotifyAPICDConfigChange)
    KORDATA_ENTRY(SA_GetCDDescription)
    KORDATA_ENTRY(SA_GetCDListEntry)
    KORDATA_ENTRY(SA_FindText)
#undef KORDATA_ENTRY

    // The library, loaded once for the test program; the test fails when it cannot be. It
    // stays loaded until the process ends, so that what it holds (handles opened for a whole
    // run, as the fuzz harness keeps one) is still its own when the leak checker looks.
    static KordataLib& get() {
        static KordataLib* lib = new KordataLib(load());
        return *lib;
    }

private:
    static KordataLib load() {
        KordataLib k;
        std::string error;
        k.library = plat::DynamicLibrary::load("kordata.dll", error);
        EXPECT_TRUE(k.library) << error;
        if (!k.library)
            return k;
#define KORDATA_RESOLVE(name)                                                                      \
    k.name = k.library->resolveAs<decltype(&::name)>(#name);                                       \
    EXPECT_NE(k.name, nullptr) << #name;
        KORDATA_RESOLVE(SetRemote)
        KORDATA_RESOLVE(SA_OpenApplication)
        KORDATA_RESOLVE(SA_CloseApplication)
        KORDATA_RESOLVE(SA_NewStep)
        KORDATA_RESOLVE(SA_DeleteStep)
        KORDATA_RESOLVE(SA_ClearStep)
        KORDATA_RESOLVE(SA_SelectItems)
        KORDATA_RESOLVE(SA_SetStepInfo)
        KORDATA_RESOLVE(SA_GetStepCount)
        KORDATA_RESOLVE(SA_GetStepRange)
        KORDATA_RESOLVE(SA_ExecuteAnd)
        KORDATA_RESOLVE(SA_SetStepFilter)
        KORDATA_RESOLVE(SA_SetStepItemPosition)
        KORDATA_RESOLVE(SA_GetField)
        KORDATA_RESOLVE(SA_GetFieldEx)
        KORDATA_RESOLVE(SA_NotifyAPICDConfigChange)
        KORDATA_RESOLVE(SA_GetCDDescription)
        KORDATA_RESOLVE(SA_GetCDListEntry)
        KORDATA_RESOLVE(SA_FindText)
#undef KORDATA_RESOLVE
        return k;
    }
};

} // namespace engine_test
