// One open PDF document of the viewer: its byte source, the PDF library's document over it, the
// page sizes (read once at the open, so that laying out pages never waits for the library) and
// its named destinations. Open may run on any thread; afterwards the object belongs to the
// thread that uses it, except Pdf().render and the text calls, which the PDF library serializes
// and the page worker makes from its own thread.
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

    int PageCount() const { return static_cast<int>(m_sizes.size()); }
    // The page's size in points; an empty size outside the document.
    QSizeF PageSize(int page) const;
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
};

} // namespace docs
