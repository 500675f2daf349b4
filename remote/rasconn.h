// One dial-up connection of the remote data manager: dials a phone-book entry before the
// remote data are opened and hangs up when the manager goes. The service reports the states of
// a dial on a thread of its own; the two wait flags are the only data shared with it.
#pragma once

#include "remote/rasapi.h"

#include <string>

class TRasConnection {
public:
    TRasConnection() = default;
    ~TRasConnection() { HangUp(); }
    TRasConnection(const TRasConnection&) = delete;
    TRasConnection& operator=(const TRasConnection&) = delete;

    // Dials entry and waits for the outcome (never longer than the service's dial bound);
    // true when connected. A held connection is kept (true at once) unless redial is set.
    bool Dial(const std::string& entry, bool redial);
    void HangUp();

    bool IsConnected() const { return m_connected; }

private:
    ras::HRASCONN m_handle = nullptr;
    bool m_connected = false;
};
