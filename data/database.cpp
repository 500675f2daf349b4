/*
 * Binds the data set's tables to the engine and works out the engine names that vary. Bind
 * attaches what Tables lists, then points the per-disc tables at names computed by EngineName. The
 * language it keeps also decides a name that IndexName returns later.
 */
#include "data/database.h"

#include "plat/check.h"

#include <cstdlib>

std::string EngineName(const char* base, int n) {
    if (n == 0)
        return base;
    return std::to_string(std::strtol(base, nullptr, 10) + n);
}

std::vector<TableApi*> TDatabase::Tables() {
    return {&m_sebasic,  &m_secat,    &m_moddest,  &m_sespecs, &m_seacc,    &m_sesyst,   &m_sedest,
            &m_sespdesc, &m_comploc,  &m_manlist,  &m_mantoc,  &m_semicon,  &m_prtmstr,  &m_prtcat,
            &m_symcodes, &m_family,   &m_keycode,  &m_semipic, &m_flowchrt, &m_flowtest, &m_flowopt,
            &m_flowdocs, &m_modplst,  &m_replg,    &m_sephot,  &m_svrep,    &m_pages,    &m_miscman,
            &m_wavepict, &m_waveform, &m_wavemode, &m_sb,      &m_seconn};
}

void TDatabase::Bind(int mode, int language, int disc) {
    if (mode == 0)
        return;
    if (mode == 1) {
        for (TableApi* table : Tables())
            table->Attach(m_engine);
        // Stored in mode 1 only, so IndexName answers for language 0 until then.
        m_language = language;
        m_sb.Retarget(201 + language, EngineName("301", language).c_str());
    }
    // Disc 3 gives id 403, engine name "203" and picture field 453, and for the parts lists id 503
    // and "103".
    m_sephot.Retarget(400 + disc, EngineName("201", disc - 1).c_str());
    m_sephot.SetPictureField(450 + disc);
    m_modplst.Retarget(500 + disc, EngineName("101", disc - 1).c_str());
}

std::string TDatabase::IndexName(int n) const {
    static const char* const names[INDEX_COUNT] = {"41", "31", "40", "39", "38", "37", "36",
                                                   "42", "32", "33", "34", "35", "401"};
    TECORA_ASSERT((n >= 0) && (n < INDEX_COUNT));
    // With language 2, "401" becomes "403".
    if (n == 12 && m_language > 0)
        return EngineName(names[n], m_language);
    return names[n];
}
