/*
 * Creates a data set with waveforms, modes, parts, semiconductors and pictures, and runs the
 * viewer tests on it. The data set is written when Disc() is first called and is then shared by
 * the tests of the process, so they must not change it. Each test gets a fresh shell and a
 * directory of its own for settings and user data. Message boxes are answered automatically and
 * their texts collected.
 */
#include "wave_fixture.h"

#include "docs/pdflink.h"
#include "engine/builder.h"
#include "fw/msgbox.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "support/qtapp.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>

namespace wave_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const QByteArray& data) {
    return Bytes(data.begin(), data.end());
}

// A one-page document that says which waveform it is.
Bytes pictureDocument(const char* name) {
    // At 72 dots per inch one drawing unit is one point. The painter must end before the buffer is
    // read, because the PDF is completed only then.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter p(&writer);
    p.drawText(QPointF(40, 40), QString::fromLatin1(name));
    p.drawLine(QPointF(40, 100), QPointF(200, 60));
    p.end();
    return bytes(buffer.data());
}

struct Wave {
    const char* section;
    const char* sectionLanguage1;
    const char* device;
    const char* pin;
    const char* pinDescription;
    const char* mode;
    const char* partNumber;
    const char* picture;
};

const Wave WAVES[] = {
    {"Power", "Netzteil", "IC1", "1", "Supply", "PAL", "P-IC1", "W01"},
    {"Power", "Netzteil", "IC1", "1", "Supply", "NTSC", "P-IC1", "W02"},
    {"Power", "Netzteil", "IC1", "5", "Clock", "PAL", "P-IC1", "W03"},
    {"Video", "", "IC2", "3", "Video out", "PAL", "P-IC2", "W04"},
    {"Video", "", "IC2", "3", "Video out", "XX", "P-IC2", "WMISSING"},
    {"Video", "", "IC2", "3", "Video out", "YY", "P-IC2", "W06"},
    {"Power", "Netzteil", "IC3", "2", "Drive", "STBY", "P-IC3", "W07"},
};

// The fixed "00" gives a three-digit number only for seq 1 to 9: 7 becomes "007", but 10 would
// become "0010". The section and its language 1 text are followed by three empty languages, which
// completes five fields.
std::string waveText(const char* model, int seq, const Wave& w) {
    const std::string n = std::to_string(seq);
    return std::string(model) + "\t00" + n + "\t" + w.device + "\t" + w.pin + "\t" + w.mode + "\t" +
           w.partNumber + "\tComment " + n + "\t" + w.pinDescription + "\tGround " + n +
           "\tDescription " + n + "\t" + w.picture + "\t" + w.section + "\t" + w.sectionLanguage1 +
           "\t\t\t";
}

void build(const std::string& dir) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    b.defineTable("1", 100, 137, 9);
    b.addRecord("1", Bytes(9, 0), "AB-12X1\tTV\t01\tSet\t\t\t");

    b.defineTable("28", 125, 512, 0);
    // Used for both neighbouring models. Device IC9 occurs in no record of AB12X1, so its
    // appearance in a test reveals a search that ran past its model.
    const Wave other{"Power", "", "IC9", "9", "Other", "PAL", "P-IC1", "W01"};
    b.addRecord("28", waveText("AB12X0", 1, other));
    int seq = 0;
    for (const Wave& w : WAVES)
        b.addRecord("28", waveText("AB12X1", ++seq, w));
    b.addRecord("28", waveText("AB12X2", 1, other));

    b.defineTable("27", 124, 255, 0);
    b.addRecord("27", "NTSC\tNTSC colour bars\tNTSC Farbbalken\t\t\t");
    b.addRecord("27", "PAL\tPAL colour bars\tPAL Farbbalken\t\t\t");
    b.addRecord("27", "STBY\tStandby\tBereitschaft\t\t\t");

    b.defineTable("12", 111, 256, 1);
    b.addRecord("12", Bytes{0}, "P-IC1\tP-IC1\tIC one\t\t\tIC\tCXA1\t");
    b.addRecord("12", Bytes{0}, "P-IC2\tP-IC2\tIC two\t\t\tIC\tCXB2\t");
    b.addRecord("12", Bytes{0}, "P-IC3\tP-IC3\tIC three\t\t\tIC\tCXA3\t");

    b.defineTable("14", 113, 129, 1);
    b.addRecord("14", Bytes{0}, "CXA1\tCXA1\tPIC1\t\tP-IC1\t");
    b.addRecord("14", Bytes{0}, "CXA3\tCXA3\tPIC3\t\tP-IC3\t");

    b.defineTable("15", 114, 72, 8, {130});
    const Bytes& png = PinLayoutBytes();
    Bytes head(8, 0);
    const auto size = static_cast<std::uint32_t>(png.size());
    // Stores the picture size in bytes 4 to 7, lowest byte first: a size of 300 would give 44, 1,
    // 0, 0. Bytes 0 to 3 stay zero.
    for (int i = 0; i < 4; ++i)
        head[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
    // The blob is attached through the value returned for its record, so the record has to be
    // added first. Its number 130 is the one listed when table "15" was defined.
    const auto record = b.addRecord("15", head, "PIC1");
    b.addBlob(record, 130, png);

    // The name is wrapped in std::string because comparing two char pointers would compare
    // addresses, not text.
    for (const Wave& w : WAVES)
        if (std::string(w.picture) != "WMISSING")
            b.addFile(std::string("WAVEPICT\\") + w.picture + ".PDF", pictureDocument(w.picture));
    // Picture names run to 15 characters; the one cut to 11 must not pass for it.
    b.addFile("WAVEPICT\\W1234567890ABC.PDF", pictureDocument("W1234567890ABC"));
    b.addFile("WAVEPICT\\W1234567890.PDF", pictureDocument("W1234567890"));
    std::string error;
    ASSERT_TRUE(b.write(dir, error)) << error;
}

} // namespace

// Encoded once and kept, so the tests can compare what a viewer read with exactly the bytes that
// went onto the disc.
const std::vector<std::uint8_t>& PinLayoutBytes() {
    static const Bytes png = [] {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes(buffer.data());
    }();
    return png;
}

const std::string& Disc() {
    static testing_support::TempDir root;
    static std::string disc = [] {
        std::string d = root.path() + "/disc1";
        build(d);
        return d;
    }();
    return disc;
}

// The environment must be complete before the shell is created at the end. A skip or a failed
// assertion returns earlier and leaves m_shell null.
void WaveTest::SetUp() {
    testing_support::qtApp();
    if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
        GTEST_SKIP() << "libkordata.so is not built";
    ASSERT_TRUE(m_dir.ok());
    ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("XDG_DATA_HOME", m_dir.file("data").c_str(), 1);
    ::setenv("KORDATA_DISCS", Disc().c_str(), 1);
    // Every box is answered with OK, so no test waits for a user. The responder captures this
    // fixture and must be removed in TearDown.
    fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
        m_messages.push_back(r.text);
        return int(fw::IDOK);
    });
    plat::resetBeepCount();
    m_shell = std::make_unique<pages_test::FakeShell>(true);
}

// The shell goes first, then the viewer is stopped, and the responders are cleared last, so that a
// message raised while closing still finds an answer.
void WaveTest::TearDown() {
    m_shell.reset();
    docs::StopViewer();
    fw::setMessageBoxResponder(nullptr);
    fw::setModalResponder(nullptr);
}

} // namespace wave_test
