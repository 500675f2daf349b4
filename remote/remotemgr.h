// The remote data manager: the data come from a kordatad server (the engine opened in remote
// mode with the settings' protocol, host and port), reached over a dial-up entry first when the
// settings name one. Its data locator asks the engine which discs the server has and never
// prompts; a second, local locator (which may prompt) finds the discs of this computer, from
// which the document viewer's installation files are read (the path moniker). Document paths
// are server names ":1:<disc>:<relative path>", which the viewer fetches from the same server.
// When data calls start failing for want of the server, the technician is told once (string
// IDS_CONNECTION_FAILURE, posted to the event loop, never shown from inside a data call), and
// again only after the server has answered in between. The settings record is the
// application's and must outlive the manager. User-interface thread only.
#pragma once

#include "data/datamgr.h"
#include "data/diskloc.h"
#include "remote/rasconn.h"
#include "remote/syssettings.h"
#include "resources/ids.h"

#include <memory>
#include <string>

class QObject;

// The server of a remote block as the engine reaches it and the technician knows it:
// host:port, with the engine's defaults (this computer, port 1017) for empty fields.
std::string ServerName(const TRemoteBlock& remote);

// Tells the technician of a server that stopped answering: one message box when calls start
// failing, shown from the event loop (owned by the main window), and another only after a call
// has been answered in between. Boxes still pending when it goes are not shown.
class TConnectionWatch : public TConnectionObserver {
public:
    TConnectionWatch();
    ~TConnectionWatch() override;
    TConnectionWatch(const TConnectionWatch&) = delete;
    TConnectionWatch& operator=(const TConnectionWatch&) = delete;

    // The server named in the message.
    void SetServer(std::string name) { m_server = std::move(name); }
    void ConnectionFailed(int error) override;
    void ConnectionAnswered() override;

private:
    std::string m_server;
    bool m_told = false;               // a box was posted since the last answer
    std::unique_ptr<QObject> m_poster; // the pending boxes' context
};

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
    TConnectionWatch m_watch; // outlives the engine that tells it
    DatabaseApi m_engine;
    TVolumeApi m_volume;
    TDatabase m_database;
    TVolumeLocal m_localVolume;
    TPathMonikerVolume m_pathMoniker;
};
