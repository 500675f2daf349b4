#include "remote/remotemgr.h"

#include <cstdio>

TDataManagerApiRemote::TDataManagerApiRemote(TSystemSettings& settings, int language,
                                             std::string localConfigFile)
    : TDataManagerAbstract(language), m_settings(&settings), m_volume(m_engine, false),
      m_database(&m_engine), m_localVolume(true, std::move(localConfigFile)),
      m_pathMoniker(m_localVolume) {}

TDataManagerApiRemote::~TDataManagerApiRemote() {
    m_engine.Close();
    m_connection.HangUp();
}

void TDataManagerApiRemote::Open() {
    if (m_settings->rasEntry[0] != '\0')
        m_connection.Dial(m_settings->rasEntry, false);
    const TRemoteBlock& remote = m_settings->remote;
    m_engine.Open("kordata.dll", 1, remote.protocol, remote.host, remote.port, "KORA", "");
}

bool TDataManagerApiRemote::DocumentPath(std::string& buffer, const TDocRef& document, int disc,
                                         int language) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, ":1:%d:", disc);
    buffer = prefix + document.RelativePath(disc, language);
    return true;
}
