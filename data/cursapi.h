// Tables and cursors over the search engine. A TableApi names one engine table (its engine
// name, its numeric id for field descriptors) and caches its record count. A CursorApi is a
// selection over one table: the whole table (no step), the records of a key (Select), or those
// matched through a search index (SearchWildcard), addressed by record number 0 ... count - 1.
// Steps belong to the cursor that made them. Engine failures never throw: a table or index the
// engine does not have selects nothing; a count, position or read the engine cannot give (a
// server out of reach, unreadable data) leaves the selection and the position as they were,
// returns false and is told apart from "none found" by Failed(). Cursors hold a plain pointer to
// their table and must go before it. User-interface thread only.
#pragma once

#include "data/dbapi.h"
#include "data/memfile.h"

#include <cstdint>
#include <memory>

// The descriptor of a character field: a record block (field id = table id) or a blob.
SA_FIELD MakeField(int fieldId, int length, int recNo = 0);

class TableApi {
public:
    TableApi(int id, const char* name);
    TableApi(const TableApi&) = delete;
    TableApi& operator=(const TableApi&) = delete;

    virtual void Attach(DatabaseApi* engine);
    virtual void CheckInvariants();

    // The number of records of the whole table, asked of the engine once; 0 (not kept) when
    // the engine cannot tell.
    uint32_t RecordCount();
    // A step over the whole table for position look-ups, made on first use.
    int16_t PositionStep();
    // Follows a change of disc or language: takes id and name when either differs.
    void Retarget(int id, const char* name);

    DatabaseApi* Engine() const { return m_engine; }
    int Id() const { return m_id; }
    const char* Name() const { return m_name; }
    // Changes each time Retarget takes a new id or name; caches of the table compare it.
    uint32_t TargetGeneration() const { return m_generation; }

protected:
    ~TableApi() = default;

private:
    bool m_countKnown = false;
    uint32_t m_recCount = 0;
    DatabaseApi* m_engine = nullptr;
    int m_id;
    char m_name[12];
    int16_t m_positionStep = -1;
    uint32_t m_generation = 0;
};

class CursorApi {
public:
    explicit CursorApi(TableApi& table);
    virtual ~CursorApi();
    CursorApi(const CursorApi&) = delete;
    CursorApi& operator=(const CursorApi&) = delete;

    // Forgets the current record and every cached record; called after each change of
    // selection.
    virtual void Reset() = 0;
    virtual void CheckInvariants();

    // Deletes the cursor's steps: the selection becomes the whole table again (count kept).
    void Release();
    void SelectAll();
    // The records whose key starts with key (at most 79 characters); true when there are any.
    // When the engine cannot count them, the selection stays as it was.
    bool Select(const char* key);
    // The records matched by pattern on search index indexName ("USEEXACTWILDCARD" when
    // exact, else "USEWILDCARD"), intersected with the current selection when narrow. When
    // nothing matches the cursor is left as it was and the result is false.
    bool SearchWildcard(const char* indexName, const char* pattern, bool exact, bool narrow);
    // Index within the selection of the first record at or after key; Count() when none, and
    // when the engine cannot tell.
    uint32_t PositionOf(const char* key);
    // The same, false when the engine cannot tell (position untouched then).
    bool FindPosition(const char* key, uint32_t& position);

    bool ReadRecord(uint32_t recNo, void* buffer, int length);
    // n records in one engine call; buffers[i] receives record recNos[i].
    bool ReadRecords(const uint32_t* recNos, void* const* buffers, int length, int n);
    // The blob fieldId of record recNo as a memory file of size bytes; none when size <= 0
    // or the read fails. The caller owns it.
    std::unique_ptr<tMemFile> ReadBlob(uint32_t recNo, int fieldId, int size);

    // Whether the engine failed the last selection, position look-up or read (rather than
    // answering it, also with nothing); the cursor was left as it was.
    bool Failed() const { return m_failed; }

    uint32_t Count() const { return m_recCount; }
    int16_t Step() const { return m_step; }
    const char* StepTableName() const { return m_stepTableName; }
    const char* SelectionKey() const { return m_selectionKey; }
    TableApi& Table() const { return *m_table; }

protected:
    DatabaseApi& Engine() const;

    TableApi* m_table;
    int16_t m_step = -1;
    int16_t m_positionStep = -1;
    char m_stepTableName[16] = {};
    char m_selectionKey[80] = {};
    uint32_t m_recCount = 0;
    bool m_failed = false;
};
