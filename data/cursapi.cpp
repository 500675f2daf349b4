/*
 * Keeps selections over engine tables and reads their records, each narrowed selection being held
 * as an engine step. A table supplies the engine, the record count of the whole table and one
 * position step shared by its cursors; a cursor with a selection makes a position step of its own.
 * When a selection changes, the step and m_recCount are settled first and Reset runs last, so
 * derived cursors drop what they cached of the old one.
 */
#include "data/cursapi.h"

#include "plat/check.h"
#include "plat/util.h"

#include <cstring>
#include <vector>

// Zeroing first means no member reaches the engine with an indeterminate value.
SA_FIELD MakeField(int fieldId, int length, int recNo) {
    SA_FIELD field;
    std::memset(&field, 0, sizeof field);
    field.fieldId = fieldId;
    field.length = length;
    field.type = SA_TYPE_CHAR;
    field.recNo = recNo;
    return field;
}

// ---- TableApi ----

TableApi::TableApi(int id, const char* name) : m_id(id) {
    plat::copyField(m_name, name);
}

// The old step is deleted through the old engine, so this must happen before m_engine is replaced.
void TableApi::Attach(DatabaseApi* engine) {
    // A position step made on an engine that is still open would otherwise be left behind.
    if (m_positionStep >= 0 && m_engine != nullptr)
        m_engine->DeleteStep(m_positionStep);
    m_engine = engine;
    m_positionStep = -1;
    m_countKnown = false;
}

void TableApi::CheckInvariants() {}

// Failures return 0 without setting m_countKnown, so the next call asks the engine again.
uint32_t TableApi::RecordCount() {
    if (m_countKnown)
        return m_recCount;
    if (m_engine == nullptr)
        return 0;
    int16_t step = m_engine->NewStep(m_name);
    if (!StepOk(step))
        return 0;
    int n = m_engine->GetStepRange(step);
    m_engine->DeleteStep(step);
    if (n < 0)
        return 0;
    m_recCount = static_cast<uint32_t>(n);
    m_countKnown = true;
    return m_recCount;
}

// The table owns this step and callers must not delete it. A failed attempt leaves -1, so the next
// call tries again.
int16_t TableApi::PositionStep() {
    if (m_positionStep == -1 && m_engine != nullptr) {
        int16_t step = m_engine->NewStep(m_name);
        if (StepOk(step))
            m_positionStep = step;
    }
    return m_positionStep;
}

// An unchanged target returns early and keeps count, step and generation; otherwise the new
// generation tells TableApiCached to clear its caches on their next use.
void TableApi::Retarget(int id, const char* name) {
    if (id == m_id && std::strcmp(name, m_name) == 0)
        return;
    m_id = id;
    plat::copyField(m_name, name);
    m_countKnown = false;
    // The position step and the records cached so far belong to the old table.
    if (m_positionStep >= 0 && m_engine != nullptr)
        m_engine->DeleteStep(m_positionStep);
    m_positionStep = -1;
    ++m_generation;
}

// ---- CursorApi ----

namespace {
// The engine of a table that is not attached yet: every call fails.
DatabaseApi& unattachedEngine() {
    static DatabaseApi engine;
    return engine;
}
} // namespace

// Without a loaded engine the count stays 0 until a later selection sets it.
CursorApi::CursorApi(TableApi& table) : m_table(&table) {
    if (table.Engine() != nullptr && table.Engine()->IsLoaded())
        m_recCount = table.RecordCount();
}

CursorApi::~CursorApi() {
    Release();
}

// Looked up on every call, so existing cursors follow a table that is attached later.
DatabaseApi& CursorApi::Engine() const {
    DatabaseApi* engine = m_table->Engine();
    return engine != nullptr ? *engine : unattachedEngine();
}

void CursorApi::CheckInvariants() {}

// Each step is set to -1 once deleted, so calling this again, as the destructor may, does nothing.
void CursorApi::Release() {
    if (m_positionStep >= 0) {
        Engine().DeleteStep(m_positionStep);
        m_positionStep = -1;
    }
    if (m_step >= 0) {
        Engine().DeleteStep(m_step);
        m_step = -1;
        m_stepTableName[0] = '\0';
    }
}

void CursorApi::SelectAll() {
    m_failed = false;
    Release();
    m_recCount = m_table->RecordCount();
    Reset();
}

bool CursorApi::Select(const char* key) {
    DatabaseApi& engine = Engine();
    m_failed = false;
    // A step selected by key on this table is selected anew; any other gives way to a new one,
    // once the new selection is known.
    bool reuse = m_step >= 0 && plat::equalsNoCase(m_stepTableName, m_table->Name());
    int16_t step = m_step;
    if (reuse) {
        engine.ClearStep(step);
    } else {
        step = engine.NewStep(m_table->Name());
        // Without a step the cursor becomes empty, yet Failed() stays false: this counts as
        // nothing found.
        if (!StepOk(step)) {
            Release();
            m_recCount = 0;
            Reset();
            return false;
        }
    }
    int n = engine.SelectItems(step, key, key);
    if (n >= 0)
        n = engine.GetStepCount(step);
    if (n < 0) {
        // Nothing is known of the new selection: the old one stays, whole.
        if (reuse)
            engine.SelectItems(step, m_selectionKey, m_selectionKey);
        else
            engine.DeleteStep(step);
        m_failed = true;
        return false;
    }
    if (reuse) {
        // The position step was filtered by the old selection.
        if (m_positionStep >= 0) {
            engine.DeleteStep(m_positionStep);
            m_positionStep = -1;
        }
    } else {
        Release();
        m_step = step;
        plat::copyField(m_stepTableName, m_table->Name());
    }
    plat::copyField(m_selectionKey, key);
    m_recCount = static_cast<uint32_t>(n);
    Reset();
    // No match is still a new selection, with count 0; SearchWildcard instead keeps the old one.
    return m_recCount != 0;
}

bool CursorApi::SearchWildcard(const char* indexName, const char* pattern, bool exact,
                               bool narrow) {
    DatabaseApi& engine = Engine();
    m_failed = false;
    int16_t fresh = engine.NewStep(indexName);
    // Starting at 0 makes an index that gives no step count as no match, not as a failure.
    int n = 0;
    if (StepOk(fresh)) {
        n = engine.SetStepInfo(fresh, exact ? "USEEXACTWILDCARD" : "USEWILDCARD");
        if (n >= 0)
            n = engine.SelectItems(fresh, pattern, pattern);
        if (n >= 0)
            n = engine.GetStepCount(fresh);
    }

    // With no step the selection is the whole table, so there is nothing to intersect.
    if (narrow && n > 0 && m_step >= 0) {
        int16_t steps[2] = {fresh, m_step};
        int32_t result[2] = {0, 0};
        int16_t r = engine.ExecuteAnd(steps, result, 2);
        engine.DeleteStep(fresh);
        // A valid step with result[1] = 3 gives n = 3 and a negative result[1] gives 0; an invalid
        // step gives -1, which sets m_failed below.
        n = StepOk(r) ? (result[1] < 0 ? 0 : result[1]) : -1;
        fresh = r;
    }

    if (n <= 0) {
        m_failed = n < 0;
        if (StepOk(fresh))
            engine.DeleteStep(fresh);
        return false;
    }
    // The old step is given up only now, after the intersection has used it and a match is
    // certain.
    Release();
    m_step = fresh;
    plat::copyField(m_stepTableName, indexName);
    m_recCount = static_cast<uint32_t>(n);
    Reset();
    return true;
}

// FindPosition leaves position alone on failure, so the preset count comes back: 50 for a
// selection of 50 records.
uint32_t CursorApi::PositionOf(const char* key) {
    uint32_t position = m_recCount;
    FindPosition(key, position);
    return position;
}

bool CursorApi::FindPosition(const char* key, uint32_t& position) {
    DatabaseApi& engine = Engine();
    m_failed = false;
    int16_t step;
    // The whole table uses the table's shared step; a selection needs its own, so that positions
    // are numbered within it.
    if (m_step < 0) {
        step = m_table->PositionStep();
    } else {
        if (m_positionStep == -1) {
            // Kept only once it is limited to the selection: unlimited it would number the
            // whole table.
            int16_t made = engine.NewStep(m_table->Name());
            if (StepOk(made)) {
                if (engine.SetStepFilter(made, m_step, 0) >= 0)
                    m_positionStep = made;
                else
                    engine.DeleteStep(made);
            }
        }
        step = m_positionStep;
    }
    int at = step < 0 ? SA_ERR_STEP : engine.SetStepItemPosition(step, key);
    if (at < 0) {
        m_failed = true;
        return false;
    }
    // Capped at the count, which means none: with 12 records, an answer of 40 becomes 12.
    position = static_cast<uint32_t>(at) > m_recCount ? m_recCount : static_cast<uint32_t>(at);
    return true;
}

bool CursorApi::ReadRecord(uint32_t recNo, void* buffer, int length) {
    TECORA_ASSERT(recNo < m_recCount);
    SA_FIELD field = MakeField(m_table->Id(), length);
    // The record number goes in as an argument here; ReadRecords puts it in each descriptor, as
    // one call covers several records.
    m_failed = Engine().GetField(m_step, static_cast<int>(recNo), &field, 1, buffer, length) < 0;
    return !m_failed;
}

bool CursorApi::ReadRecords(const uint32_t* recNos, void* const* buffers, int length, int n) {
    if (n <= 0)
        return true;
    std::vector<SA_FIELD> descs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        uint32_t recNo = recNos[i];
        TECORA_ASSERT(recNo < m_recCount);
        descs[static_cast<std::size_t>(i)] =
            MakeField(m_table->Id(), length, static_cast<int>(recNo));
    }
    // The engine fills one contiguous block, while the caller's buffers may lie anywhere. With
    // length 100, record i = 2 is copied from offset 200. After a failure the buffers are
    // untouched.
    std::vector<unsigned char> scratch(static_cast<std::size_t>(n) *
                                       static_cast<std::size_t>(length));
    m_failed = Engine().GetFieldEx(m_step, descs.data(), n, scratch.data(), n * length) < 0;
    if (m_failed)
        return false;
    for (int i = 0; i < n; ++i)
        std::memcpy(buffers[i], scratch.data() + static_cast<std::size_t>(i) * length,
                    static_cast<std::size_t>(length));
    return true;
}

std::unique_ptr<tMemFile> CursorApi::ReadBlob(uint32_t recNo, int fieldId, int size) {
    TECORA_ASSERT(recNo < m_recCount);
    // The size comes from the record's head on the disc (or from a server): a damaged head must
    // not make the program reserve gigabytes. No picture or bulletin body comes near the cap.
    constexpr int MAX_BLOB_BYTES = 64 * 1024 * 1024;
    // Checked before the allocation, so a refused size reserves nothing and never reaches the
    // engine.
    if (size <= 0 || size > MAX_BLOB_BYTES)
        return nullptr;
    auto file = std::make_unique<tMemFile>(size);
    SA_FIELD field = MakeField(fieldId, size);
    m_failed =
        Engine().GetField(m_step, static_cast<int>(recNo), &field, 1, file->Data(), size) < 0;
    if (m_failed)
        return nullptr;
    return file;
}
