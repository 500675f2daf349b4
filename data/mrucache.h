// A small fixed-size cache of the most recently used values: a fixed array of entries on two
// singly linked lists (in use, most recently used first; free), each value between two guard
// bytes that are checked whenever entries are copied or validated. Used for record number ->
// record (record caches) and key text -> record number (seek caches). Owns its entries; not
// thread-safe. Value slots stay valid until the next Lookup, Resize or Clear.
#pragma once

#include "plat/check.h"
#include "plat/util.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// A key text of a seek cache: at most 79 characters and a terminator, compared with case.
struct SEEKAPI {
    char text[80] = {};

    SEEKAPI() = default;
    SEEKAPI(const char* key) { plat::copyField(text, key); } // NOLINT: keys convert implicitly
    bool operator==(const SEEKAPI& other) const { return std::strcmp(text, other.text) == 0; }
};

inline constexpr unsigned char GUARD_PRE = 0xCE;
inline constexpr unsigned char GUARD_POST = 0xEC;

template <class KEY, class ARG, class VALUE> class MruCache {
public:
    struct Entry {
        Entry* m_next;
        KEY key;
        unsigned char guardPre;
        VALUE value;
        unsigned char guardPost;
    };

    // The outcome of Lookup: whether the key was there, and the value slot that belongs to it
    // now (on a miss the caller fills it).
    struct Slot {
        bool hit;
        VALUE* value;
    };

    explicit MruCache(uint32_t size) : m_size(size) {
        TECORA_ASSERT(m_size > 0);
        m_storage.reset(new Entry[m_size]());
        m_entries = m_storage.get();
        Clear();
    }
    MruCache(const MruCache&) = delete;
    MruCache& operator=(const MruCache&) = delete;

    uint32_t Size() const { return m_size; }

    // Every entry back on the free list, in array order, with both guards set.
    void Clear() {
        Entry* current = m_entries;
        for (uint32_t i = 0; i + 1 < m_size; ++i, ++current) {
            InitEntry(*current);
            current->m_next = current + 1;
        }
        InitEntry(*current);
        current->m_next = nullptr;
        TECORA_ASSERT(current == m_entries + (m_size - 1));
        m_free = m_entries;
        m_inUse = nullptr;
    }

    Slot Lookup(ARG key, bool promote) {
        // 1. A match.
        Entry* pprev = nullptr;
        for (Entry* current = m_inUse; current != nullptr;
             pprev = current, current = current->m_next) {
            if (current->key == key) {
                if (promote && pprev != nullptr) {
                    pprev->m_next = current->m_next;
                    current->m_next = m_inUse;
                    m_inUse = current;
                }
                return {true, &current->value};
            }
        }
        Entry* entry;
        if (m_free != nullptr) {
            // 2. A free entry: at the head, or after the last entry in use.
            entry = m_free;
            m_free = entry->m_next;
            if (promote || m_inUse == nullptr) {
                entry->m_next = m_inUse;
                m_inUse = entry;
            } else {
                Entry* prev = m_inUse;
                while (prev != nullptr && prev->m_next != nullptr)
                    prev = prev->m_next;
                TECORA_ASSERT(prev != NULL);
                TECORA_ASSERT(prev->m_next == NULL);
                prev->m_next = entry;
                entry->m_next = nullptr;
            }
        } else {
            // 3. None free: the least recently used entry is reused.
            Entry* current = m_inUse;
            pprev = nullptr;
            while (current->m_next != nullptr) {
                pprev = current;
                current = current->m_next;
            }
            TECORA_ASSERT(current->m_next == NULL);
            if (promote && current != m_inUse) {
                TECORA_ASSERT(pprev != NULL);
                pprev->m_next = nullptr;
                current->m_next = m_inUse;
                m_inUse = current;
            }
            entry = current;
        }
        // 4. The entry belongs to the key now.
        entry->key = key;
        return {false, &entry->value};
    }

    // The value of key, moved to the head; none when absent. Nothing is inserted.
    VALUE* Find(ARG key) {
        Entry* pprev = nullptr;
        for (Entry* current = m_inUse; current != nullptr;
             pprev = current, current = current->m_next) {
            if (current->key == key) {
                if (pprev != nullptr) {
                    pprev->m_next = current->m_next;
                    current->m_next = m_inUse;
                    m_inUse = current;
                }
                return &current->value;
            }
        }
        return nullptr;
    }

    bool Contains(ARG key) const {
        for (const Entry* current = m_inUse; current != nullptr; current = current->m_next)
            if (current->key == key)
                return true;
        return false;
    }

    // Gives the entry of a value slot back to the free list (a read that failed to fill it).
    void Discard(VALUE* slot) {
        Entry* pprev = nullptr;
        for (Entry* current = m_inUse; current != nullptr;
             pprev = current, current = current->m_next) {
            if (&current->value == slot) {
                if (pprev != nullptr)
                    pprev->m_next = current->m_next;
                else
                    m_inUse = current->m_next;
                InitEntry(*current);
                current->m_next = m_free;
                m_free = current;
                return;
            }
        }
    }

    // A new array of n entries holding the most recently used entries, in the same order;
    // shrinking drops the least recently used.
    void Resize(uint32_t n) {
        if (n == m_size)
            return;
        TECORA_ASSERT(n > 0);
        std::unique_ptr<Entry[]> fresh(new Entry[n]());
        uint32_t used = 0;
        Entry* last = nullptr;
        for (Entry* nextExisting = m_inUse; nextExisting != nullptr && used < n;
             nextExisting = nextExisting->m_next) {
            TECORA_ASSERT(nextExisting->guardPre == GUARD_PRE);
            TECORA_ASSERT(nextExisting->guardPost == GUARD_POST);
            Entry& copy = fresh[used];
            InitEntry(copy);
            copy.key = nextExisting->key;
            copy.value = nextExisting->value;
            copy.m_next = nullptr;
            if (last != nullptr)
                last->m_next = &copy;
            last = &copy;
            ++used;
        }
        Entry* freeHead = nullptr;
        for (uint32_t i = n; i > used; --i) {
            Entry& e = fresh[i - 1];
            InitEntry(e);
            e.m_next = freeHead;
            freeHead = &e;
        }
        m_inUse = used > 0 ? &fresh[0] : nullptr;
        m_free = freeHead;
        m_storage = std::move(fresh);
        m_entries = m_storage.get();
        m_size = n;
    }

    // Checks both lists: guards intact, every entry inside the array, on exactly one list.
    void Validate() const {
        TECORA_ASSERT(m_entries != NULL);
        TECORA_ASSERT(m_size > 0);
        std::vector<bool> inuse(m_size, false);
        for (const Entry* list : {m_inUse, m_free}) {
            for (const Entry* current = list; current != nullptr; current = current->m_next) {
                TECORA_ASSERT(current->guardPre == GUARD_PRE);
                TECORA_ASSERT(current->guardPost == GUARD_POST);
                std::ptrdiff_t index = current - m_entries;
                TECORA_ASSERT(index >= 0);
                TECORA_ASSERT(index < m_size);
                TECORA_ASSERT(!inuse[index]);
                inuse[index] = true;
            }
        }
        for (std::ptrdiff_t index = 0; index < m_size; ++index)
            TECORA_ASSERT(inuse[index]);
    }

    // The keys in use, most recently used first (for tests and checks).
    std::vector<KEY> Keys() const {
        std::vector<KEY> keys;
        for (const Entry* current = m_inUse; current != nullptr; current = current->m_next)
            keys.push_back(current->key);
        return keys;
    }

    // Direct access for checks that damage an entry on purpose.
    Entry* EntriesForTesting() { return m_entries; }

private:
    static void InitEntry(Entry& e) {
        e.guardPre = GUARD_PRE;
        e.guardPost = GUARD_POST;
    }

    uint32_t m_size;
    std::unique_ptr<Entry[]> m_storage;
    Entry* m_entries = nullptr; // m_storage's array, named as the checks name it
    Entry* m_inUse = nullptr;
    Entry* m_free = nullptr;
};
