// One application handle of the C interface: its steps, by id, as values (stepspec.h), and
// the catalogue of tables it was last told of, over one transport (local core or server).
// It checks every argument the caller gives, so that nothing a caller passes can crash the
// engine or make it write past a length. Safe to call from several threads at once: the
// step table is locked briefly, and the transport is called outside the lock.
#pragma once

#include "engine/kordata.h"
#include "engine/stepspec.h"
#include "engine/transport.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kordata {

// Step ids are unique across every handle of the process, so that a step id of another
// handle is refused rather than taken for one of this handle's steps.
inline constexpr int MAX_STEPS = 0x8000;

// The id returned for a failed step: bit 15 set, the error's magnitude below it.
std::int16_t failedStep(int error);

class Session {
public:
    explicit Session(std::unique_ptr<Transport> transport);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the catalogue; 0 or a negative error.
    int start();

    std::int16_t newStep(const char* name);
    int deleteStep(std::int16_t step);
    int clearStep(std::int16_t step);
    int selectItems(std::int16_t step, const char* from, const char* to);
    int setStepInfo(std::int16_t step, const char* info);
    int stepCount(std::int16_t step);
    int stepRange(std::int16_t step);
    std::int16_t executeAnd(const std::int16_t* steps, std::int32_t* result, int n);
    int setStepFilter(std::int16_t step, std::int16_t filter, int flags);
    int setStepItemPosition(std::int16_t step, const char* key);
    int getField(std::int16_t step, int recNo, const SA_FIELD* field, int n, void* buffer,
                 int length);
    int getFieldEx(std::int16_t step, const SA_FIELD* fields, int n, void* buffer, int total);
    int notifyConfigChange();
    int cdDescription(void* description);
    int cdListEntry(int index, void* entry);
    int findText(const char* query, int kindMask, const char* model, SA_TEXTHIT* hits, int maxHits,
                 int* count);

    Transport& transport() { return *m_transport; }

private:
    struct Step {
        std::shared_ptr<const StepSpec> spec;
        std::string records; // the table whose records it selects
    };
    struct Catalogue;

    // A copy of the step, or none.
    bool lookup(std::int16_t step, Step& out) const;
    bool replace(std::int16_t step, std::shared_ptr<const StepSpec> spec);
    std::int16_t add(Step step);
    std::shared_ptr<const Catalogue> catalogue() const;
    // The whole-table step of the table that owns field id (its own id or a blob field).
    std::shared_ptr<const StepSpec> wholeTableOf(int fieldId) const;
    int read(const StepSpec& spec, const SA_FIELD* fields, int n, std::uint8_t* out,
             std::int32_t* lengths);

    std::unique_ptr<Transport> m_transport;
    mutable std::mutex m_mutex;
    std::unordered_map<std::int16_t, Step> m_steps;
    std::shared_ptr<const Catalogue> m_catalogue;
};

} // namespace kordata
