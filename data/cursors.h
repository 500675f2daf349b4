// The typed cursors, one per record type. Each is a CursorApiCached over a table of its record
// type and adds only what its records need: Flag(n) where the record has flags (asserting
// that a record was read and that n is in range), and for the troubleshooting tables the keys
// whose parts are numbers: a chart identifier and a step written as four digits ("%04ld"),
// then for options and documents an option written as three digits ("%03ld").
#pragma once

#include "data/cursfsi.h"
#include "data/records.h"

// A cursor whose records keep eight flags in the bits of head byte FLAGBYTE.
template <class T, int FLAGBYTE> class CursorFlags8 : public CursorApiCached<T> {
public:
    explicit CursorFlags8(TableApiCached<T>& table) : CursorApiCached<T>(table) {}

    using CursorApiCached<T>::IsCurrentRecordOk;

    bool Flag(int flagNo) const {
        TECORA_ASSERT(IsCurrentRecordOk());
        TECORA_ASSERT((flagNo >= 0) && (flagNo < 8));
        return ((this->m_buffer.head[FLAGBYTE] >> flagNo) & 1) != 0;
    }
};

class CursorSebasic : public CursorApiCached<TSebasic> {
public:
    static constexpr int FlagsCount = TSebasic::FlagsCount;
    explicit CursorSebasic(TableApiCached<TSebasic>& table) : CursorApiCached(table) {}
    // Flags 0-7: bits of head byte 0; flags 8-15: head byte flagNo - 7, set when not 0.
    bool Flag(int flagNo) const;
};

class CursorSecat : public CursorApiCached<TSecat> {
public:
    explicit CursorSecat(TableApiCached<TSecat>& table) : CursorApiCached(table) {}
};
class CursorModdest : public CursorApiCached<TModdest> {
public:
    explicit CursorModdest(TableApiCached<TModdest>& table) : CursorApiCached(table) {}
};
class CursorSespecs : public CursorApiCached<TSespecs> {
public:
    explicit CursorSespecs(TableApiCached<TSespecs>& table) : CursorApiCached(table) {}
};
class CursorSelink : public CursorFlags8<TSelink, 0> {
public:
    explicit CursorSelink(TableApiCached<TSelink>& table) : CursorFlags8(table) {}
};
class CursorSedest : public CursorApiCached<TSedest> {
public:
    explicit CursorSedest(TableApiCached<TSedest>& table) : CursorApiCached(table) {}
};
class CursorSespdesc : public CursorApiCached<TSespdesc> {
public:
    explicit CursorSespdesc(TableApiCached<TSespdesc>& table) : CursorApiCached(table) {}
};
class CursorComploc : public CursorApiCached<TComploc> {
public:
    explicit CursorComploc(TableApiCached<TComploc>& table) : CursorApiCached(table) {}
};
class CursorManlist : public CursorApiCached<TManlist> {
public:
    explicit CursorManlist(TableApiCached<TManlist>& table) : CursorApiCached(table) {}
};
class CursorMantoc : public CursorApiCached<TMantoc> {
public:
    explicit CursorMantoc(TableApiCached<TMantoc>& table) : CursorApiCached(table) {}
};
class CursorSemicon : public CursorFlags8<TSemicon, 0> {
public:
    explicit CursorSemicon(TableApiCached<TSemicon>& table) : CursorFlags8(table) {}
};
class CursorPrtmstr : public CursorFlags8<TPrtmstr, 0> {
public:
    explicit CursorPrtmstr(TableApiCached<TPrtmstr>& table) : CursorFlags8(table) {}
};
class CursorPrtcat : public CursorApiCached<TPrtcat> {
public:
    explicit CursorPrtcat(TableApiCached<TPrtcat>& table) : CursorApiCached(table) {}
};
class CursorSymcodes : public CursorApiCached<TSymcodes> {
public:
    explicit CursorSymcodes(TableApiCached<TSymcodes>& table) : CursorApiCached(table) {}
};
class CursorFamily : public CursorApiCached<TFamily> {
public:
    explicit CursorFamily(TableApiCached<TFamily>& table) : CursorApiCached(table) {}
};
class CursorKeycode : public CursorApiCached<TKeycode> {
public:
    explicit CursorKeycode(TableApiCached<TKeycode>& table) : CursorApiCached(table) {}
};
class CursorPictures : public CursorApiCached<TPictures> {
public:
    explicit CursorPictures(TableApiCached<TPictures>& table) : CursorApiCached(table) {}
};
class CursorFlowchrt : public CursorApiCached<TFlowChart> {
public:
    explicit CursorFlowchrt(TableApiCached<TFlowChart>& table) : CursorApiCached(table) {}
};

// Flow steps: key chart identifier, tab, step ("%04ld").
class CursorFlowtest : public CursorFlags8<TFlowTest, 0> {
public:
    explicit CursorFlowtest(TableApiCached<TFlowTest>& table) : CursorFlags8(table) {}
    using CursorApiCached::Seek;
    using CursorApiCached::SeekExact;
    using CursorApiCached::Select;
    bool Select(const char* chart, long step) {
        return Select(chart, Number("%04ld", step).c_str());
    }
    bool Seek(const char* chart, long step) { return Seek(chart, Number("%04ld", step).c_str()); }
    bool SeekExact(const char* chart, long step) {
        return SeekExact(chart, Number("%04ld", step).c_str());
    }
};

// Flow options: key chart identifier, tab, step ("%04ld"), tab, option ("%03ld").
class CursorFlowopt : public CursorApiCached<TFlowOpt> {
public:
    explicit CursorFlowopt(TableApiCached<TFlowOpt>& table) : CursorApiCached(table) {}
    using CursorApiCached::Seek;
    using CursorApiCached::Select;
    using CursorApiCached::SelectPrefix;
    bool Select(const char* chart, long step, long option) {
        return Select(chart, Number("%04ld", step).c_str(), Number("%03ld", option).c_str());
    }
    // Every option of a step.
    bool SelectPrefix(const char* chart, long step) {
        return SelectPrefix(chart, Number("%04ld", step).c_str());
    }
    bool Seek(const char* chart, long step) { return Seek(chart, Number("%04ld", step).c_str()); }
    bool Seek(const char* chart, long step, long option) {
        return Seek(chart, Number("%04ld", step).c_str(), Number("%03ld", option).c_str());
    }
};

// Flow documents: key "%s\t%04ld\t%03ld" of chart identifier, step and option.
class CursorFlowdocs : public CursorApiCached<TFlowDoc> {
public:
    explicit CursorFlowdocs(TableApiCached<TFlowDoc>& table) : CursorApiCached(table) {}
    using CursorApiCached::Seek;
    using CursorApiCached::Select;
    bool Select(const char* chart, long step, long option) {
        return Select(chart, Number("%04ld", step).c_str(), Number("%03ld", option).c_str());
    }
    bool Seek(const char* chart, long step, long option) {
        return Seek(chart, Number("%04ld", step).c_str(), Number("%03ld", option).c_str());
    }
};

class CursorModplst : public CursorFlags8<TModplst, 0> {
public:
    explicit CursorModplst(TableApiCached<TModplst>& table) : CursorFlags8(table) {}
};
class CursorReplg : public CursorFlags8<TReplg, 0> {
public:
    explicit CursorReplg(TableApiCached<TReplg>& table) : CursorFlags8(table) {}
};
class CursorSephot : public CursorApiCached<TPhoto> {
public:
    explicit CursorSephot(TableApiCached<TPhoto>& table) : CursorApiCached(table) {}
};
// Bulletins: flags in head byte 2.
class CursorSvrep : public CursorFlags8<TSvRep, 2> {
public:
    explicit CursorSvrep(TableApiCached<TSvRep>& table) : CursorFlags8(table) {}
    // The text of the bulletin last read, in language (language 0's when it has none there).
    std::unique_ptr<tMemFile> ReadText(int language) {
        auto [field, size] = CurrentRecord().TextBlob(language);
        return ReadBlobCurrent(field, size);
    }
};
class CursorDoc : public CursorApiCached<TPages> {
public:
    explicit CursorDoc(TableApiCached<TPages>& table) : CursorApiCached(table) {}
};
class CursorMiscman : public CursorApiCached<TMisc> {
public:
    explicit CursorMiscman(TableApiCached<TMisc>& table) : CursorApiCached(table) {}
};
class CursorWaveform : public CursorApiCached<TWaveform> {
public:
    explicit CursorWaveform(TableApiCached<TWaveform>& table) : CursorApiCached(table) {}
};
class CursorWavemode : public CursorApiCached<TWavemode> {
public:
    explicit CursorWavemode(TableApiCached<TWavemode>& table) : CursorApiCached(table) {}
};
