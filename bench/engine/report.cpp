/*
 * Resolves the engine's entry points into function pointers and turns benchmark timings into text
 * for a summary. EngineApi::load must succeed before indexStep or any pointer is used.
 * SummaryReporter collects medians in microseconds as runs are reported, so median has answers
 * only afterwards; -1 marks a missing figure, which figure and ratio print as a dash.
 */
#include "bench/engine/report.h"

#include <algorithm>
#include <cstdio>

namespace bench {

bool EngineApi::load(const char* program) {
    std::string error;
    library = plat::DynamicLibrary::load("kordata.dll", error);
    if (!library) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
// The cast type comes from the member itself, so each pointer keeps the signature declared in the
// engine header.
#define RESOLVE(member, name) member = library->resolveAs<decltype(member)>(name);
    RESOLVE(setRemote, "SetRemote")
    RESOLVE(open, "SA_OpenApplication")
    RESOLVE(close, "SA_CloseApplication")
    RESOLVE(newStep, "SA_NewStep")
    RESOLVE(deleteStep, "SA_DeleteStep")
    RESOLVE(select, "SA_SelectItems")
    RESOLVE(setInfo, "SA_SetStepInfo")
    RESOLVE(count, "SA_GetStepCount")
    RESOLVE(executeAnd, "SA_ExecuteAnd")
    RESOLVE(position, "SA_SetStepItemPosition")
    RESOLVE(getField, "SA_GetField")
    RESOLVE(getFieldEx, "SA_GetFieldEx")
#undef RESOLVE
    if (setRemote && open && close && newStep && deleteStep && select && setInfo && count &&
        executeAnd && position && getField && getFieldEx)
        return true;
    std::fprintf(stderr, "%s: libkordata.so lacks an entry point\n", program);
    return false;
}

int16_t EngineApi::indexStep(int h, const std::string& index, const char* info,
                             const std::string& value) const {
    int16_t s = newStep(h, -1, index.c_str());
    setInfo(h, s, info);
    select(h, s, value.c_str(), value.c_str());
    return s;
}

namespace {

double toMicroseconds(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond:
        return 1e-3;
    case benchmark::kMicrosecond:
        return 1;
    case benchmark::kMillisecond:
        return 1e3;
    case benchmark::kSecond:
        return 1e6;
    }
    return 1;
}

} // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    // Median aggregates exist only when a benchmark is repeated. The key is the bare function name
    // without arguments, so variants of one function overwrite each other and the last stays.
    for (const Run& run : runs)
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            m_medians[run.run_name.function_name] =
                run.GetAdjustedRealTime() * toMicroseconds(run.time_unit);
    // The base class still has to print the usual console output.
    ConsoleReporter::ReportRuns(runs);
}

double SummaryReporter::median(const std::string& name) const {
    auto it = m_medians.find(name);
    return it == m_medians.end() ? -1 : it->second;
}

double medianOf(std::vector<double> values) {
    if (values.empty())
        return -1;
    // The vector is a by-value copy, so sorting leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    std::size_t mid = values.size() / 2;
    // For 4, 1, 3, 2 mid is 2, giving (2 + 3) / 2 = 2.5.
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string figure(double us) {
    if (us < 0)
        return "-";
    char text[32];
    if (us >= 1000)
        std::snprintf(text, sizeof text, "%.2f ms", us / 1000);
    else
        std::snprintf(text, sizeof text, "%.2f us", us);
    return text;
}

std::string ratio(double a, double b) {
    // A zero divisor is rejected too, which avoids printing an infinite ratio.
    if (a < 0 || b <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", a / b);
    return text;
}

} // namespace bench
