/*
 * Loads the service table on first use and reads the phone-book entries into a buffer the
 * enumerator owns. The enumerator gets its call through s_rasLib, so creating one may trigger the
 * load.
 */
#include "remote/rasenum.h"

#include "plat/check.h"

TRasLib s_rasLib;

bool TRasLib::IsOk() {
    if (!m_tried) {
        // Set before the outcome is known: a failed load is remembered as well and not repeated.
        m_tried = true;
        m_service = ras::loadService();
        m_loaded = m_service.RasEnumEntriesA && m_service.RasDialA && m_service.RasHangUpA;
    }
    return m_loaded;
}

void TRasLib::ResetForTesting() {
    m_tried = false;
    m_loaded = false;
    m_service = {};
}

TRasEnumerator::TRasEnumerator() {
    ras::RasEnumEntriesFn enumerate = s_rasLib.RasEnumEntries();
    if (enumerate == nullptr)
        return;
    std::uint32_t room = 8;
    // A growing phone book may need more than one retry; each retry takes the size asked for.
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_attempts = attempt + 1;
        m_entries = std::make_unique<ras::RASENTRYNAMEA[]>(room);
        m_entries[0].dwSize = sizeof(ras::RASENTRYNAMEA);
        std::uint32_t bufferSize = room * sizeof(ras::RASENTRYNAMEA);
        std::uint32_t count = 0;
        std::uint32_t rc = enumerate(nullptr, nullptr, m_entries.get(), &bufferSize, &count);
        if (rc == ras::ERROR_BUFFER_TOO_SMALL) {
            // With 20 entries the first buffer of 8 * 264 = 2112 bytes is too small; the service
            // asks for 5280, which gives room for 20.
            room = bufferSize / sizeof(ras::RASENTRYNAMEA);
            if (room == 0)
                break;
            continue;
        }
        if (rc == 0)
            m_Count = count;
        break;
    }
    if (m_Count == 0)
        m_entries.reset();
}

// The pointer leads into m_entries and is valid only while the enumerator lives.
const char* TRasEnumerator::Entry(std::uint32_t index) const {
    TECORA_ASSERT(index < m_Count);
    return m_entries[index].szEntryName;
}
