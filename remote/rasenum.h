// The dial-up service library, loaded once per process when first needed so that the program
// runs where the service is missing, and the enumeration of its phone-book entries.
#pragma once

#include "remote/rasapi.h"

#include <cstdint>
#include <memory>

class TRasLib {
public:
    // Loads the service on the first call (once per process); whether it is loaded.
    bool IsOk();

    ras::RasEnumEntriesFn RasEnumEntries() { return IsOk() ? m_service.RasEnumEntriesA : nullptr; }
    ras::RasDialFn RasDial() { return IsOk() ? m_service.RasDialA : nullptr; }
    ras::RasHangUpFn RasHangUp() { return IsOk() ? m_service.RasHangUpA : nullptr; }

    // Forgets the attempt, so that the next IsOk loads again (tests change the PATH).
    void ResetForTesting();

private:
    bool m_tried = false;
    bool m_loaded = false;
    ras::Service m_service;
};

extern TRasLib s_rasLib;

class TRasEnumerator {
public:
    // Enumerates the entries of the default phone book; none when the service is missing or
    // reports an error other than a buffer that is too small.
    TRasEnumerator();
    TRasEnumerator(const TRasEnumerator&) = delete;
    TRasEnumerator& operator=(const TRasEnumerator&) = delete;

    std::uint32_t Count() const { return m_Count; }
    // The entry name at index (index < Count(), a programming error otherwise).
    const char* Entry(std::uint32_t index) const;

    // How many buffers the last enumeration needed (1 when the first was large enough).
    int Attempts() const { return m_attempts; }

private:
    std::unique_ptr<ras::RASENTRYNAMEA[]> m_entries;
    std::uint32_t m_Count = 0;
    int m_attempts = 0;
};
