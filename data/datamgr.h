// Data managers: the single owner of what the pages need to reach the data, the engine
// binding, the table set, the volume locator and a path source for files on the discs.
// TDataManagerAbstract holds the shared logic (start, binding, disc changes, documents); a
// kind of data source is a subclass: TDataManagerApiLocal for discs in this computer,
// TDataManagerApiRemote (remote/remotemgr.h) for a server. Cursors made on Database() must go
// before the manager. User-interface thread only.
#pragma once

#include "data/database.h"
#include "data/dbapi.h"
#include "data/diskapi.h"
#include "data/docref.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// The language index of this build: the integer value of string IDS_LANGUAGE.
int LanguageIndexFromResources();

class TPathMonikerAbstract {
public:
    virtual ~TPathMonikerAbstract() = default;
    // The root of a disc to read files from, into buffer[maximum]; false when there is none.
    virtual bool GetPath(char* buffer, std::size_t maximum) = 0;
};

// The root of the current disc of a volume locator (not owned), making any disc available.
class TPathMonikerVolume : public TPathMonikerAbstract {
public:
    explicit TPathMonikerVolume(TVolumeAbstract& volume) : m_volume(&volume) {}
    bool GetPath(char* buffer, std::size_t maximum) override;

private:
    TVolumeAbstract* m_volume;
};

class TDataManagerAbstract {
public:
    // Called with the new current disc (1-16) when a RequireDisc changed it; the title band's
    // disc indicator shows image disc - 1.
    using DiscChangedHandler = std::function<void(int disc)>;

    explicit TDataManagerAbstract(int language) : m_language(language) {}
    virtual ~TDataManagerAbstract() = default;
    TDataManagerAbstract(const TDataManagerAbstract&) = delete;
    TDataManagerAbstract& operator=(const TDataManagerAbstract&) = delete;

    virtual TDatabase& Database() = 0;
    virtual TPathMonikerAbstract& PathMoniker() = 0;
    // Opens the engine; throws TDataException when it cannot be opened.
    virtual void Open() = 0;
    virtual TVolumeAbstract& Volume() = 0;
    // The document's file name for the viewer, for disc and language; false when none.
    virtual bool DocumentPath(std::string& buffer, const TDocRef& document, int disc,
                              int language) = 0;

    // Open, make any disc current, bind the tables. Throws TDataException (engine not opened,
    // no disc of the set reachable).
    void Start();
    void Rebind(int mode);
    // Makes a disc of mask current (asking for it when the locator may); on a change of the
    // current disc the tables follow it and the disc-changed handler is told.
    bool RequireDisc(uint16_t mask);
    // Makes the disc of the category k1 k2 (written one after the other) current; true when
    // the category is not in the table, false when the engine cannot look it up.
    bool MakeCategoryAvailable(const char* k1, const char* k2);
    bool DocumentExists(const TDocRef& document);
    // The document's full file name, making its disc current; none when it is on no disc or
    // the user cancelled the disc prompt.
    std::optional<std::string> GetDocumentPath(const TDocRef& document);

    int Language() const { return m_language; }
    void SetDiscChangedHandler(DiscChangedHandler handler) { m_discChanged = std::move(handler); }

private:
    int m_language;
    DiscChangedHandler m_discChanged;
};

class TDataManagerApiLocal : public TDataManagerAbstract {
public:
    explicit TDataManagerApiLocal(int language = LanguageIndexFromResources());
    ~TDataManagerApiLocal() override;

    TDatabase& Database() override { return m_database; }
    TPathMonikerAbstract& PathMoniker() override { return m_pathMoniker; }
    void Open() override;
    TVolumeAbstract& Volume() override { return m_volume; }
    // The current disc's root, a separator, the relative name; the name as the disc spells
    // it when only its case differs.
    bool DocumentPath(std::string& buffer, const TDocRef& document, int disc,
                      int language) override;

    DatabaseApi& Engine() { return m_engine; }

private:
    DatabaseApi m_engine;
    TVolumeApi m_volume;
    TDatabase m_database;
    TPathMonikerVolume m_pathMoniker;
};
