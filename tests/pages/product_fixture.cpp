/*
 * Builds a two-disc data set on first use and runs the application against it for the page tests.
 * SetUp checks for the engine library, points the environment at the discs and a temporary
 * directory, then installs responders that record and answer message boxes and dialogs. A test
 * then calls StartApp, drives pages through Send, and reads the recorded messages, dialogs and
 * opened documents. TearDown destroys the application before removing the responders, since these
 * refer to the fixture.
 */
#include "product_fixture.h"

#include "app/mainframe.h"
#include "data/datamgr.h"
#include "docs/pdflink.h"
#include "engine/builder.h"
#include "fw/command.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "notes/notetree.h"
#include "pages/product/prodabc.h"
#include "pages/product/proddlg.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "plat/profile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace product_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Low byte first: 0b10 gives {2, 0}. Bit 0 stands for disc 1 and bit 1 for disc 2, matching where
// buildDisc puts the files.
Bytes mask(std::uint16_t discs) {
    return {static_cast<std::uint8_t>(discs & 0xFF), static_cast<std::uint8_t>(discs >> 8)};
}

// A product head: flags 0-7 in the bits of byte 0, 8-15 one byte each.
Bytes productHead(std::initializer_list<int> flags) {
    // Nine bytes hold flags 0 to 15 and no more: flag 15 lands in head[8]. For AB-100, flags 0, 1,
    // 6 and 7 make byte 0 0xC3, and 8, 9 and 11 set bytes 1, 2 and 4.
    Bytes head(9, 0);
    for (int f : flags) {
        if (f < 8)
            head[0] = static_cast<std::uint8_t>(head[0] | (1u << f));
        else
            head[static_cast<std::size_t>(f - 7)] = 1;
    }
    return head;
}

// Index terms drop hyphens, spaces and slashes, go to upper case and are framed by dollar signs,
// so ABC/D-1 becomes $ABCD1$. The cast to unsigned char keeps toupper defined for characters above
// 127.
std::string term(std::string_view model) {
    std::string t = "$";
    for (char c : model)
        if (c != '-' && c != ' ' && c != '/')
            t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t + "$";
}

Bytes picture() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(png.begin(), png.end());
}

struct Product {
    const char* model;
    const char* code;
    const char* sub;
    const char* description;
    const char* photo;
    const char* date;
    const char* connections;
    // Each list's backing array lives as long as PRODUCTS because it is initialised in place; a
    // copy of a Product would only point to the same array.
    std::initializer_list<int> flags;
};

// The order matters: records are added in this sequence and tests expect their numbers counted
// from 0, AB-200 as 1 and RK-1 as 5. Insert new products at the end.
const Product PRODUCTS[] = {
    {"AB-100",
     "TV",
     "01",
     "Colour TV 100",
     "PAB100",
     "1996/01/03",
     "CN00001PDF",
     {0, 1, 6, 7, 8, 9, 11}},
    {"AB-200", "TV", "01", "Wide TV 200", "", "1997/02/02", "", {10}},
    {"ABC/D-1", "TV", "01", "Odd name", "", "1998", "", {13}},
    {"KV-10", "VR", "01", "Video recorder", "", "1999/05/05", "", {}},
    {"KV-20", "VR", "01", "Video recorder 20", "", "1999/06/06", "", {}},
    {"RK-1", "AC", "01", "Remote control", "", "1997/01/15", "", {}},
    {"SPEC-MANY", "TV", "01", "Many specifications", "", "2000/01/01", "", {6}},
    {"TW-5", "TW", "01", "Other television", "", "2001/01/01", "", {6, 7}},
    {"ZZ-9", "XX", "01", "No category", "", "2002/02/02", "", {}},
};

void buildDisc(const std::string& dir, int number) {
    kordata::DiscInfo info;
    info.disk = std::to_string(number);
    kordata::DiscBuilder b(info);
    const int disc = number + 1;

    // The last number matches the size of the head passed with each record: 9 bytes here, 0 for
    // tables whose records are text alone.
    b.defineTable("1", 100, 137, 9);
    b.defineIndex("40", "1");
    b.defineIndex("41", "1");
    for (const Product& p : PRODUCTS) {
        std::string text = std::string(p.model) + "\t" + p.code + "\t" + p.sub + "\t" +
                           p.description + "\t" + p.photo + "\t" + p.date + "\t" + p.connections;
        auto r = b.addRecord("1", productHead(p.flags), text);
        b.addIndexTerm("40", term(p.model), r);
        // The category index takes the bare code, without the dollar framing of the model index.
        b.addIndexTerm("41", p.code, r);
    }

    b.defineTable("2", 101, 65, 1);
    b.addRecord("2", Bytes{0}, "AC01\tAccessories");
    b.addRecord("2", Bytes{1}, "CD01\tCompact disc players");
    b.addRecord("2", Bytes{1}, "TV01\tTelevisions");
    b.addRecord("2", Bytes{1}, "TV03\tTELE");
    b.addRecord("2", Bytes{1}, "TW01\tTelevisions");
    b.addRecord("2", Bytes{2}, "VR01\tVideo recorders");
    b.addRecord("2", Bytes{1}, "WM01\t");

    b.defineTable("3", 102, 64, 0);
    // The empty fourth destination is deliberate input: the page is expected to list only three.
    for (const char* d : {"EUR", "ME", "UK", ""})
        b.addRecord("3", std::string("AB-100\t") + d);
    b.defineTable("18", 116, 255, 0);
    b.addRecord("18", "EUR\tEurope");
    b.addRecord("18", "ME\t");
    b.addRecord("18", "UK\tUnited Kingdom");

    b.defineTable("4", 103, 1024, 0);
    b.addRecord("4", "AB100\t$$$$\tFEA\t\tSleep timer\t\t15 to 120\nminutes\t");
    b.addRecord("4", "AB100\t$$$$\tFEA\t\tTeletext\t\t\t");
    b.addRecord("4", "AB100\tC010\tCON\t\tAV1\t\tRGB\t");
    b.addRecord("4", "AB100\tC010\tCON\t\tAV2\t\t\t");
    b.addRecord("4", "AB100\tP040\tPIC\tU07\t45.25\t855.25\t\t");
    // Neither X999 nor U99 has a description in table 5, so this line is expected to show only its
    // group and the value 5.
    b.addRecord("4", "AB100\tX999\tGEN\tU99\t5\t\t\t");
    for (int i = 0; i < 30; ++i) {
        char value[8];
        std::snprintf(value, sizeof value, "%02d", i);
        // Each record yields 106 characters of page text: a tab, 100 x's, two digits, a space and
        // a line end. Nineteen lines make 2014, below the 2048 limit, and twenty make 2120, so the
        // text ends there.
        b.addRecord("4", "SPECMANY\tI001\tG01\t\t" + std::string(100, 'x') + value + "\t\t\t");
    }
    b.defineTable("5", 104, 255, 0);
    for (const char* d : {"FEA\tFeatures", "CON\tConnections", "PIC\tPicture", "GEN\tGeneral",
                          "C010\tScart socket", "P040\tTuning range", "U07\tMHz"})
        b.addRecord("5", d);

    b.defineTable("8", 107, 129, 1);
    b.addRecord("8", Bytes{0x02}, "AB100\tService manual AB-100\tSM00001A1\tSERVICE MANUAL");
    b.addRecord("8", Bytes{0x00}, "AB100\tLeaflet\tLF00001PDF\tLEAFLET");
    b.addRecord("8", Bytes{0x00}, "TV\tTechnical guide\tTG00001PDF\tTECHNICAL GUIDE");
    // The lower-case reference must still merge with SM00001A1 above, joining both descriptions in
    // one row.
    b.addRecord("8", Bytes{0x02}, "FAM1\tService manual chassis FAM1\tsm00001a1\tSERVICE MANUAL");
    b.addRecord("8", Bytes{0x00}, "FAM1\tShort\tA\tSHORT");
    b.defineTable("19", 117, 64, 0);
    // This link from model to family is what brings the FAM1 documents into the list of AB-100.
    b.addRecord("19", "AB100\tFAM1");

    b.defineTable("6", 105, 65, 1);
    b.addRecord("6", Bytes{0x00}, "AB-100\tEUR\tRK-1");
    b.addRecord("6", Bytes{0x02}, "AB-100\tEUR\tXX-404");
    b.addRecord("6", Bytes{0x00}, "AB-100\tEUR\tK");
    b.addRecord("6", Bytes{0x00}, "AB-100\tUK\tKV-10");
    b.addRecord("6", Bytes{0x00}, "RK-1\tEUR\tAB-100");
    b.addRecord("6", Bytes{0x00}, "RK-1\tEUR\tAB-200");
    b.addRecord("6", Bytes{0x00}, "RK-1\tUK\tNOPE-1");
    b.defineTable("7", 106, 65, 1);
    b.addRecord("7", Bytes{0x00}, "AB-100\tEUR\tKV-20");

    std::string photos = std::to_string(200 + disc);
    b.defineTable(photos, 400 + disc, 74, 10, {450 + disc});
    // Both discs define a photo table under their own number, 201 or 202, but only disc 1 gets the
    // picture. Head bytes 4 and 5 carry the PNG size, low byte first, so it must stay below 65536.
    if (disc == 1) {
        Bytes png = picture();
        Bytes head(10, 0);
        head[4] = static_cast<std::uint8_t>(png.size() & 0xFF);
        head[5] = static_cast<std::uint8_t>((png.size() >> 8) & 0xFF);
        b.addBlob(b.addRecord(photos, head, "PAB100"), 451, png);
    }

    b.defineTable("24", 122, 66, 2);
    b.addRecord("24", mask(0b01), "SM00001A1");
    b.addRecord("24", mask(0b10), "TG00001PDF");
    b.defineTable("25", 123, 66, 2);
    b.addRecord("25", mask(0b01), "CN00001PDF");
    // The tables above are the same on both discs; the files differ and must agree with the masks.
    // The file name is the reference with a dot after its seventh character, so TG00001PDF is
    // stored as TG00001.PDF.
    if (disc == 1) {
        b.addFile("PAGES1\\SM00001.A1", bytes("%PDF-1.4 manual"));
        b.addFile("SECONN1\\CN00001.PDF", bytes("%PDF-1.4 connections"));
    } else {
        b.addFile("PAGES2\\TG00001.PDF", bytes("%PDF-1.4 guide"));
    }

    b.defineTable("30", 127, 255, 0);
    b.addRecord("30", "SM00001A1\tService manual\t");
    b.addRecord("30", "TG00001PDF\tGuide\tworkshop");

    b.defineTable("11", 110, 129, 1);
    b.defineIndex("39", "11");
    // Files one part under many models, M000 to M099 for K-100, with every record under the same
    // index term.
    auto components = [&](const char* part, char prefix, int models) {
        for (int i = 0; i < models; ++i) {
            char model[8];
            std::snprintf(model, sizeof model, "%c%03d", prefix, i);
            auto r =
                b.addRecord("11", Bytes{0},
                            std::string(model) + "\t" + part + "\tK1\tkey part\tMAIN\t\t\tIC\t");
            b.addIndexTerm("39", term(part), r);
        }
    };
    components("K-100", 'M', 100);
    components("K-101", 'N', 101);

    std::string error;
    // A fatal assertion leaves only this function, so Discs still returns the path of a disc that
    // failed to write.
    ASSERT_TRUE(b.write(dir, error)) << error;
}

} // namespace

const std::vector<std::string>& Discs() {
    // Static, so that the directory object outlives the first call and the paths stay usable for
    // later tests.
    static testing_support::TempDir root;
    static std::vector<std::string> discs = [] {
        std::vector<std::string> out;
        for (int number = 0; number < 2; ++number) {
            out.push_back(root.path() + "/disc" + std::to_string(number + 1));
            buildDisc(out.back(), number);
        }
        return out;
    }();
    return discs;
}

bool EngineBuilt() {
    return plat::fileExists(plat::programDirectory() + "libkordata.so");
}

bool ProductApp::Enabled(int command) {
    TShortcutEnabler ce(command);
    fw::routeCommandEnable(Frame(), ce);
    return ce.isEnabled();
}

void ProductApp::Send(int command) {
    fw::dispatchCommand(Frame(), fw::Command{command, 0, nullptr, 0});
    Settle();
}

// The title must not be null, as it is joined to the path. The caller owns the returned widget.
std::unique_ptr<QWidget> ProductApp::MakeDocumentViewer(const std::string& path, const TDocRef&,
                                                        const char* title, const char*, int,
                                                        const char*) {
    opened.push_back(path + "|" + title);
    auto viewer = std::make_unique<QWidget>();
    viewer->setWindowTitle(QString::fromStdString(title));
    return viewer;
}

void ProductTest::SetUp() {
    testing_support::qtApp();
    // Skipping ends SetUp early, yet TearDown still runs, so it has to cope with an application
    // that was never created.
    if (!EngineBuilt())
        GTEST_SKIP() << "libkordata.so is not built";
    ASSERT_TRUE(m_dir.ok());
    ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    // The document viewer installs itself in the test's own data directory.
    ::setenv("XDG_DATA_HOME", m_dir.file("data").c_str(), 1);
    std::string list = Discs()[0] + ":" + Discs()[1];
    ::setenv("KORDATA_DISCS", list.c_str(), 1);
    WriteIni("Settings", "USERNAME", "Anna Berg");
    WriteIni("Settings", "TIPSPATH", m_dir.path());
    fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
        m_messages.push_back(r.caption + ": " + r.text);
        return int(fw::IDCANCEL);
    });
    // The template is recorded before m_answer is asked, so cancelled dialogs count too. m_answer
    // is read at each dialog, which lets a test change it midway.
    fw::setModalResponder([this](QDialog& dialog) -> std::optional<int> {
        if (auto* own = dynamic_cast<fw::TDialog*>(&dialog))
            m_dialogs.push_back(own->templateId());
        if (m_answer)
            return m_answer(dialog);
        return fw::IDCANCEL;
    });
    plat::resetBeepCount();
    notes::ResetKeys();
}

void ProductTest::TearDown() {
    // The application goes first, while dialogs raised during shutdown can still be answered.
    m_app.reset();
    Settle();
    fw::setMessageBoxResponder(nullptr);
    fw::setModalResponder(nullptr);
    fw::setPopupResponder(nullptr);
}

void ProductTest::WriteIni(const std::string& section, const std::string& key,
                           const std::string& value) {
    plat::ProfileFile ini(m_dir.file("KORA.INI"));
    ASSERT_TRUE(ini.writeString(section, key, value));
}

std::string ProductTest::ReadIni(const std::string& section, const std::string& key) {
    return plat::ProfileFile(m_dir.file("KORA.INI")).readString(section, key);
}

ProductApp& ProductTest::StartApp() {
    m_app = std::make_unique<ProductApp>();
    // EXPECT is used because ASSERT cannot return from a function with a result. A failed start
    // reports the last message box.
    EXPECT_TRUE(m_app->Start()) << (m_messages.empty() ? "" : m_messages.back());
    Settle();
    return *m_app;
}

void ProductTest::InstallViewer() {
    struct Disc : TPathMonikerAbstract {
        bool GetPath(char* buffer, std::size_t maximum) override {
            plat::copyBounded(buffer, maximum, Discs()[0] + "/");
            return true;
        }
    } disc;
    ASSERT_EQ(docs::LaunchViewer(&disc, nullptr), 0);
    docs::StopViewer();
}

// Valid only after StartApp; the same holds for Info.
ProductABCDialog& ProductTest::Search() {
    return *m_app->m_pages.productSearch;
}

ProductDialog& ProductTest::Info() {
    return *m_app->m_pages.productInfo;
}

void Settle() {
    // Deferred deletes need the explicit second call, as plain delivery outside an event loop can
    // leave them queued. Repeating the pair also catches events that a deletion posts.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace product_test
