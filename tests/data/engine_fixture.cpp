/*
 * Builds two small discs on first use, points the engine at them through the environment, and
 * counts the calls that reach the engine. TestSet::get runs buildDisc once per disc and keeps the
 * directories; UseTestSet publishes them, which has to happen before the engine is opened, so
 * OpenEngine does both in that order. EngineCounter replaces the function pointers in the engine's
 * table with wrappers that add to g_calls and forward through g_real. Those two are shared by the
 * whole file, so two counters must not overlap.
 */
#include "engine_fixture.h"

#include "plat/dynlib.h"
#include "plat/paths.h"

#include <cstdlib>
#include <cstring>
#include <numeric>

namespace data_test {
namespace {

// The counted engine and its original entry points.
DatabaseApi* g_engine = nullptr;
// Copy of the table from before hooking; the wrappers forward through it, so it must stay
// unchanged while they are installed.
KordataEntryPoints g_real{};
// Keyed by entry point name. A name appears with its first call, so an absent one means zero
// calls.
std::map<std::string, int> g_calls;

// The parameter types are deduced from the function pointer each wrapper is assigned to, but R has
// to match the entry point's return type exactly. The count goes up before forwarding, so calls
// that fail are counted too.
#define COUNTED(fn, R)                                                                             \
    template <typename... A> R counted_##fn(A... args) {                                           \
        ++g_calls[#fn];                                                                            \
        return g_real.fn(args...);                                                                 \
    }
COUNTED(SA_CloseApplication, int)
COUNTED(SA_NewStep, int16_t)
COUNTED(SA_DeleteStep, int)
COUNTED(SA_ClearStep, int)
COUNTED(SA_SelectItems, int)
COUNTED(SA_SetStepInfo, int)
COUNTED(SA_GetStepCount, int)
COUNTED(SA_GetStepRange, int)
COUNTED(SA_ExecuteAnd, int16_t)
COUNTED(SA_SetStepFilter, int)
COUNTED(SA_SetStepItemPosition, int)
COUNTED(SA_GetField, int)
COUNTED(SA_GetFieldEx, int)
COUNTED(SA_NotifyAPICDConfigChange, int)
COUNTED(SA_GetCDDescription, int)
COUNTED(SA_GetCDListEntry, int)
#undef COUNTED

std::vector<std::uint8_t> bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Puts value into the first two bytes, low byte first, and leaves the rest zero: 0b011 in 2 bytes
// gives {3, 0}. The size must be at least 2.
std::vector<std::uint8_t> u16(uint16_t value, std::size_t size) {
    std::vector<std::uint8_t> head(size, 0);
    head[0] = static_cast<std::uint8_t>(value & 0xFF);
    head[1] = static_cast<std::uint8_t>(value >> 8);
    return head;
}

// ASSERT_TRUE returns from the enclosing function, which must be void; a failure here ends only
// this helper, not its callers.
void writeDisc(kordata::DiscBuilder& b, const std::string& dir) {
    std::string error;
    ASSERT_TRUE(b.write(dir, error)) << error;
}

// The number counts from 0 and disc from 1. Most tables are the same on both discs, but ids and
// texts derived from disc differ: number 1 gives tables 102 and 202 and blob 452.
void buildDisc(const std::string& dir, int number) {
    kordata::DiscInfo info;
    info.disk = std::to_string(number);
    kordata::DiscBuilder b(info);
    const int disc = number + 1; // as the user counts

    b.defineTable("1", 100, 137, 9);
    b.defineIndex("40", "1");
    const char* models[] = {"KV-2100", "SLV-E12", "AB-100", "kv-1250", "CCD-TR12", "KV-1200"};
    for (int i = 0; i < 6; ++i) {
        // Flags 0-7 are bits of byte 0, while flags 8-15 take one byte each, flag n in byte n - 7.
        // Flag 15 is therefore byte 8, the last of the nine.
        std::vector<std::uint8_t> head(9, 0);
        head[0] = static_cast<std::uint8_t>(1u << i); // flag i
        head[1] = i == 0 ? 1 : 0;                     // flag 8 on KV-2100
        head[8] = i == 0 ? 1 : 0;                     // flag 15 on KV-2100
        std::string model = models[i];
        auto r = b.addRecord("1", head, model + "\tTV\t\tdescription " + model);
        // The index term drops hyphens and is upper case between dollar signs, so "kv-1250" is
        // found as "$KV1250$" while the record keeps its own spelling.
        std::string term = "$";
        for (char c : model)
            if (c != '-')
                term += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        b.addIndexTerm("40", term + "$", r);
    }

    b.defineTable("2", 101, 65, 1);
    b.addRecord("2", std::vector<std::uint8_t>{1}, "TV\tTelevisions");
    b.addRecord("2", std::vector<std::uint8_t>{2}, "VC\tVideo recorders");
    b.addRecord("2", std::vector<std::uint8_t>{0}, "XX\tOn no disc");

    b.defineTable("12", 111, 256, 1);
    b.defineIndex("36", "12");
    b.defineIndex("38", "12");
    for (int i = 0; i < 40; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "P-%03d", i);
        std::string desc = std::string(i % 2 == 0 ? "RED" : "BLUE") + (i < 10 ? " BIG" : " SMALL");
        std::uint8_t flags = static_cast<std::uint8_t>(i % 4); // flag 0 on odd, flag 1 on 2, 3
        auto r = b.addRecord("12", std::vector<std::uint8_t>{flags},
                             std::string(number) + "\t\t" + desc + "\tS\tA1\tCT\t");
        // Skipping two characters drops "P-", so P-015 is indexed as "$P015$".
        b.addIndexTerm("36", "$P" + std::string(number + 2) + "$", r);
        // One record can carry two terms. RED has 20 parts and BIG has 10, and the 5 even parts
        // below 10 have both; tests rely on these counts.
        b.addIndexTerm("38", i % 2 == 0 ? "$RED$" : "$BLUE$", r);
        if (i < 10)
            b.addIndexTerm("38", "$BIG$", r);
    }

    std::string parts = std::to_string(100 + disc);
    b.defineTable(parts, 500 + disc, 256, 1);
    for (int i = 0; i < 3; ++i)
        b.addRecord(parts, "LIST" + std::to_string(i) + "\tdisc " + std::to_string(disc));

    std::string photos = std::to_string(200 + disc);
    b.defineTable(photos, 400 + disc, 74, 10, {450 + disc});
    std::string picture = "PICTURE OF DISC " + std::to_string(disc);
    std::vector<std::uint8_t> photoHead(10, 0);
    // The head repeats the picture's length, 17 bytes for "PICTURE OF DISC 1", and has to agree
    // with the blob added below.
    photoHead[4] = static_cast<std::uint8_t>(picture.size());
    b.addBlob(b.addRecord(photos, photoHead, "PHOTO1"), 450 + disc, bytes(picture));

    // Documents: ABCDEFG.PDF on discs 1 and 2, ONLYTWO.PDF on disc 2, GHOST.PDF on disc 3.
    b.defineTable("24", 122, 66, 2);
    // Bit d of the mask stands for disc d + 1, so 0b100 names a third disc, which the set does not
    // contain. The name is stored without the dot before its extension.
    b.addRecord("24", u16(0b011, 2), "ABCDEFGPDF");
    b.addRecord("24", u16(0b010, 2), "ONLYTWOPDF");
    b.addRecord("24", u16(0b100, 2), "GHOSTPGPDF");
    b.addFile("PAGES" + std::to_string(disc) + "\\ABCDEFG.PDF", bytes("%PDF-1.4 pages"));
    if (disc == 2)
        b.addFile("PAGES2\\ONLYTWO.PDF", bytes("%PDF-1.4 two"));
    b.defineTable("25", 123, 66, 2);
    b.addRecord("25", u16(0b001, 2), "CONN001PDF");
    b.defineTable("301", 201, 66, 2);
    b.addRecord("301", u16(0b001, 2), "B100");
    b.defineTable("303", 203, 66, 2);
    b.addRecord("303", u16(0b011, 2), "B100");
    b.addFile("SBE" + std::to_string(disc) + "\\B100.PDF", bytes("%PDF-1.4 sb"));
    b.addFile("SBG" + std::to_string(disc) + "\\b100.pdf", bytes("%PDF-1.4 sb german"));

    b.defineTable("21", 119, 1501, 1);
    for (int step = 1; step <= 3; ++step) {
        char key[32];
        // Zero padding makes the text order of the keys the same as the step order.
        std::snprintf(key, sizeof key, "C1\t%04d", step);
        b.addRecord("21", std::vector<std::uint8_t>{static_cast<std::uint8_t>(step == 3)},
                    std::string(key) + "\tstep " + std::to_string(step));
    }

    b.defineTable("501", 300, 545, 33, {301, 303});
    std::vector<std::uint8_t> sv(33, 0);
    sv[0] = 1;           // document on disc 1
    sv[2] = 0b10;        // flag 1
    // Each language has six bytes after the first three, with its text length at offset 4.
    // Language 2 starts at 3 + 12, so its length is in byte 19. The lengths must equal those of
    // the two blobs below.
    sv[3 + 4] = 12;      // language 0: 12 bytes
    sv[3 + 12 + 4] = 14; // language 2: 14 bytes
    auto bulletin = b.addRecord("501", sv, "SB-1\tS01\t19990101\tTitle");
    b.addBlob(bulletin, 301, bytes("english text"));
    b.addBlob(bulletin, 303, bytes("deutscher text"));

    b.defineTable("5", 104, 255, 0);
    b.addRecord("5", "A\tEnglish A\t\tGerman A");
    b.addRecord("5", "B\tEnglish B");

    writeDisc(b, dir);
}

} // namespace

EngineCounter::EngineCounter(DatabaseApi& engine) : m_engine(engine) {
    EXPECT_EQ(g_engine, nullptr) << "one counter at a time";
    g_engine = &engine;
    KordataEntryPoints& e = engine.EntryPoints();
    // The copy has to come before the hooks; otherwise g_real would hold the wrappers and each
    // would call itself.
    g_real = e;
    g_calls.clear();
#define HOOK(fn) e.fn = &counted_##fn;
    HOOK(SA_CloseApplication)
    HOOK(SA_NewStep)
    HOOK(SA_DeleteStep)
    HOOK(SA_ClearStep)
    HOOK(SA_SelectItems)
    HOOK(SA_SetStepInfo)
    HOOK(SA_GetStepCount)
    HOOK(SA_GetStepRange)
    HOOK(SA_ExecuteAnd)
    HOOK(SA_SetStepFilter)
    HOOK(SA_SetStepItemPosition)
    HOOK(SA_GetField)
    HOOK(SA_GetFieldEx)
    HOOK(SA_NotifyAPICDConfigChange)
    HOOK(SA_GetCDDescription)
    HOOK(SA_GetCDListEntry)
#undef HOOK
}

EngineCounter::~EngineCounter() {
    // The table is put back only while the engine is still loaded. The counts stay until the next
    // counter clears them.
    if (m_engine.IsLoaded())
        m_engine.EntryPoints() = g_real;
    g_engine = nullptr;
}

int EngineCounter::operator[](const std::string& entry) const {
    // A lookup that inserts nothing. A misspelled or unhooked name also gives 0, so check the
    // spelling when expecting no calls.
    auto it = g_calls.find(entry);
    return it == g_calls.end() ? 0 : it->second;
}

int EngineCounter::Total() const {
    return std::accumulate(g_calls.begin(), g_calls.end(), 0,
                           [](int sum, const auto& kv) { return sum + kv.second; });
}

void EngineCounter::Reset() {
    g_calls.clear();
}

TestSet& TestSet::get() {
    // The static initializer runs once, and later calls return the same set.
    static TestSet* set = [] {
        auto* s = new TestSet;
        for (int number = 0; number < 2; ++number) {
            s->discs.push_back(s->root.path() + "/disc" + std::to_string(number + 1));
            buildDisc(s->discs.back(), number);
        }
        return s;
    }();
    return *set;
}

std::string TestSet::DiscList() const {
    return discs[0] + ":" + discs[1];
}

// Replaces values already set, and builds the discs if no test has done so yet.
void UseTestSet() {
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_DISCS", TestSet::get().DiscList().c_str(), 1);
}

void OpenEngine(DatabaseApi& engine) {
    UseTestSet();
    engine.Open("kordata.dll", 0, "", "", "", "KORA", "");
    ASSERT_TRUE(engine.IsLoaded());
}

bool EngineBuilt() {
    // The names are joined without a separator, so programDirectory has to end in one.
    return plat::fileExists(plat::programDirectory() + "libkordata.so");
}

} // namespace data_test
