// The text of a PDF file's pages, for the data set builder's full-text index: poppler's C++
// library reads each page's words in reading order (columns and lines as a reader takes them,
// not as the file happens to store them). Control characters become blanks, so that nothing
// in the text can be taken for the marks a search puts around its hits; a run of blanks is
// one, and none ends a page. Safe to call from
// several threads at once, each on its own bytes; poppler's own messages are not printed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

struct PdfText {
    std::string title;              // the file's Title, UTF-8; empty when it has none
    std::vector<std::string> pages; // UTF-8, one per page, in page order
};

// None when the bytes are not a PDF file poppler can read (damaged, or locked by a password).
std::optional<PdfText> extractPdfText(std::string_view bytes);

} // namespace kordata
