/*
 * Keeps track of which discs of a numbered set are reachable and which one is current. RequireDisc
 * drives the rest: it fills m_available through the virtual Scan, may loop through Prompt and
 * another scan, then settles m_currentDisc. RootIn later turns that number into a path from the
 * table the scan filled. Masks and table indexes count from 0 while m_currentDisc counts from 1
 * with 0 for none, so each crossing between them shifts by one.
 */
#include "data/diskapi.h"

#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "fw/waitcursor.h"
#include "plat/check.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <cstring>
#include <string>

void TDiscTable::Clear() {
    // A zeroed root is the empty string that RootIn reports as null, so a slot no scan has filled
    // reads as no disc.
    std::memset(entries, 0, sizeof entries);
    for (int i = 0; i < NRDISKS; ++i)
        entries[i].disc = i;
}

bool TDiscTable::Store(int disc, const char* root) {
    if (disc < 0 || disc >= NRDISKS)
        return false;
    entries[disc].disc = disc;
    plat::copyField(entries[disc].root, root);
    return true;
}

int TVolumeAbstract::LowestDisc(uint16_t mask) {
    for (int d = 0; d < NRDISKS; ++d)
        if (mask & (1u << d))
            return d + 1;
    return 0;
}

const char* TVolumeAbstract::RootIn(const TDiscTable& table) const {
    int disk = m_currentDisc;
    if (disk == 0)
        return nullptr;
    TECORA_ASSERT((disk >= 1) && (disk <= NRDISKS));
    const char* root = table.entries[disk - 1].root;
    return root[0] != '\0' ? root : nullptr;
}

bool TVolumeAbstract::RequireDisc(uint16_t requested) {
    // A mask that is not empty is reused, so without a prompt the drives are not scanned again.
    if (m_available == 0) {
        fw::WaitCursor hourglass;
        m_available = Scan(false);
    }
    if (requested == 0)
        return false;
    if (m_mayPrompt) {
        bool cancelled = false;
        // The scan also runs after Cancel, so a disc inserted before cancelling still counts
        // below.
        while (!cancelled && (requested & m_available) == 0) {
            cancelled = !Prompt(requested);
            fw::WaitCursor hourglass;
            m_available = Scan(true);
        }
    }
    if (m_available != 0) {
        uint16_t current = m_currentDisc > 0 ? static_cast<uint16_t>(1u << (m_currentDisc - 1)) : 0;
        // With requested 0x0006, available 0x0004 and disc 1 current, reachable is 0x0004 and disc
        // 3 becomes current.
        uint16_t reachable = requested & m_available;
        // A current disc of 0 is in no mask and never available.
        if ((requested & current) == 0) {
            if (reachable != 0)
                m_currentDisc = LowestDisc(reachable);
            else if ((m_available & current) == 0)
                m_currentDisc = LowestDisc(m_available);
        }
        return reachable != 0;
    }
    // Reset before the throw, so a later CurrentRoot gives null instead of a stale path.
    m_currentDisc = 0;
    throw TDataException(fw::loadString(IDS_NO_DISC));
}

bool TVolumeAbstract::Prompt(uint16_t requested) {
    std::string text = fw::loadString(IDS_INSERT_DISC);
    std::size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(LowestDisc(requested)));
    return fw::messageBox(nullptr, text, fw::kDefaultCaption, fw::MB_OKCANCEL | fw::MB_ICONERROR) ==
           fw::IDOK;
}

namespace {
constexpr int MAX_LIST_ENTRIES = 256;
}

uint16_t TVolumeApi::Scan(bool notify) {
    if (notify) {
        ++m_engine->m_cdConfigChanges;
        m_engine->NotifyCDConfigChange();
    }
    m_discs.Clear();
    unsigned char description[SA_CD_DESCRIPTION_SIZE] = {};
    int n = 0;
    // On failure n stays 0, the loop is skipped and the mask comes back empty.
    if (m_engine->GetCDDescription(description) >= 0)
        std::memcpy(&n, description + SA_CD_ENTRY_COUNT_OFFSET, sizeof n);
    if (n > MAX_LIST_ENTRIES)
        n = MAX_LIST_ENTRIES; // a damaged description must not keep the scan going
    uint16_t mask = 0;
    for (int i = 0; i < n; ++i) {
        unsigned char raw[SA_CD_LIST_ENTRY_SIZE] = {};
        if (m_engine->GetCDListEntry(i, raw) < 0)
            continue;
        int32_t disc;
        std::memcpy(&disc, raw, sizeof disc);
        char root[260];
        std::memcpy(root, raw + sizeof disc, sizeof root);
        // The raw bytes may fill the whole array, so the terminator is forced before root is used
        // as a string.
        root[sizeof root - 1] = '\0';
        // Store also guards the shift: a number outside 0-15 sets no bit.
        if (m_discs.Store(disc, root))
            mask |= static_cast<uint16_t>(1u << disc);
    }
    return mask;
}
