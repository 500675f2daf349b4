// Fixtures of the toolkit's tests: the test templates, a picture file in memory, and a small
// outline model kept in vectors.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "fw/readfile.h"
#include "fw/resmodule.h"
#include "plat/util.h"
#include "support/qtapp.h"
#include "ui/tocfile.h"

namespace uitest {

inline std::vector<std::uint8_t> readBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Put first among a fixture's members: the application exists before any widget member.
struct App {
    App() { testing_support::qtApp(); }
};

// The templates of tests/ui/ui_test.rc.
inline const fw::ResourceModule& resources() {
    static const fw::ResourceModule module(readBytes(UI_TEST_RES));
    return module;
}

// A left-button mouse event at p of w: a press, a release, or a move with the buttons held.
inline void leftMouse(QWidget* w, QEvent::Type type, QPoint p,
                      Qt::MouseButtons held = Qt::LeftButton) {
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A read-only file over bytes held in memory.
class MemoryFile : public fw::TReadFile {
public:
    explicit MemoryFile(std::vector<char> bytes) : m_bytes(std::move(bytes)) {}
    std::int64_t Size() override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::int64_t Position() override { return m_pos; }
    std::int64_t Seek(std::int64_t offset, int origin) override {
        m_pos = SeekTarget(m_pos, Size(), offset, origin);
        return m_pos;
    }
    std::int64_t Read(void* buffer, std::int64_t n) override {
        std::int64_t k = std::max<std::int64_t>(0, std::min(n, Size() - m_pos));
        std::copy_n(m_bytes.data() + m_pos, k, static_cast<char*>(buffer));
        m_pos += k;
        return k;
    }

private:
    std::vector<char> m_bytes;
    std::int64_t m_pos = 0;
};

// A PNG of the given size, as the bytes of a file.
inline std::vector<char> pngBytes(int width, int height, QColor color = QColor(40, 90, 160)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    for (int x = 0; x < width; ++x)
        image.setPixelColor(x, height / 2, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<char>(bytes.begin(), bytes.end());
}

// An outline in vectors: (level byte, text) per entry.
class VectorToc : public ui::TTOCFileBase {
public:
    struct Entry {
        unsigned char level;
        std::string text;
    };
    explicit VectorToc(std::vector<Entry> entries)
        : TTOCFileBase(static_cast<int>(entries.size())), m_entries(std::move(entries)),
          m_shown(m_entries.size(), false) {}
    void Text(int i, char* buffer, int size) override {
        plat::copyBounded(buffer, static_cast<std::size_t>(size),
                          m_entries[static_cast<std::size_t>(i)].text);
    }
    bool IsShown(int i) override {
        return i >= 0 && i < Length() && m_shown[static_cast<std::size_t>(i)];
    }
    void Show(int i) override { m_shown[static_cast<std::size_t>(i)] = true; }
    void Hide(int i) override { m_shown[static_cast<std::size_t>(i)] = false; }
    int ShownCount() override {
        return static_cast<int>(std::count(m_shown.begin(), m_shown.end(), true));
    }
    int NextShown(int i) override {
        for (int j = i + 1; j < Length(); ++j)
            if (m_shown[static_cast<std::size_t>(j)])
                return j;
        return i;
    }
    int PrevShown(int i) override {
        for (int j = std::min(i, Length()) - 1; j >= 0; --j)
            if (m_shown[static_cast<std::size_t>(j)])
                return j;
        return i;
    }
    unsigned char& LevelByte(int i) override {
        return m_entries[static_cast<std::size_t>(i)].level;
    }

    // The shown entries as a string of their texts, for comparing states.
    std::string shownTexts() {
        std::string out;
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_shown[i])
                out += (out.empty() ? "" : " ") + m_entries[i].text;
        return out;
    }

private:
    std::vector<Entry> m_entries;
    std::vector<bool> m_shown;
};

// A manual: chapters (bold) with pages (0x80) and one sub-chapter.
inline VectorToc manual() {
    return VectorToc({
        {0x80, "Front"},        // 0 page, no children
        {0x00, "Service"},      // 1 chapter
        {0x81, "Safety"},       // 2
        {0x01, "Adjust"},       // 3 sub-chapter
        {0x82, "Tape"},         // 4
        {0x82, "Drum"},         // 5
        {0x81, "Parts"},        // 6
        {0x80, "Diagrams"},     // 7 page with children
        {0x81, "Main & power"}, // 8
        {0x00, "Index"},        // 9 chapter without children
    });
}

} // namespace uitest
