// The whole chain on the sample catalogue: the local data manager started on the generator's
// discs, a few records read from every table, and a document found on its disc.
#include "data/cursors.h"
#include "data/datamgr.h"
#include "engine_fixture.h"
#include "fw/msgbox.h"
#include "plat/paths.h"
#include "support/qtapp.h"
#include "support/programs.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using testing_support::sampleDiscList;

// Reads up to three records of the whole table; the number of records, or -1 when a record
// could not be read or had no key.
template <class Cursor, class Table> long readSome(Table& table) {
    // The cursor is opened, selected and read in one go, so each table is tried from a fresh
    // state.
    Cursor c(table);
    c.SelectAll();
    // ReadAhead returning false ends the loop early, so a table with one or two records is not an
    // error; -1 comes only from a record that was read and found bad.
    for (int i = 0; i < 3 && c.ReadAhead(2, 0); ++i) {
        if (!c.IsCurrentRecordOk())
            return -1;
        c.CheckInvariants();
    }
    // This is the size of the whole selection, not the number of records read: a table of 500
    // gives 500 after three reads, and an empty one gives 0.
    return static_cast<long>(c.Count());
}

} // namespace

TEST(Sample, TheLocalDataManagerReadsEveryTable) {
    testing_support::qtApp();
    // A generator that was not built skips the test, while one that is there but yields no discs
    // fails it below.
    if (!plat::fileExists(plat::programDirectory() + "tecora-sample"))
        GTEST_SKIP() << "the sample catalogue generator is not built";
    ASSERT_FALSE(sampleDiscList().empty()) << "the sample catalogue could not be made";
    std::string list;
    // The paths are joined with colons and none in front: /a and /b become /a:/b.
    for (const std::string& d : sampleDiscList())
        list += (list.empty() ? "" : ":") + d;
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_DISCS", list.c_str(), 1);
    // Every message box is counted and answered with Cancel, so a request for a disc cannot block
    // the run and still shows up in the check at the end.
    int prompts = 0;
    fw::setMessageBoxResponder(
        [&](const fw::MessageBoxRequest&) { return ++prompts, fw::IDCANCEL; });

    // The manager is made after the environment and the responder are in place, because
    // construction and Start may already need them.
    TDataManagerApiLocal m(LanguageIndexFromResources());
    m.Start();
    EXPECT_EQ(m.Volume().CurrentDisc(), 1);
    // One low bit stands for each disc in the list: three discs give (1 << 3) - 1 = 7.
    EXPECT_EQ(m.Volume().Available(), (1u << sampleDiscList().size()) - 1);

    TDatabase& db = m.Database();
    std::map<std::string, long> counts = {
        {"Sebasic", readSome<CursorSebasic>(db.Sebasic())},
        {"Secat", readSome<CursorSecat>(db.Secat())},
        {"Moddest", readSome<CursorModdest>(db.Moddest())},
        {"Sespecs", readSome<CursorSespecs>(db.Sespecs())},
        {"Seacc", readSome<CursorSelink>(db.Seacc())},
        {"Sesyst", readSome<CursorSelink>(db.Sesyst())},
        {"Sedest", readSome<CursorSedest>(db.Sedest())},
        {"Sespdesc", readSome<CursorSespdesc>(db.Sespdesc())},
        {"Comploc", readSome<CursorComploc>(db.Comploc())},
        {"Manlist", readSome<CursorManlist>(db.Manlist())},
        {"Mantoc", readSome<CursorMantoc>(db.Mantoc())},
        {"Semicon", readSome<CursorSemicon>(db.Semicon())},
        {"Prtmstr", readSome<CursorPrtmstr>(db.Prtmstr())},
        {"Prtcat", readSome<CursorPrtcat>(db.Prtcat())},
        {"Symcodes", readSome<CursorSymcodes>(db.Symcodes())},
        {"Family", readSome<CursorFamily>(db.Family())},
        {"Keycode", readSome<CursorKeycode>(db.Keycode())},
        {"Semipic", readSome<CursorPictures>(db.Semipic())},
        {"Flowchrt", readSome<CursorFlowchrt>(db.Flowchrt())},
        {"Flowtest", readSome<CursorFlowtest>(db.Flowtest())},
        {"Flowopt", readSome<CursorFlowopt>(db.Flowopt())},
        {"Flowdocs", readSome<CursorFlowdocs>(db.Flowdocs())},
        {"Modplst", readSome<CursorModplst>(db.Modplst())},
        {"Replg", readSome<CursorReplg>(db.Replg())},
        {"Sephot", readSome<CursorSephot>(db.Sephot())},
        {"Svrep", readSome<CursorSvrep>(db.Svrep())},
        {"Pages", readSome<CursorDoc>(db.Pages())},
        {"Miscman", readSome<CursorMiscman>(db.Miscman())},
        {"Wavepict", readSome<CursorPictures>(db.Wavepict())},
        {"Waveform", readSome<CursorWaveform>(db.Waveform())},
        {"Wavemode", readSome<CursorWavemode>(db.Wavemode())},
        {"Sb", readSome<CursorDoc>(db.Sb())},
        {"Seconn", readSome<CursorDoc>(db.Seconn())},
    };
    // The map is written by hand, so a table missing from it, or a name entered twice, shows up as
    // a different size.
    ASSERT_EQ(counts.size(), db.Tables().size());
    // Both an unreadable table (-1) and an empty one (0) fail here, each under its own name.
    for (const auto& [table, count] : counts)
        EXPECT_GT(count, 0) << table;

    // A product's category brings its disc (or, on no disc, is refused).
    CursorSebasic products(db.Sebasic());
    CursorSecat categories(db.Secat());
    std::map<int, int> byDisc; // category disc -> products tried
    // The map gains an entry whenever a new disc number is looked up, so the loop stops after
    // three different ones or at the end of the products.
    while (products.ReadAhead(20, 0) && byDisc.size() < 3) {
        std::string k1 = products.TextField(1), k2 = products.TextField(2);
        // The category key is the two product fields joined without a separator. Next follows
        // SeekExact to read the record that CurrentRecord then returns.
        ASSERT_TRUE(categories.SeekExact((k1 + k2).c_str()) && categories.Next()) << k1 << k2;
        int disc = categories.CurrentRecord().DiscNumber();
        // The first lookup creates the entry as 0 and lets the product through; later products of
        // the same disc are skipped, so each disc is requested once.
        if (byDisc[disc]++ > 0)
            continue;
        EXPECT_EQ(m.MakeCategoryAvailable(k1.c_str(), k2.c_str()), disc != 0) << k1 << k2;
        if (disc != 0) {
            EXPECT_EQ(m.Volume().CurrentDisc(), disc);
        }
    }
    // Disc 0 counts as a value too, so at least one real disc has been requested by now.
    EXPECT_GE(byDisc.size(), 2u);
    CursorDoc pages(db.Pages());
    ASSERT_TRUE(pages.Next());
    TDocRefPages page(pages.TextField(0));
    std::optional<std::string> path = m.GetDocumentPath(page);
    ASSERT_TRUE(path) << page.Key();
    EXPECT_TRUE(plat::fileExists(*path)) << *path;
    // All the disc changes above must have happened without asking the user.
    EXPECT_EQ(prompts, 0);
    // The responder refers to the local counter and must not stay installed after it is gone.
    fw::setMessageBoxResponder(nullptr);
}
