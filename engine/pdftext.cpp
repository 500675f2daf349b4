#include "engine/pdftext.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

namespace kordata {
namespace {

void quiet(const std::string&, void*) {}

// UTF-8 with control characters (line ends among them) as blanks, a run of blanks as one,
// none at either end.
std::string utf8Of(const poppler::ustring& text) {
    poppler::byte_array bytes = text.to_utf8();
    std::string out;
    out.reserve(bytes.size());
    bool blank = false;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

std::optional<PdfText> extractPdfText(std::string_view bytes) {
    // Poppler sets its global state up with the first document and takes it down with the
    // last, and makes the colour profile its pages share when the first page is read: a
    // document of one page, read once before any other and kept for the process's life,
    // keeps both up, so that documents read on several threads never make or unmake them
    // under each other.
    static std::once_flag once;
    std::call_once(once, [] {
        poppler::set_debug_error_function(quiet, nullptr);
        static const char minimal[] =
            "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >> endobj\n"
            "trailer << /Root 1 0 R >>\n%%EOF\n";
        static std::unique_ptr<poppler::document> keeper(
            poppler::document::load_from_raw_data(minimal, sizeof minimal - 1));
        if (keeper && keeper->pages() > 0)
            if (std::unique_ptr<poppler::page> page(keeper->create_page(0)); page)
                (void)page->text();
    });
    if (bytes.size() < 5 || bytes.substr(0, 5) != "%PDF-" || bytes.size() > 0x7FFFFFFF)
        return std::nullopt;
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!doc || doc->is_locked())
        return std::nullopt;
    PdfText text;
    text.title = utf8Of(doc->info_key("Title"));
    int count = doc->pages();
    text.pages.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        text.pages.push_back(
            page ? utf8Of(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout))
                 : std::string());
    }
    return text;
}

} // namespace kordata
