// Volume locators: which discs of the set (up to NRDISKS, numbered 1-16 to the user, 0-15
// inside) are reachable now and at which root, which one is current, and asking the user to
// insert a missing disc. TVolumeApi asks the search engine which discs it sees; TVolumeLocal
// (diskloc.h) finds them itself from config.ini and the discs' INFO.QZL files. Disc masks are
// 16 bits: bit d = disc d + 1. User-interface thread only.
#pragma once

#include "data/dbapi.h"

#include <cstdint>

inline constexpr int NRDISKS = 16;
inline constexpr uint16_t ALL_DISCS = 0xFFFF;

// A disc the locator found: its number (0-based) and its root directory (terminated).
struct TCDListEntry {
    int32_t disc;
    char root[260];
};
static_assert(sizeof(TCDListEntry) == SA_CD_LIST_ENTRY_SIZE);

// The locator's table of discs, indexed by disc number 0-15; cleared before every scan.
struct TDiscTable {
    TCDListEntry entries[NRDISKS];
    TDiscTable() { Clear(); }
    void Clear();
    // Stores entry at its disc number; false (nothing stored) outside 0-15.
    bool Store(int disc, const char* root);
};

class TVolumeAbstract {
public:
    explicit TVolumeAbstract(bool mayPrompt) : m_mayPrompt(mayPrompt) {}
    virtual ~TVolumeAbstract() = default;
    TVolumeAbstract(const TVolumeAbstract&) = delete;
    TVolumeAbstract& operator=(const TVolumeAbstract&) = delete;

    // The root path of the current disc; null when there is none.
    virtual const char* CurrentRoot() = 0;
    // Finds the reachable discs; returns their mask.
    virtual uint16_t Scan(bool notify) = 0;

    // Makes a disc of requested current, asking for one when allowed; true when one of
    // requested is reachable. ALL_DISCS asks for any disc. Throws TDataException (string
    // IDS_NO_DISC) when no disc of the set is reachable at all.
    bool RequireDisc(uint16_t requested);
    // Asks for the lowest disc of requested (IDS_INSERT_DISC); true for OK.
    bool Prompt(uint16_t requested);
    // The 1-based number of the lowest disc of mask; 0 for an empty mask.
    static int LowestDisc(uint16_t mask);

    int CurrentDisc() const { return m_currentDisc; }
    uint16_t Available() const { return m_available; }
    bool MayPrompt() const { return m_mayPrompt; }

protected:
    // The root of the current disc in table, under the checks of CurrentRoot.
    const char* RootIn(const TDiscTable& table) const;

    bool m_mayPrompt;
    int m_currentDisc = 0;
    uint16_t m_available = 0;
};

class TVolumeApi : public TVolumeAbstract {
public:
    TVolumeApi(DatabaseApi& engine, bool mayPrompt)
        : TVolumeAbstract(mayPrompt), m_engine(&engine) {}

    const char* CurrentRoot() override { return RootIn(m_discs); }
    // With notify, tells the engine first that the drives may have changed.
    uint16_t Scan(bool notify) override;

    const TDiscTable& Discs() const { return m_discs; }

private:
    TDiscTable m_discs;
    DatabaseApi* m_engine;
};
