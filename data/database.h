// The data set's tables and the table set TDatabase. TDatabase owns one table object per
// engine table, binds them all to one engine, and retargets the tables whose engine name
// follows the current disc (the model parts lists and the photographs) or the user's language
// (the bulletin documents). It lives inside the data manager; cursors made on its tables must
// go before it. User-interface thread only.
#pragma once

#include "data/cursfsi.h"
#include "data/records.h"

#include <string>

// base read as a decimal number plus n, written back in decimal ("101" + 1 = "102").
std::string EngineName(const char* base, int n);

class TableSebasic : public TableApiCached<TSebasic> {
public:
    TableSebasic() : TableApiCached(100, "1") {}
};
class TableSecat : public TableApiCached<TSecat> {
public:
    TableSecat() : TableApiCached(101, "2") {}
};
class TableModdest : public TableApiCached<TModdest> {
public:
    TableModdest() : TableApiCached(102, "3") {}
};
class TableSespecs : public TableApiCached<TSespecs> {
public:
    TableSespecs() : TableApiCached(103, "4") {}
};
class TableSelink : public TableApiCached<TSelink> {
public:
    TableSelink(int id, const char* name) : TableApiCached(id, name) {}
};
class TableSeacc : public TableSelink {
public:
    TableSeacc() : TableSelink(105, "6") {}
};
class TableSesyst : public TableSelink {
public:
    TableSesyst() : TableSelink(106, "7") {}
};
class TableSedest : public TableApiCached<TSedest> {
public:
    TableSedest() : TableApiCached(116, "18") {}
};
class TableSespdesc : public TableApiCached<TSespdesc> {
public:
    TableSespdesc() : TableApiCached(104, "5") {}
};
class TableComploc : public TableApiCached<TComploc> {
public:
    TableComploc() : TableApiCached(131, "43") {}
};
class TableManlist : public TableApiCached<TManlist> {
public:
    TableManlist() : TableApiCached(107, "8") {}
};
class TableMantoc : public TableApiCached<TMantoc> {
public:
    TableMantoc() : TableApiCached(108, "9") {}
};
class TableSemicon : public TableApiCached<TSemicon> {
public:
    TableSemicon() : TableApiCached(113, "14") {}
};
class TablePrtmstr : public TableApiCached<TPrtmstr> {
public:
    TablePrtmstr() : TableApiCached(111, "12") {}
};
class TablePrtcat : public TableApiCached<TPrtcat> {
public:
    TablePrtcat() : TableApiCached(112, "13") {}
};
class TableSymcodes : public TableApiCached<TSymcodes> {
public:
    TableSymcodes() : TableApiCached(115, "17") {}
};
class TableFamily : public TableApiCached<TFamily> {
public:
    TableFamily() : TableApiCached(117, "19") {}
};
class TableKeycode : public TableApiCached<TKeycode> {
public:
    TableKeycode() : TableApiCached(109, "10") {}
};
// A table of pictures; the picture itself is the blob PictureField() of each record.
class TablePictures : public TableApiCached<TPictures> {
public:
    TablePictures(int id, const char* name, int pictureField)
        : TableApiCached(id, name), m_pictureField(pictureField) {}
    int PictureField() const { return m_pictureField; }

private:
    int m_pictureField;
};
class TableSemipic : public TablePictures {
public:
    TableSemipic() : TablePictures(114, "15", 130) {}
};
class TableFlowchrt : public TableApiCached<TFlowChart> {
public:
    TableFlowchrt() : TableApiCached(118, "20") {}
};
class TableFlowtest : public TableApiCached<TFlowTest> {
public:
    TableFlowtest() : TableApiCached(119, "21") {}
};
class TableFlowopt : public TableApiCached<TFlowOpt> {
public:
    TableFlowopt() : TableApiCached(120, "22") {}
};
class TableFlowdocs : public TableApiCached<TFlowDoc> {
public:
    TableFlowdocs() : TableApiCached(121, "23") {}
};
// The model parts lists of the current disc: 500 + disc, "101" + disc - 1.
class TableModplst : public TableApiCached<TModplst> {
public:
    TableModplst() : TableApiCached(501, "101") {}
};
class TableReplg : public TableApiCached<TReplg> {
public:
    TableReplg() : TableApiCached(110, "11") {}
};
// The product photographs of the current disc: 400 + disc, "201" + disc - 1, picture field
// 450 + disc.
class TableSephot : public TableApiCached<TPhoto> {
public:
    TableSephot() : TableApiCached(401, "201") {}
    int PictureField() const { return m_pictureField; }
    void SetPictureField(int field) { m_pictureField = field; }

private:
    int m_pictureField = 451;
};
class TableSvrep : public TableApiCached<TSvRep> {
public:
    TableSvrep() : TableApiCached(300, "501") {}
};
// The documents of one kind and the discs they are on.
class TableDoc : public TableApiCached<TPages> {
public:
    TableDoc(int id, const char* name) : TableApiCached(id, name) {}
};
class TablePages : public TableDoc {
public:
    TablePages() : TableDoc(122, "24") {}
};
class TableMiscman : public TableApiCached<TMisc> {
public:
    TableMiscman() : TableApiCached(127, "30") {}
};
class TableWavepict : public TablePictures {
public:
    TableWavepict() : TablePictures(128, "26", 129) {}
};
class TableWaveform : public TableApiCached<TWaveform> {
public:
    TableWaveform() : TableApiCached(125, "28") {}
};
class TableWavemode : public TableApiCached<TWavemode> {
public:
    TableWavemode() : TableApiCached(124, "27") {}
};
// The bulletin documents of the user's language: 201 + language, "301" + language.
class TableSb : public TableDoc {
public:
    TableSb() : TableDoc(201, "301") {}
};
class TableSeconn : public TableDoc {
public:
    TableSeconn() : TableDoc(123, "25") {}
};

class TDatabase {
public:
    // Search indexes, by document-type index.
    static constexpr int INDEX_COUNT = 13;

    explicit TDatabase(DatabaseApi* engine) : m_engine(engine) {}
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Mode 0: nothing. Mode 1: every table attached to the engine, the bulletin documents
    // follow language. Every mode but 0 then points the per-disc tables at disc.
    void Bind(int mode, int language, int disc);

    // The engine name of search index n (0-12); index 12 follows the language above 0.
    std::string IndexName(int n) const;

    DatabaseApi* Engine() const { return m_engine; }
    int Language() const { return m_language; }

    TableSebasic& Sebasic() { return m_sebasic; }
    TableSecat& Secat() { return m_secat; }
    TableModdest& Moddest() { return m_moddest; }
    TableSespecs& Sespecs() { return m_sespecs; }
    TableSeacc& Seacc() { return m_seacc; }
    TableSesyst& Sesyst() { return m_sesyst; }
    TableSedest& Sedest() { return m_sedest; }
    TableSespdesc& Sespdesc() { return m_sespdesc; }
    TableComploc& Comploc() { return m_comploc; }
    TableManlist& Manlist() { return m_manlist; }
    TableMantoc& Mantoc() { return m_mantoc; }
    TableSemicon& Semicon() { return m_semicon; }
    TablePrtmstr& Prtmstr() { return m_prtmstr; }
    TablePrtcat& Prtcat() { return m_prtcat; }
    TableSymcodes& Symcodes() { return m_symcodes; }
    TableFamily& Family() { return m_family; }
    TableKeycode& Keycode() { return m_keycode; }
    TableSemipic& Semipic() { return m_semipic; }
    TableFlowchrt& Flowchrt() { return m_flowchrt; }
    TableFlowtest& Flowtest() { return m_flowtest; }
    TableFlowopt& Flowopt() { return m_flowopt; }
    TableFlowdocs& Flowdocs() { return m_flowdocs; }
    TableModplst& Modplst() { return m_modplst; }
    TableReplg& Replg() { return m_replg; }
    TableSephot& Sephot() { return m_sephot; }
    TableSvrep& Svrep() { return m_svrep; }
    TablePages& Pages() { return m_pages; }
    TableMiscman& Miscman() { return m_miscman; }
    TableWavepict& Wavepict() { return m_wavepict; }
    TableWaveform& Waveform() { return m_waveform; }
    TableWavemode& Wavemode() { return m_wavemode; }
    TableSb& Sb() { return m_sb; }
    TableSeconn& Seconn() { return m_seconn; }

    // Every table, in member order (for binding and checks).
    std::vector<TableApi*> Tables();

private:
    TableSebasic m_sebasic;
    TableSecat m_secat;
    TableModdest m_moddest;
    TableSespecs m_sespecs;
    TableSeacc m_seacc;
    TableSesyst m_sesyst;
    TableSedest m_sedest;
    TableSespdesc m_sespdesc;
    TableComploc m_comploc;
    TableManlist m_manlist;
    TableMantoc m_mantoc;
    TableSemicon m_semicon;
    TablePrtmstr m_prtmstr;
    TablePrtcat m_prtcat;
    TableSymcodes m_symcodes;
    TableFamily m_family;
    TableKeycode m_keycode;
    TableSemipic m_semipic;
    TableFlowchrt m_flowchrt;
    TableFlowtest m_flowtest;
    TableFlowopt m_flowopt;
    TableFlowdocs m_flowdocs;
    TableModplst m_modplst;
    TableReplg m_replg;
    TableSephot m_sephot;
    TableSvrep m_svrep;
    TablePages m_pages;
    TableMiscman m_miscman;
    TableWavepict m_wavepict;
    TableWaveform m_waveform;
    TableWavemode m_wavemode;
    TableSb m_sb;
    TableSeconn m_seconn;
    DatabaseApi* m_engine;
    int m_language = 0;
};
