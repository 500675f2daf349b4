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
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(quiet, nullptr); });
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
