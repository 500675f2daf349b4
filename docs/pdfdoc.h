// One open PDF document of the viewer: its byte source, the PDF library's document over it, the
// page sizes and its named destinations. Reading the size of every page of a long manual costs
// more than opening it, so the open reads the first pages' sizes and takes the last one read
// for the pages after them; the real sizes come later (ReadPageSize, on the page worker's
// thread) and go in with SetPageSize. Open may run on any thread; afterwards the object belongs
// to the thread that uses it, except Pdf() and ReadPageSize, which the PDF library serializes
// and the page worker calls from its own thread.
#pragma once

#include "docs/docsource.h"
#include "docs/pdfnames.h"

#include <QPdfDocument>
#include <QSizeF>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace docs {

class TPdfDocument {
public:
    // None when the bytes are not a PDF document the library can show (or it has no page).
    static std::unique_ptr<TPdfDocument> Open(std::unique_ptr<TByteSource> source);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    static constexpr int SIZES_AT_OPEN = 16;

    int PageCount() const { return static_cast<int>(m_sizes.size()); }
    // The page's size in points as far as it is known; an empty size outside the document.
    QSizeF PageSize(int page) const;
    bool SizeKnown(int page) const;
    bool AllSizesKnown() const { return m_unknownSizes == 0; }
    // The page's size read from the file (any thread).
    QSizeF ReadPageSize(int page) const;
    void SetPageSize(int page, QSizeF size);
    // The size of page, read now when it is not known yet.
    QSizeF KnowPageSize(int page);
    QPdfDocument& Pdf() { return *m_pdf; }
    TByteSource& Source() { return *m_source; }

    // The named destination of the document, looked up in the file (not cached).
    std::optional<TNamedDestination> NamedDestination(std::string_view name);

private:
    TPdfDocument() = default;

    std::unique_ptr<TByteSource> m_source;
    std::unique_ptr<TSourceDevice> m_device;
    std::unique_ptr<QPdfDocument> m_pdf;
    std::vector<QSizeF> m_sizes;
    std::vector<bool> m_known;
    int m_unknownSizes = 0;
};

} // namespace docs
