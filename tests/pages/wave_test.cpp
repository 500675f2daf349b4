// The waveform viewers: the cascade of the four lists on the data set of wave_fixture.h (each
// level narrowing the next, " All...", a pin listed once, a mode choice changing no list, modes
// the mode table lacks), the details, the picture and pin layout look-ups, and the dialogs on a
// fake of the shell with the real document viewer: the viewer at the waveform's page, a
// waveform without picture, "Enlarge...", and the single waveform by name.
#include "wave_fixture.h"

#include "data/datamgr.h"
#include "data/memfile.h"
#include "docs/pdflink.h"
#include "fw/combobox.h"
#include "fw/command.h"
#include "fw/msgbox.h"
#include "fw/winattr.h"
#include "pages/repair/wavedlg.h"
#include "pages/repair/waveform.h"
#include "pages/repair/waves.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "ui/bitmapwin.h"

#include <gtest/gtest.h>

namespace wave_test {
namespace {

using waves::Item;
using Items = std::vector<Item>;

// These are the texts the lists show for two of the modes. The cascade's Mode() gives the short
// code instead, so choosing NTSC makes Selected() return "NTSC colour bars" but Mode() return
// "NTSC".
const char* const PAL = "PAL colour bars";
const char* const NTSC = "NTSC colour bars";

// The tab ends the key, so "tv-1\tmore" gives TV1 and nothing of "more". A name made of dropped
// characters alone gives the same empty key as an empty name.
TEST(WaveModel, TheModelKeyDropsHyphensSpacesAndSlashesInCapitalsUpToATab) {
    const struct {
        const char* model;
        const char* key;
    } cases[] = {
        {"ab-12 x1", "AB12X1"},
        {"KV/29 X-1", "KV29X1"},
        {"tv-1\tmore", "TV1"},
        {"", ""},
        {"- /", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waves::NormalModel(c.model), c.key) << c.model;
}

// Holds the cascade in a member so that Revisions() can read it after a test has made its choices.
// Open() has to run first, because m_cascade is null until then.
class CascadeTest : public WaveTest {
protected:
    waves::WaveCascade& Open(int language = 0) {
        m_cascade = std::make_unique<waves::WaveCascade>(Database(), language);
        EXPECT_TRUE(m_cascade->Open(MODEL));
        return *m_cascade;
    }
    // Packs the revision counts of the lists into one number, four bits to a list, so that one
    // comparison covers them all. Four lists at revision 1 give 0x1111, and a rebuild of one of
    // them changes its digit.
    unsigned Revisions() const {
        unsigned sum = 0;
        for (int level = 0; level < waves::LISTS; ++level)
            sum = sum * 16 + m_cascade->Revision(level);
        return sum;
    }
    std::unique_ptr<waves::WaveCascade> m_cascade;
};

TEST_F(CascadeTest, OpeningFillsEveryListFromTheModelsFirstRecord) {
    waves::WaveCascade& c = Open();
    EXPECT_EQ(c.Model(), "AB12X1");
    // An entry carries the first record that has its text. " All...", Power and IC1 therefore all
    // lead to record 1, while Video leads to record 4.
    EXPECT_EQ(c.Items(waves::SECTION),
              (Items{{" All...", RecordOf(1)}, {"Power", RecordOf(1)}, {"Video", RecordOf(4)}}));
    EXPECT_EQ(c.Selected(waves::SECTION), " All...");
    EXPECT_EQ(c.Section(), " All...");
    // Every section's devices, none of the neighbouring models'.
    EXPECT_EQ(c.Items(waves::DEVICE),
              (Items{{"IC1", RecordOf(1)}, {"IC2", RecordOf(4)}, {"IC3", RecordOf(7)}}));
    EXPECT_EQ(c.Selected(waves::DEVICE), "IC1");
    // Pin 1 is measured in two modes and listed once.
    EXPECT_EQ(c.Items(waves::PIN),
              (Items{{"1 - Supply", RecordOf(1)}, {"5 - Clock", RecordOf(3)}}));
    // The modes are those of the selected pin alone. Record 3 is also a PAL measurement, but it
    // belongs to pin 5 and so adds no entry here.
    EXPECT_EQ(c.Items(waves::MODE), (Items{{PAL, RecordOf(1)}, {NTSC, RecordOf(2)}}));
    EXPECT_EQ(c.Selected(waves::MODE), PAL);

    // No choice has been made yet. The details come from the record of the entries selected on
    // opening, which is record 1 in all four lists.
    const waves::Details& d = c.Shown();
    EXPECT_EQ(d.record, RecordOf(1));
    EXPECT_EQ(d.comments, "Comment 1");
    EXPECT_EQ(d.ground, "Ground 1");
    EXPECT_EQ(d.description, "Description 1");
    EXPECT_EQ(d.picture, "W01");
    EXPECT_EQ(d.partNumber, "P-IC1");
}

TEST_F(CascadeTest, ASectionOffersOnlyItsDevicesAndAllSectionsBringsTheRestBack) {
    waves::WaveCascade& c = Open();
    // A copy, not a reference, so that the comparison at the end is against the list as it stood
    // before the choices.
    const Items sections = c.Items(waves::SECTION);
    const unsigned sectionRevision = c.Revision(waves::SECTION);

    c.ChooseSection({"Power", RecordOf(1)});
    EXPECT_EQ(c.Section(), "Power");
    // IC3 belongs to Power although its record 7 lies behind Video's records 4 to 6. The filter
    // must therefore look through all of the model's records and not stop where the section first
    // changes.
    EXPECT_EQ(c.Items(waves::DEVICE), (Items{{"IC1", RecordOf(1)}, {"IC3", RecordOf(7)}}));

    c.ChooseSection({"Video", RecordOf(4)});
    EXPECT_EQ(c.Items(waves::DEVICE), (Items{{"IC2", RecordOf(4)}}));
    EXPECT_EQ(c.Items(waves::PIN), (Items{{"3 - Video out", RecordOf(4)}}));
    // A choice runs down through all the lists below it to the details: Video leads to IC2, its
    // pin 3 and record 4.
    EXPECT_EQ(c.Shown().record, RecordOf(4));

    c.ChooseSection({" All...", RecordOf(1)});
    EXPECT_EQ(c.Section(), " All...");
    EXPECT_EQ(c.Items(waves::DEVICE),
              (Items{{"IC1", RecordOf(1)}, {"IC2", RecordOf(4)}, {"IC3", RecordOf(7)}}));
    // The section list itself is never rebuilt by a choice in it.
    EXPECT_EQ(c.Items(waves::SECTION), sections);
    EXPECT_EQ(c.Revision(waves::SECTION), sectionRevision);
    EXPECT_EQ(c.Selected(waves::SECTION), " All...");
}

TEST_F(CascadeTest, ADeviceKeepsTheListsAboveAndRebuildsPinsAndModesFromItsFirstRecord) {
    waves::WaveCascade& c = Open();
    // The revisions show that a list was not rebuilt at all. Comparing the entries alone would
    // miss a rebuild that gives the same contents.
    const unsigned sections = c.Revision(waves::SECTION);
    const unsigned devices = c.Revision(waves::DEVICE);
    const Items deviceItems = c.Items(waves::DEVICE);

    c.ChooseDevice({"IC3", RecordOf(7)});
    EXPECT_EQ(c.Revision(waves::SECTION), sections);
    EXPECT_EQ(c.Revision(waves::DEVICE), devices);
    EXPECT_EQ(c.Items(waves::DEVICE), deviceItems);
    EXPECT_EQ(c.Device(), "IC3");
    // Both lower lists start again from record 7, the one the chosen device carries, so nothing of
    // IC1's pins or modes may remain.
    EXPECT_EQ(c.Items(waves::PIN), (Items{{"2 - Drive", RecordOf(7)}}));
    EXPECT_EQ(c.Items(waves::MODE), (Items{{"Standby", RecordOf(7)}}));
    EXPECT_EQ(c.Shown().partNumber, "P-IC3");

    c.ChooseDevice({"IC1", RecordOf(1)});
    c.ChoosePin({"5 - Clock", RecordOf(3)});
    // The entry reads "5 - Clock", but Pin() gives the bare pin number without the description.
    EXPECT_EQ(c.Pin(), "5");
    EXPECT_EQ(c.Revision(waves::DEVICE), devices);
    // PAL now carries record 3, where it carried record 1 under pin 1. The same text leads to
    // another waveform once the pin changes, so a mode entry is good only for the pin it was
    // listed under.
    EXPECT_EQ(c.Items(waves::MODE), (Items{{PAL, RecordOf(3)}}));
    EXPECT_EQ(c.Shown().picture, "W03");
}

TEST_F(CascadeTest, AModeChangesOnlyTheDetails) {
    waves::WaveCascade& c = Open();
    // Taken after Open(), which itself fills the lists. From here on a change in any digit means
    // that the mode choice rebuilt a list.
    const unsigned before = Revisions();
    c.ChooseMode({NTSC, RecordOf(2)});
    EXPECT_EQ(Revisions(), before);
    EXPECT_EQ(c.Mode(), "NTSC");
    EXPECT_EQ(c.Selected(waves::MODE), NTSC);
    const waves::Details& d = c.Shown();
    EXPECT_EQ(d.record, RecordOf(2));
    EXPECT_EQ(d.comments, "Comment 2");
    EXPECT_EQ(d.ground, "Ground 2");
    EXPECT_EQ(d.description, "Description 2");
    EXPECT_EQ(d.picture, "W02");
}

// XX and YY are not in the mode table: both show as empty entries, and each still leads to
// its own waveform.
TEST_F(CascadeTest, ModesTheModeTableLacksAreEachListed) {
    waves::WaveCascade& c = Open();
    c.ChooseDevice({"IC2", RecordOf(4)});
    // An assertion that stops the test, because the choice below relies on the second empty entry
    // carrying record 6.
    ASSERT_EQ(c.Items(waves::MODE),
              (Items{{PAL, RecordOf(4)}, {"", RecordOf(5)}, {"", RecordOf(6)}}));
    // The text is empty in both entries, so the record number has to decide. Record 6 gives mode
    // YY and picture W06, whereas a search by text would end at XX.
    c.ChooseMode({"", RecordOf(6)});
    EXPECT_EQ(c.Mode(), "YY");
    EXPECT_EQ(c.Shown().picture, "W06");
}

TEST_F(CascadeTest, TheSectionIsInTheUsersLanguageWhenItHasOne) {
    waves::WaveCascade& c = Open(1);
    // Only Power has another text in language 1. Video stays as it is, and the records behind the
    // entries do not change with the language.
    EXPECT_EQ(c.Items(waves::SECTION),
              (Items{{" All...", RecordOf(1)}, {"Netzteil", RecordOf(1)}, {"Video", RecordOf(4)}}));
    // The choice hands back the translated text, so the devices have to be filtered by the
    // section's text in that same language. Comparing it with "Power" would find none.
    c.ChooseSection({"Netzteil", RecordOf(1)});
    EXPECT_EQ(c.Items(waves::DEVICE), (Items{{"IC1", RecordOf(1)}, {"IC3", RecordOf(7)}}));
}

TEST_F(CascadeTest, AModelWithoutWaveformsLeavesEveryListEmpty) {
    // The last name is the fixture's model key without its final character. It must find nothing,
    // which shows that the whole key is compared and not just its beginning.
    for (const char* model : {"zz-1", "", "AB12X"}) {
        waves::WaveCascade c(Database(), 0);
        EXPECT_FALSE(c.Open(model)) << model;
        EXPECT_FALSE(c.HasRecords());
        for (int level = 0; level < waves::LISTS; ++level)
            EXPECT_TRUE(c.Items(level).empty()) << model << " " << level;
        // Record 1 exists in the data set but belongs to another model. A choice made on a cascade
        // without records must not bring that record's pins or picture in.
        c.ChooseDevice({"IC1", RecordOf(1)});
        EXPECT_TRUE(c.Items(waves::PIN).empty());
        EXPECT_TRUE(c.Shown().picture.empty());
    }
}

TEST_F(WaveTest, ThePinLayoutComesThroughPartsMasterSemiconductorAndPicture) {
    // The caller gets the picture as a memory file of its own. Null means that one of the look-ups
    // on the way found nothing.
    std::unique_ptr<tMemFile> found = waves::PinLayout(Database(), "P-IC1");
    ASSERT_NE(found, nullptr);
    std::vector<std::uint8_t> read(static_cast<std::size_t>(found->Size()));
    // Reading as many bytes as Size() reports must succeed in one call. The comparison below then
    // covers the whole picture and not just its start.
    ASSERT_EQ(found->Read(read.data(), found->Size()), found->Size());
    EXPECT_EQ(read, PinLayoutBytes());

    // no semiconductor for the type, no picture for the key, no part, no number
    for (const char* number : {"P-IC2", "P-IC3", "P-NONE", ""})
        EXPECT_EQ(waves::PinLayout(Database(), number), nullptr) << number;
}

TEST_F(WaveTest, APictureNameResolvesToItsFileOnlyWhenTheFileIsThere) {
    std::optional<std::string> path = waves::PicturePath(Shell().DataManager(), "W04");
    ASSERT_TRUE(path);
    EXPECT_TRUE(plat::fileExists(*path));
    // Only the file name is looked for, since the directory in front of it depends on where the
    // fixture put the data set. The look-up adds the .PDF ending to the name from the record.
    EXPECT_NE(path->find("W04.PDF"), std::string::npos) << *path;
    EXPECT_FALSE(waves::PicturePath(Shell().DataManager(), "WMISSING"));
    // A 14-character name is its own file, not the one of its first 11 characters.
    path = waves::PicturePath(Shell().DataManager(), "W1234567890ABC");
    ASSERT_TRUE(path);
    EXPECT_NE(path->find("W1234567890ABC.PDF"), std::string::npos) << *path;
    EXPECT_FALSE(waves::PicturePath(Shell().DataManager(), ""));
}

// ---- the dialogs ----

class WaveDialogTest : public WaveTest {
protected:
    // The dialog gets no parent, so m_dialog alone owns it. It is shown and not run modally, which
    // lets the test go on and send it commands.
    TWaveFormDialog& Open(const char* model = MODEL) {
        m_dialog = std::make_unique<TWaveFormDialog>(nullptr, Shell(), model);
        m_dialog->create();
        m_dialog->resize(1000, 700);
        m_dialog->show();
        return *m_dialog;
    }
    // Reads the texts in the order of the box, which can differ from the order in the cascade: the
    // modes are sorted here.
    std::vector<std::string> ListTexts(int level) const {
        std::vector<std::string> texts;
        fw::TComboBox* combo = m_dialog->List(level);
        for (int i = 0; i < combo->count(); ++i)
            texts.push_back(combo->getString(i));
        return texts;
    }
    // An index below zero means no selection. It is turned into "(none)" because an empty text is
    // a real entry among the modes.
    std::string SelectedText(int level) const {
        fw::TComboBox* combo = m_dialog->List(level);
        return combo->getSelIndex() < 0 ? "(none)" : combo->getString(combo->getSelIndex());
    }
    // What the user's choice of text in the list of level does.
    void Choose(int level, const std::string& text) {
        fw::TComboBox* combo = m_dialog->List(level);
        // The search starts before the first entry. Of entries with equal texts it can reach just
        // one, so a test that needs a particular empty mode picks it by its item data.
        const int index = combo->findStringExact(-1, text);
        ASSERT_GE(index, 0) << text;
        // The index is set before the notification goes out, since the command says only which
        // list changed and the dialog has to read the new selection from the box.
        combo->setSelIndex(index);
        Notify(level);
    }
    // The selection change the list of level tells the dialog.
    void Notify(int level) {
        // Indexed by level, so the order of the control ids must follow the order of the list
        // constants in waves.
        const int ids[] = {IDC_WAVE_SECTION, IDC_WAVE_DEVICE, IDC_WAVE_PIN, IDC_WAVE_MODE};
        fw::dispatchCommand(m_dialog.get(),
                            fw::Command{ids[level], fw::CBN_SELCHANGE, m_dialog->List(level), 0});
    }
    void TearDown() override {
        // The dialog was built on Shell(), so it is destroyed before the base class does its own
        // clean-up.
        m_dialog.reset();
        WaveTest::TearDown();
    }
    std::unique_ptr<TWaveFormDialog> m_dialog;
};

using Texts = std::vector<std::string>;

TEST_F(WaveDialogTest, TheViewerShowsTheFirstWaveformWithItsDetailsPictureAndPinLayout) {
    TWaveFormDialog& d = Open();
    // The title shows the model as it was passed in, not the key AB12X1 that the search uses.
    EXPECT_EQ(fw::windowText(&d), "Waveform viewer - ab-12 x1");
    EXPECT_EQ(ListTexts(waves::SECTION), (Texts{" All...", "Power", "Video"}));
    EXPECT_EQ(SelectedText(waves::SECTION), " All...");
    EXPECT_EQ(ListTexts(waves::DEVICE), (Texts{"IC1", "IC2", "IC3"}));
    EXPECT_EQ(ListTexts(waves::PIN), (Texts{"1 - Supply", "5 - Clock"}));
    // The box sorts by text, while the cascade lists PAL first. PAL is still the selected entry
    // although it stands at index 1, so the index in the box must not be used as an index into the
    // cascade's items.
    EXPECT_EQ(ListTexts(waves::MODE), (Texts{NTSC, PAL}));
    EXPECT_EQ(SelectedText(waves::MODE), PAL);
    EXPECT_EQ(d.itemText(IDC_WAVE_DESCRIPTION), "Description 1");
    EXPECT_EQ(d.itemText(IDC_WAVE_COMMENTS), "Comment 1");
    EXPECT_EQ(d.itemText(IDC_WAVE_GROUND), "Ground 1");
    EXPECT_TRUE(d.Viewer().HasDocument());
    ASSERT_NE(d.PinLayout(), nullptr);
    EXPECT_TRUE(d.PinLayout()->HasImage());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(WaveDialogTest, ChoicesInTheListsNarrowTheListsBelowThem) {
    TWaveFormDialog& d = Open();
    Choose(waves::SECTION, "Video");
    EXPECT_EQ(ListTexts(waves::SECTION), (Texts{" All...", "Power", "Video"}));
    EXPECT_EQ(SelectedText(waves::SECTION), "Video");
    EXPECT_EQ(ListTexts(waves::DEVICE), (Texts{"IC2"}));
    // The two empty texts sort to the front, so PAL of record 4 stands last. The description that
    // follows is still that of record 4, which shows that the selection follows the record and not
    // the first line of the box.
    EXPECT_EQ(ListTexts(waves::MODE), (Texts{"", "", PAL}));
    EXPECT_EQ(d.itemText(IDC_WAVE_DESCRIPTION), "Description 4");
    // P-IC2's semiconductor type is unknown: no pin layout.
    EXPECT_FALSE(d.PinLayout()->HasImage());

    Choose(waves::SECTION, " All...");
    Choose(waves::DEVICE, "IC1");
    EXPECT_EQ(ListTexts(waves::DEVICE), (Texts{"IC1", "IC2", "IC3"}));
    EXPECT_EQ(SelectedText(waves::DEVICE), "IC1");
    // The layout comes back with IC1, so it is looked up again for the chosen device and not just
    // cleared once.
    EXPECT_TRUE(d.PinLayout()->HasImage());
    Choose(waves::PIN, "5 - Clock");
    EXPECT_EQ(ListTexts(waves::MODE), (Texts{PAL}));
    EXPECT_EQ(d.itemText(IDC_WAVE_DESCRIPTION), "Description 3");
}

// The view must not go on showing the previous waveform's picture beside the details of one
// whose picture is not in the data set.
TEST_F(WaveDialogTest, AWaveformWithoutItsPictureEmptiesTheView) {
    TWaveFormDialog& d = Open();
    Choose(waves::DEVICE, "IC2");
    // Without a picture in the view at this point, the check for an empty view further down would
    // prove nothing.
    ASSERT_TRUE(d.Viewer().HasDocument());
    // Both entries have the same empty text, so Choose() cannot tell them apart. The record kept
    // as item data picks the right one.
    fw::TComboBox* modes = d.List(waves::MODE);
    // The two empty entries are XX (record 5, no picture file) and YY (record 6).
    for (int i = 0; i < modes->count(); ++i)
        if (modes->getItemData(i) == RecordOf(5))
            modes->setSelIndex(i);
    Notify(waves::MODE);
    EXPECT_EQ(d.Cascade().Shown().picture, "WMISSING");
    EXPECT_EQ(d.itemText(IDC_WAVE_DESCRIPTION), "Description 5");
    EXPECT_FALSE(d.Viewer().HasDocument());
    // Within the viewer a missing picture just leaves the view empty. ShowWaveform(), asked for
    // the same name, reports "Page not found".
    EXPECT_TRUE(m_messages.empty());

    // The way back matters too: an emptied view must take the next picture that exists.
    Choose(waves::MODE, PAL);
    EXPECT_TRUE(d.Viewer().HasDocument());
}

TEST_F(WaveDialogTest, EnlargeOpensTheShownWaveformAlone) {
    TWaveFormDialog& d = Open();
    Choose(waves::MODE, NTSC);
    // Filled by the responder while the dialog is running, because the dialog cannot be relied on
    // after the command has returned.
    std::string shown;
    bool hadDocument = false;
    fw::setModalResponder([&](QDialog& dialog) -> std::optional<int> {
        auto* single = dynamic_cast<TSimpleWaveFormDialog*>(&dialog);
        // Another kind of dialog is cancelled without setting anything, so shown stays empty and
        // the test fails.
        if (single == nullptr)
            return int(fw::IDCANCEL);
        shown = fw::windowText(single);
        hadDocument = single->Viewer().HasDocument();
        return int(fw::IDCANCEL);
    });
    fw::dispatchCommand(&d, fw::Command{CM_WAVE_ENLARGE, 0, nullptr, 0});
    EXPECT_EQ(shown, "Waveform");
    EXPECT_TRUE(hadDocument);
}

TEST_F(WaveDialogTest, AModelWithoutWaveformsShowsEmptyListsAndNothingToEnlarge) {
    TWaveFormDialog& d = Open("zz-1");
    EXPECT_EQ(fw::windowText(&d), "Waveform viewer - zz-1");
    for (int level = 0; level < waves::LISTS; ++level)
        EXPECT_EQ(d.List(level)->count(), 0);
    EXPECT_FALSE(d.Viewer().HasDocument());
    // Counts dialogs of whatever kind, so that not even a message box can pass unnoticed.
    int ran = 0;
    fw::setModalResponder([&](QDialog&) -> std::optional<int> {
        ++ran;
        return int(fw::IDCANCEL);
    });
    fw::dispatchCommand(&d, fw::Command{CM_WAVE_ENLARGE, 0, nullptr, 0});
    EXPECT_EQ(ran, 0);
    // The command does not stay silent: one beep tells the user that there is nothing to enlarge.
    EXPECT_EQ(plat::beepCount(), 1);
}

TEST_F(WaveTest, TheEntriesRunTheViewerAndTheSingleWaveformByName) {
    std::vector<std::string> ran;
    // Both entry functions run a dialog of their own, which the test can see only from here. The
    // title and the state of the view are written into one text for each dialog, so the list also
    // shows their order.
    fw::setModalResponder([&](QDialog& dialog) -> std::optional<int> {
        std::string text = fw::windowText(&dialog);
        if (auto* viewer = dynamic_cast<TWaveFormDialog*>(&dialog))
            text += viewer->Viewer().HasDocument() ? " shown" : " empty";
        if (auto* single = dynamic_cast<TSimpleWaveFormDialog*>(&dialog))
            text += single->Viewer().HasDocument() ? " shown" : " empty";
        ran.push_back(text);
        return int(fw::IDCANCEL);
    });
    EXPECT_TRUE(RunWaveformViewer(Shell(), nullptr, MODEL));
    // The result is false for a model without waveforms, yet the viewer does run, as "zz-1 empty"
    // in the list shows.
    EXPECT_FALSE(RunWaveformViewer(Shell(), nullptr, "zz-1"));
    EXPECT_TRUE(ShowWaveform(Shell(), nullptr, "W07"));
    EXPECT_EQ(ran, (std::vector<std::string>{"Waveform viewer - ab-12 x1 shown",
                                             "Waveform viewer - zz-1 empty", "Waveform shown"}));
    EXPECT_TRUE(m_messages.empty());

    // A name without a file tells so and opens no empty box.
    for (const char* name : {"WMISSING", ""}) {
        ran.clear();
        m_messages.clear();
        EXPECT_FALSE(ShowWaveform(Shell(), nullptr, name)) << name;
        EXPECT_TRUE(ran.empty()) << name;
        // Exactly one message for each name, and the empty name is treated like a name without a
        // file.
        EXPECT_EQ(m_messages, (std::vector<std::string>{"Page not found"})) << name;
    }
}

} // namespace
} // namespace wave_test
