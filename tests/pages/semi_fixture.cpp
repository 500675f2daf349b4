/*
 * Builds one small semiconductor disc per test program and starts each test's fake shell on it.
 * Disc() writes the data set on its first call and hands the same directory to later tests, so no
 * test may change it. SetUp puts that directory into the environment before it creates the shell,
 * and its modal responder records dialogs in m_dialogs. Pictures() feeds both the disc's picture
 * records and PictureSize, which keeps expected sizes in step with the data.
 */
#include "semi_fixture.h"

#include "engine/builder.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "notes/notetree.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "support/qtapp.h"

#include <QBuffer>
#include <QImage>

#include <cstdlib>
#include <map>

namespace semi_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::map<std::string, QSize>& Pictures() {
    static const std::map<std::string, QSize> pictures = {
        {"TO92", {40, 30}},    {"SIL9", {90, 20}},  {"SIL10", {100, 20}},
        {"SIL10B", {100, 24}}, {"DIP16", {80, 50}},
    };
    return pictures;
}

Bytes Png(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill makes the PNG bytes repeatable.
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

void buildDisc(const std::string& dir) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    b.defineTable("14", 113, 129, 1);
    b.defineIndex("31", "14");
    b.defineTable("15", 114, 72, 8, {130});
    b.defineTable("12", 111, 256, 1);

    enum : std::uint8_t { REPLACEMENT = 1, BULLETINS = 2, ORDERABLE = 4 };
    auto semi = [&](std::uint8_t flags, std::string key, std::string shown, const char* picture,
                    const char* replacementPicture, const char* part, const char* mark) {
        auto r = b.addRecord("14", Bytes{flags},
                             key + "\t" + shown + "\t" + picture + "\t" + replacementPicture +
                                 "\t" + part + "\t" + mark);
        // A record whose shown type differs from its key gets two terms. The replacement record is
        // thus found under both TA7205AP and TA7205P, and each of these terms also leads to a
        // second record.
        b.addIndexTerm("31", "$" + key + "$", r);
        if (shown != key)
            b.addIndexTerm("31", "$" + shown + "$", r);
    };
    semi(BULLETINS | ORDERABLE, "2SC1815", "2SC1815", "TO92", "", "8-729-181-50", "");
    semi(0, "AN5265", "AN5265", "SIL9", "", "", "ESD");
    semi(ORDERABLE, "TA7205AP", "TA7205AP", "SIL10", "SIL10B", "8-759-720-50", "ESD");
    semi(REPLACEMENT | ORDERABLE, "TA7205AP", "TA7205P", "SIL10B", "", "8-759-720-51", "");
    semi(ORDERABLE, "TA7205P", "TA7205P", "SIL10B", "", "8-759-720-51", "");
    semi(BULLETINS | ORDERABLE, "TA7222", "TA7222", "NOPIC", "", "8-759-722-20", "");
    semi(0, "TDA1234", "TDA1234", "DIP16", "", "", "");

    for (const auto& [key, size] : Pictures()) {
        Bytes png = Png(size);
        Bytes head(8, 0);
        const auto length = static_cast<std::uint32_t>(png.size());
        // Stores the PNG length in bytes 4 to 7, lowest byte first: a length of 300 (0x12C) gives
        // 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            head[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
        auto r = b.addRecord("15", head, key);
        b.addBlob(r, 130, png);
    }

    b.addRecord("12", Bytes{0}, "IC-500\tIC-500\tIC TDA1234\t \t1.00\tSEM\tTDA1234\t");
    b.addRecord("12", Bytes{0}, "IC-600\tIC-600\tIC XYZ999\t \t1.00\tSEM\tXYZ999\t");
    std::string error;
    ASSERT_TRUE(b.write(dir, error)) << error;
}

const std::string& Disc() {
    // Declared before disc because the initialiser below writes into this directory.
    static testing_support::TempDir root;
    static const std::string disc = [] {
        std::string dir = root.path() + "/semi";
        buildDisc(dir);
        return dir;
    }();
    return disc;
}

} // namespace

QSize PictureSize(const std::string& key) {
    // An unknown key such as NOPIC yields a default QSize, whose width and height are -1, not 0.
    auto it = Pictures().find(key);
    return it == Pictures().end() ? QSize() : it->second;
}

void SemiTest::SetUp() {
    testing_support::qtApp();
    // Skipping leaves SetUp here, but TearDown still runs, with m_shell null.
    if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
        GTEST_SKIP() << "libkordata.so is not built";
    ASSERT_TRUE(m_dir.ok());
    ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_DISCS", Disc().c_str(), 1);
    // The responder captures this fixture, so TearDown has to remove it before the object dies.
    fw::setModalResponder([this](QDialog& dialog) -> std::optional<int> {
        if (auto* own = dynamic_cast<fw::TDialog*>(&dialog))
            m_dialogs.push_back(own->templateId());
        if (m_onDialog)
            m_onDialog(dialog);
        return fw::IDCANCEL;
    });
    plat::resetBeepCount();
    notes::ResetKeys();
    m_shell = std::make_unique<pages_test::FakeShell>(true);
}

void SemiTest::TearDown() {
    // The shell goes first, while the responder can still answer a dialog.
    m_shell.reset();
    fw::setModalResponder(nullptr);
}

} // namespace semi_test
