/*
 * Connects the data manager to a remote server: an optional dial-up comes first, then the engine
 * is opened with the host and port of the settings. The engine reports failed and answered calls
 * to the connection watch, which turns a run of failures into one queued message box.
 */
#include "remote/remotemgr.h"

#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "plat/util.h"

#include <QObject>

#include <cstdio>

// Host "srv" with an empty port gives "srv:1017"; a host already in brackets gets no second pair.
std::string ServerName(const TRemoteBlock& remote) {
    std::string host(plat::fieldText(remote.host));
    if (host.empty())
        host = "127.0.0.1";
    else if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]"; // an IPv6 address, as it is written with a port
    std::string port(plat::fieldText(remote.port));
    return host + ":" + (port.empty() ? "1017" : port);
}

TConnectionWatch::TConnectionWatch() : m_poster(std::make_unique<QObject>()) {}

TConnectionWatch::~TConnectionWatch() = default;

void TConnectionWatch::ConnectionFailed(int) {
    if (m_told)
        return;
    // Stays set until a call is answered, so further failures in the same run post nothing.
    m_told = true;
    std::string text = fw::loadString(IDS_CONNECTION_FAILURE);
    if (std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, m_server);
    // The failing call may be painting a list: the box waits for the event loop.
    QMetaObject::invokeMethod(
        m_poster.get(),
        [text] {
            fw::messageBox(fw::mainWindow(), text, fw::kDefaultCaption,
                           fw::MB_OK | fw::MB_ICONERROR);
        },
        Qt::QueuedConnection);
}

void TConnectionWatch::ConnectionAnswered() {
    m_told = false;
}

TDataManagerApiRemote::TDataManagerApiRemote(TSystemSettings& settings, int language,
                                             std::string localConfigFile)
    : TDataManagerAbstract(language), m_settings(&settings), m_volume(m_engine, false),
      m_database(&m_engine), m_localVolume(true, std::move(localConfigFile)),
      m_pathMoniker(m_localVolume) {
    // The watch is a member declared before the engine, so it exists before this call and is
    // destroyed after the engine.
    m_engine.SetConnectionObserver(&m_watch);
}

TDataManagerApiRemote::~TDataManagerApiRemote() {
    // The engine closes while the dial-up link is still up; hanging up first would cut the
    // connection under it.
    m_engine.Close();
    m_engine.SetConnectionObserver(nullptr);
    m_connection.HangUp();
}

void TDataManagerApiRemote::Open() {
    if (m_settings->rasEntry[0] != '\0')
        m_connection.Dial(m_settings->rasEntry, false);
    const TRemoteBlock& remote = m_settings->remote;
    // The name is set before the engine opens, so that a failure reported from then on can name
    // the server.
    m_watch.SetServer(ServerName(remote));
    m_engine.Open("kordata.dll", 1, remote.protocol, remote.host, remote.port, "KORA", "");
}

bool TDataManagerApiRemote::DocumentPath(std::string& buffer, const TDocRef& document, int disc,
                                         int language) {
    // Sixteen bytes hold the longest int: ":1:", eleven characters, ":" and the terminator. Disc 3
    // gives ":1:3:".
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, ":1:%d:", disc);
    buffer = prefix + document.RelativePath(disc, language);
    return true;
}
