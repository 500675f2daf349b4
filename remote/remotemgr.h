// The remote data manager: the data come from a kordatad server (the engine opened in remote
// mode with the settings' protocol, host and port), reached over a dial-up entry first when the
// settings name one. Its data locator asks the engine which discs the server has and never
// prompts; a second, local locator (which may prompt) finds the discs of this computer, from
// which the document viewer's installation files are read (the path moniker). Document paths
// are server names ":1:<disc>:<relative path>", which the viewer fetches from the same server.
// The settings record is the application's and must outlive the manager. User-interface
// thread only.
#pragma once

#include "data/datamgr.h"
#include "data/diskloc.h"
#include "remote/rasconn.h"
#include "remote/syssettings.h"

#include <string>

class TDataManagerApiRemote : public TDataManagerAbstract {
public:
    // Nothing is opened here. localConfigFile: config.ini of the local locator (beside the
    // program unless given).
    explicit TDataManagerApiRemote(TSystemSettings& settings,
                                   int language = LanguageIndexFromResources(),
                                   std::string localConfigFile = {});
    // Closes the engine, hangs up, then the members go.
    ~TDataManagerApiRemote() override;

    TDatabase& Database() override { return m_database; }
    TPathMonikerAbstract& PathMoniker() override { return m_pathMoniker; }
    // Dials the settings' entry when there is one (its outcome is not checked: a failed dial
    // shows as a server that cannot be reached), then opens the engine remotely. Throws
    // TDataException ("Connection failure %d") when the server cannot be reached.
    void Open() override;
    TVolumeAbstract& Volume() override { return m_volume; }
    // ":1:<disc>:" and the document's relative name.
    bool DocumentPath(std::string& buffer, const TDocRef& document, int disc,
                      int language) override;

    DatabaseApi& Engine() { return m_engine; }
    TVolumeLocal& LocalVolume() { return m_localVolume; }
    TRasConnection& Connection() { return m_connection; }

private:
    TSystemSettings* m_settings;
    TRasConnection m_connection;
    DatabaseApi m_engine;
    TVolumeApi m_volume;
    TDatabase m_database;
    TVolumeLocal m_localVolume;
    TPathMonikerVolume m_pathMoniker;
};
