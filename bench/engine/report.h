// What both engine benchmarks share: the engine's entry points resolved from libkordata.so as
// the application resolves them, and the console reporter that keeps the medians for the
// closing table of figures and ratios.
#pragma once

#include "engine/kordata.h"
#include "plat/dynlib.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

struct EngineApi {
    std::unique_ptr<plat::DynamicLibrary> library;
    decltype(&::SetRemote) setRemote = nullptr;
    decltype(&::SA_OpenApplication) open = nullptr;
    decltype(&::SA_CloseApplication) close = nullptr;
    decltype(&::SA_NewStep) newStep = nullptr;
    decltype(&::SA_DeleteStep) deleteStep = nullptr;
    decltype(&::SA_SelectItems) select = nullptr;
    decltype(&::SA_SetStepInfo) setInfo = nullptr;
    decltype(&::SA_GetStepCount) count = nullptr;
    decltype(&::SA_ExecuteAnd) executeAnd = nullptr;
    decltype(&::SA_SetStepItemPosition) position = nullptr;
    decltype(&::SA_GetField) getField = nullptr;
    decltype(&::SA_GetFieldEx) getFieldEx = nullptr;

    // Loads the engine beside the program; says why on stderr, prefixed by `program`, when
    // the library or one of its entry points is missing.
    bool load(const char* program);

    // A new step over index in mode info ("USEEXACTWILDCARD", "USEWILDCARD") selecting value.
    int16_t indexStep(int h, const std::string& index, const char* info,
                      const std::string& value) const;
};

// Keeps the medians for the summary while the console shows the usual output.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // The median of a benchmark in microseconds; -1 when it did not run.
    double median(const std::string& name) const;

private:
    std::map<std::string, double> m_medians;
};

// The median of some figures; -1 when there are none.
double medianOf(std::vector<double> values);

// A time in microseconds as "12.34 us" or "1.23 ms"; "-" for a negative (missing) figure.
std::string figure(double us);
// a / b as "1.23x"; "-" when either is missing.
std::string ratio(double a, double b);

} // namespace bench
