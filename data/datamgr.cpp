/*
 * Starts a data source and keeps its tables in step with the current disc. Requests for a category
 * or a document become a disc mask, which RequireDisc hands to the volume locator, rebinding the
 * tables if the disc changed. Document paths are then built for the disc that ended up current.
 * Start must run first, since it opens the engine and attaches the tables.
 */
#include "data/datamgr.h"

#include "data/cursors.h"
#include "fw/resmodule.h"
#include "plat/paths.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <cstdlib>
#include <cstring>

int LanguageIndexFromResources() {
    return std::atoi(fw::loadString(IDS_LANGUAGE).c_str());
}

bool TPathMonikerVolume::GetPath(char* buffer, std::size_t maximum) {
    if (!m_volume->RequireDisc(ALL_DISCS))
        return false;
    const char* root = m_volume->CurrentRoot();
    // Equality is refused too, because the terminator needs one more byte.
    if (root == nullptr || std::strlen(root) >= maximum)
        return false;
    std::memcpy(buffer, root, std::strlen(root) + 1);
    return true;
}

void TDataManagerAbstract::Start() {
    Open();
    RequireDisc(ALL_DISCS);
    // Needed even after a disc change, since RequireDisc rebinds in mode 3, which attaches no
    // table.
    Rebind(1);
}

void TDataManagerAbstract::Rebind(int mode) {
    Database().Bind(mode, m_language, Volume().CurrentDisc());
}

bool TDataManagerAbstract::RequireDisc(uint16_t mask) {
    int before = Volume().CurrentDisc();
    bool result = Volume().RequireDisc(mask);
    int now = Volume().CurrentDisc();
    // Compares discs instead of trusting result, so the tables follow even a change made by a
    // failed request. They are retargeted before the handler runs, so it sees the new disc's
    // tables.
    if (now != before) {
        Rebind(3);
        if (m_discChanged && now > 0)
            m_discChanged(now);
    }
    return result;
}

bool TDataManagerAbstract::MakeCategoryAvailable(const char* k1, const char* k2) {
    char key[65];
    plat::copyField(key, k1);
    plat::appendField(key, k2);
    CursorSecat cursor(Database().Secat());
    // A category the engine cannot look up now is not "missing": its disc is not known.
    if (!cursor.SeekExact(key))
        return !cursor.Failed();
    if (!cursor.Next())
        return false;
    int d = cursor.CurrentRecord().DiscNumber();
    // Disc 3 gives 1 << 2 = 0x0004; a number outside 1 to NRDISKS gives an empty mask.
    uint16_t mask = (d > 0 && d <= NRDISKS) ? static_cast<uint16_t>(1u << (d - 1)) : 0;
    return RequireDisc(mask);
}

bool TDataManagerAbstract::DocumentExists(const TDocRef& document) {
    return document.DiscMask(Database()) != 0;
}

std::optional<std::string> TDataManagerAbstract::GetDocumentPath(const TDocRef& document) {
    int16_t mask = document.DiscMask(Database());
    // Tested against 0, not for a positive value: disc 16 is bit 15, which makes the signed mask
    // negative.
    if (mask == 0 || !RequireDisc(static_cast<uint16_t>(mask)))
        return std::nullopt;
    std::string path;
    if (!DocumentPath(path, document, Volume().CurrentDisc(), m_language))
        return std::nullopt;
    return path;
}

TDataManagerApiLocal::TDataManagerApiLocal(int language)
    : TDataManagerAbstract(language), m_volume(m_engine, true), m_database(&m_engine),
      m_pathMoniker(m_volume) {}

TDataManagerApiLocal::~TDataManagerApiLocal() {
    // Closed before the members are destroyed, so a late call on the engine fails with an error
    // instead of reaching the library.
    m_engine.Close();
}

void TDataManagerApiLocal::Open() {
    m_engine.Open("kordata.dll", 0, "", "", "", "KORA", "");
}

bool TDataManagerApiLocal::DocumentPath(std::string& buffer, const TDocRef& document, int disc,
                                        int language) {
    const char* root = m_volume.CurrentRoot();
    if (root == nullptr)
        return false; // no disc to read it from
    std::string relative = document.RelativePath(disc, language);
    std::string path = plat::joinPath(root, plat::localName(relative));
    if (!plat::fileExists(path)) {
        if (std::optional<std::string> found = plat::findFile(root, relative))
            path = *found;
    }
    // Reached even when neither lookup found the file, so true means that a disc root is known,
    // not that the file exists.
    buffer = path;
    return true;
}
