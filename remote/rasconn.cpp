/*
 * Turns the service's asynchronous dial into a blocking call: Dial starts it, then polls flags
 * that dialNotifier sets on the service's thread. HangUp is the one place that gives the handle
 * back, for a redial, a failed dial and the destructor alike. The flags are shared by all
 * connections of the process, so only one Dial may run at a time.
 */
#include "remote/rasconn.h"

#include "fw/waitcursor.h"
#include "plat/check.h"
#include "plat/util.h"
#include "remote/rasenum.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Written by the service's thread, read by the dialling thread.
std::atomic<bool> s_dialInProgress{false};
std::atomic<bool> s_dialSucceeded{false};

void dialNotifier(ras::HRASCONN, unsigned, unsigned state, std::uint32_t, std::uint32_t) {
    if (state == ras::RASCS_Connected) {
        // Stored before the other flag falls, so that the waiting thread finds the result in place
        // when it leaves its loop.
        s_dialSucceeded = true;
        s_dialInProgress = false;
    } else if (state == ras::RASCS_Disconnected) {
        s_dialInProgress = false;
    }
}

} // namespace

bool TRasConnection::Dial(const std::string& entry, bool redial) {
    fw::WaitCursor wait;
    if (!s_rasLib.IsOk())
        return false;
    if (m_handle != nullptr) {
        if (!redial)
            return true;
        HangUp();
    }
    ras::RASDIALPARAMSA params;
    std::memset(&params, 0, sizeof params);
    params.dwSize = sizeof params;
    plat::copyField(params.szEntryName, entry);
    m_connected = false;
    // Both flags are set before the call, since a notifier that ran early would otherwise have its
    // result overwritten.
    s_dialInProgress = true;
    s_dialSucceeded = false;
    m_handle = nullptr;

    std::uint32_t rc = s_rasLib.RasDial()(nullptr, nullptr, &params, 1,
                                          reinterpret_cast<void*>(&dialNotifier), &m_handle);
    if (rc != 0) {
        s_dialInProgress = false;
        if (m_handle != nullptr)
            HangUp();
        return false;
    }
    // The service always reports an end state; the bound is there for one that does not.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(ras::dialTimeout() + 5000);
    while (s_dialInProgress.load()) {
        if (std::chrono::steady_clock::now() > deadline) {
            s_dialInProgress = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!s_dialSucceeded.load()) {
        // This also joins the service's worker, so no late notification can reach the flags of the
        // next dial.
        HangUp();
        return false;
    }
    m_connected = true;
    return true;
}

void TRasConnection::HangUp() {
    if (m_handle == nullptr)
        return;
    fw::WaitCursor wait;
    TECORA_ASSERT(s_rasLib.IsOk());
    s_rasLib.RasHangUp()(m_handle);
    m_handle = nullptr;
    m_connected = false;
}
