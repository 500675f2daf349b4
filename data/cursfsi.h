// Cached tables and typed cursors. TableApiCached<T> keeps a record cache and a seek cache of
// 20 entries shared by every cursor that reads the whole table; CursorApiCached<T> reads the
// records of its selection in order into its current record (type T), with caches of its own
// (10 entries, grown on demand by Prefetch) while it has a step. At most one engine call per
// record read and none on a cache hit; ReadAhead fills a list window with one batched call.
// A cursor's caches live as long as its selection; a table's until the next Attach (or until
// the table is retargeted to another disc's or language's table). User-interface thread only.
#pragma once

#include "data/cursapi.h"
#include "data/fsiutil.h"
#include "data/mrucache.h"
#include "plat/check.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

template <class T> class TableApiCached : public TableApi {
public:
    using RecordCache = MruCache<unsigned long, unsigned long, T>;
    using SeekCache = MruCache<SEEKAPI, SEEKAPI&, unsigned long>;
    static constexpr uint32_t CACHE_SIZE = 20;

    TableApiCached(int id, const char* name)
        : TableApi(id, name), m_records(CACHE_SIZE), m_seeks(CACHE_SIZE) {}

    void Attach(DatabaseApi* engine) override {
        TableApi::Attach(engine);
        m_records.Clear();
        m_seeks.Clear();
        m_generation = TargetGeneration();
    }
    void CheckInvariants() override {
        m_records.Validate();
        m_seeks.Validate();
    }

    RecordCache& Records() {
        Follow();
        return m_records;
    }
    SeekCache& Seeks() {
        Follow();
        return m_seeks;
    }

private:
    // What was cached for another disc's or language's table is forgotten.
    void Follow() {
        if (m_generation != TargetGeneration()) {
            m_records.Clear();
            m_seeks.Clear();
            m_generation = TargetGeneration();
        }
    }

    RecordCache m_records;
    SeekCache m_seeks;
    uint32_t m_generation = 0;
};

template <class T> class CursorApiCached : public CursorApi {
public:
    using FORMAT = typename T::FORMAT;
    using RecordCache = typename TableApiCached<T>::RecordCache;
    using SeekCache = typename TableApiCached<T>::SeekCache;
    static constexpr uint32_t CACHE_SIZE = 10;
    static constexpr std::size_t MAX_JOINED_KEY = 255;

    explicit CursorApiCached(TableApiCached<T>& table)
        : CursorApi(table), m_cachedTable(&table), m_records(CACHE_SIZE), m_seeks(CACHE_SIZE) {
        std::memset(&m_buffer, 0, sizeof m_buffer);
        for (char*& p : m_textFields)
            p = m_buffer.text;
    }

    void Reset() override {
        m_currentIndex = 0;
        m_recordOk = false;
        m_records.Clear();
        m_seeks.Clear();
    }

    // Reads the record at the current index into the current record and advances.
    bool Next() {
        if (m_currentIndex >= m_recCount) {
            m_recordOk = false;
            return false;
        }
        RecordCache& cache = ActiveRecords();
        auto slot = cache.Lookup(m_currentIndex, true);
        bool ok = slot.hit;
        m_failed = false;
        if (!ok) {
            ok = ReadRecord(m_currentIndex, slot.value, static_cast<int>(sizeof(T)));
            if (ok)
                Terminate(*slot.value);
            else
                cache.Discard(slot.value);
        }
        m_recordOk = ok;
        if (ok)
            TakeCurrent(*slot.value);
        return ok;
    }

    // As Next, from the cache only: no engine call.
    bool NextCached() {
        if (m_currentIndex >= m_recCount) {
            m_recordOk = false;
            return false;
        }
        T* cached = ActiveRecords().Find(m_currentIndex);
        if (cached == nullptr)
            return false;
        m_failed = false;
        m_recordOk = true;
        TakeCurrent(*cached);
        return true;
    }

    // Next, fetching the current record and the ahead records after it in one call when the
    // current record is not cached; the cache keeps extra more entries besides.
    bool ReadAhead(int ahead, int extra) {
        TECORA_ASSERT(ahead >= 0);
        if (m_currentIndex >= m_recCount) {
            m_recordOk = false;
            return false;
        }
        if (NextCached())
            return true;
        Prefetch(m_currentIndex, static_cast<uint32_t>(ahead) + 1, extra > 0 ? extra : 0);
        return Next();
    }

    // Reads the records first ... first + n - 1 that are not cached, with one engine call.
    void Prefetch(uint32_t first, uint32_t n, uint32_t extra) {
        if (first >= m_recCount)
            return;
        if (n > m_recCount - first)
            n = m_recCount - first;
        if (n == 0)
            return;
        RecordCache& cache = ActiveRecords();
        if (cache.Size() < extra + n)
            cache.Resize(extra + n);
        std::vector<uint32_t> missing;
        std::vector<void*> buffers;
        for (uint32_t r = first; r < first + n; ++r) {
            auto slot = cache.Lookup(r, true);
            if (!slot.hit) {
                missing.push_back(r);
                buffers.push_back(slot.value);
            }
        }
        if (missing.empty())
            return;
        bool ok = ReadRecords(missing.data(), buffers.data(), static_cast<int>(sizeof(T)),
                              static_cast<int>(missing.size()));
        for (void* slot : buffers) {
            if (ok)
                Terminate(*static_cast<T*>(slot));
            else
                cache.Discard(static_cast<T*>(slot));
        }
    }

    bool SetPosition(uint32_t r) {
        m_currentIndex = r;
        m_recordOk = false;
        return r < m_recCount;
    }

    // Makes row r of the selection the record last read, as a list shows it: nothing is read
    // when it is that record already; otherwise it is read with ahead more records in the same
    // call (as ReadAhead). False when r is not in the selection or cannot be read.
    bool ReadRow(uint32_t r, int ahead, int extra) {
        if (r >= m_recCount)
            return false;
        if (m_recordOk && m_currentIndex == r + 1)
            return true;
        SetPosition(r);
        return ReadAhead(ahead > 0 ? ahead : 0, extra);
    }

    // Text field textFieldNo of the record last read.
    const char* TextField(int textFieldNo) {
        TECORA_ASSERT((textFieldNo >= 0) && (textFieldNo < FORMAT::size));
        if (!m_fieldsSplit) {
            SplitFields(m_textFields, FORMAT::size, m_buffer.text);
            m_fieldsSplit = true;
        }
        return m_textFields[textFieldNo];
    }
    bool HasText(int textFieldNo) {
        TECORA_ASSERT((textFieldNo >= 0) && (textFieldNo < FORMAT::size));
        return TextField(textFieldNo)[0] != '\0';
    }
    // Field i when it has text, else field j: TextOr(k + language, k) is the user's language
    // with a fall-back.
    const char* TextOr(int i, int j) { return HasText(i) ? TextField(i) : TextField(j); }

    // The blob fieldId of the record last read.
    std::unique_ptr<tMemFile> ReadBlobCurrent(int fieldId, int size) {
        return ReadBlob(m_currentIndex - 1, fieldId, size);
    }

    using CursorApi::Select;
    bool Select(const char* k1, const char* k2) { return Select(Join({k1, k2}).c_str()); }
    bool Select(const char* k1, const char* k2, const char* k3) {
        return Select(Join({k1, k2, k3}).c_str());
    }
    bool SelectPrefix(const char* k1) { return Select(Join({k1, ""}).c_str()); }
    bool SelectPrefix(const char* k1, const char* k2) { return Select(Join({k1, k2, ""}).c_str()); }

    // Positions on the first record at or after key; false when there is none, and when the
    // engine cannot tell (Failed(); the position stays, and nothing is cached).
    bool Seek(const char* key) {
        uint32_t position = 0;
        if (std::strlen(key) < sizeof(SEEKAPI::text)) {
            SEEKAPI seekKey(key);
            SeekCache& cache = ActiveSeeks();
            auto slot = cache.Lookup(seekKey, true);
            if (slot.hit) {
                m_failed = false;
                position = static_cast<uint32_t>(*slot.value);
            } else if (FindPosition(key, position)) {
                *slot.value = position;
            } else {
                cache.Discard(slot.value);
                return false;
            }
        } else if (!FindPosition(key, position)) { // a key the cache cannot hold whole
            return false;
        }
        if (position >= m_recCount)
            return false;
        SetPosition(static_cast<uint32_t>(position));
        return true;
    }
    bool Seek(const char* k1, const char* k2) { return Seek(Join({k1, k2}).c_str()); }
    bool Seek(const char* k1, const char* k2, const char* k3) {
        return Seek(Join({k1, k2, k3}).c_str());
    }

    // Seek, then whether the record found has exactly these first text fields; the record
    // found stays the next one read.
    bool SeekExact(const char* k1) { return SeekExactParts({k1}); }
    bool SeekExact(const char* k1, const char* k2) { return SeekExactParts({k1, k2}); }
    bool SeekExact(const char* k1, const char* k2, const char* k3) {
        return SeekExactParts({k1, k2, k3});
    }

    // Next, and whether its text field 0 is key.
    bool FindFirstText(const char* key) { return Next() && std::strcmp(TextField(0), key) == 0; }

    void CheckInvariants() override {
        m_records.Validate();
        m_seeks.Validate();
        if (m_recordOk && m_fieldsSplit) {
            const char* limit = reinterpret_cast<const char*>(&m_buffer) + sizeof m_buffer;
            for (int index = 0; index < FORMAT::size; ++index) {
                if (m_textFields[index][0] == '\0')
                    continue;
                TECORA_ASSERT(m_textFields[index] >= m_buffer.text);
                TECORA_ASSERT(m_textFields[index] + ::strlen(m_textFields[index]) < limit);
            }
        }
    }

    bool IsCurrentRecordOk() const { return m_recordOk; }
    const T& CurrentRecord() const { return m_buffer; }
    uint32_t CurrentIndex() const { return m_currentIndex; }
    // The caches in use now: the table's for the whole table, the cursor's with a step.
    RecordCache& ActiveRecords() { return m_step == -1 ? m_cachedTable->Records() : m_records; }
    SeekCache& ActiveSeeks() { return m_step == -1 ? m_cachedTable->Seeks() : m_seeks; }

protected:
    // Key parts joined by one tab each, at most 255 characters.
    static std::string Join(std::initializer_list<const char*> parts) {
        std::string key;
        bool first = true;
        for (const char* part : parts) {
            if (!first)
                key += '\t';
            key += part;
            first = false;
        }
        if (key.size() > MAX_JOINED_KEY)
            key.resize(MAX_JOINED_KEY);
        return key;
    }

    // A key part written as a number with the given digits ("%04ld", "%03ld").
    static std::string Number(const char* format, long value) {
        char text[24];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }

    bool SeekExactParts(std::initializer_list<const char*> parts) {
        uint32_t index = m_currentIndex;
        bool recordOk = m_recordOk;
        if (!Seek(Join(parts).c_str()))
            return false;
        if (!Next()) {
            // The record found could not be read: the cursor stays where it was.
            m_currentIndex = index;
            m_recordOk = recordOk;
            return false;
        }
        bool equal = true;
        int i = 0;
        for (const char* part : parts) {
            if (i >= FORMAT::size || std::strcmp(TextField(i), part) != 0) {
                equal = false;
                break;
            }
            ++i;
        }
        SetPosition(m_currentIndex - 1);
        return equal;
    }

    uint32_t m_currentIndex = 0;
    T m_buffer;
    bool m_recordOk = false;
    bool m_fieldsSplit = false;
    char* m_textFields[FORMAT::size];

private:
    static void Terminate(T& record) { reinterpret_cast<char*>(&record)[sizeof(T) - 1] = '\0'; }
    void TakeCurrent(const T& record) {
        std::memcpy(&m_buffer, &record, sizeof(T));
        m_fieldsSplit = false;
        ++m_currentIndex;
    }

    TableApiCached<T>* m_cachedTable;
    RecordCache m_records;
    SeekCache m_seeks;
};
