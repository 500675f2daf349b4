/*
 * Opens a PDF over a byte source and keeps a size for every page, some read from the file and some
 * assumed. Open builds the chain from source to device to library document and fills the size
 * table; SetPageSize or KnowPageSize later puts a read size in place of an assumed one. Named
 * destinations are looked up in the raw bytes of the same source, not through the library.
 */
#include "docs/pdfdoc.h"

#include <QCoreApplication>
#include <QThread>

namespace docs {

std::unique_ptr<TPdfDocument> TPdfDocument::Open(std::unique_ptr<TByteSource> source) {
    if (source == nullptr || source->Size() <= 0)
        return nullptr;
    std::unique_ptr<TPdfDocument> doc(new TPdfDocument);
    doc->m_source = std::move(source);
    doc->m_device = std::make_unique<TSourceDevice>(*doc->m_source);
    doc->m_pdf = std::make_unique<QPdfDocument>();
    doc->m_pdf->load(doc->m_device.get());
    if (doc->m_pdf->status() != QPdfDocument::Status::Ready || doc->m_pdf->pageCount() <= 0)
        return nullptr;
    const int pages = doc->m_pdf->pageCount();
    doc->m_sizes.resize(static_cast<std::size_t>(pages));
    doc->m_known.resize(static_cast<std::size_t>(pages), false);
    doc->m_unknownSizes = pages;
    // Pages 0 to 15 are read and each later page copies the one before it, so in a 100-page file
    // pages 16 to 99 start with the size of page 15 and m_unknownSizes ends at 84.
    for (int i = 0; i < pages; ++i) {
        if (i < SIZES_AT_OPEN)
            doc->SetPageSize(i, doc->ReadPageSize(i));
        else
            doc->m_sizes[static_cast<std::size_t>(i)] =
                doc->m_sizes[static_cast<std::size_t>(i - 1)];
    }
    // Opened on a helper thread, the objects still belong to the interface thread.
    if (QCoreApplication::instance() != nullptr) {
        // Qt lets an object be moved only from the thread it belongs to, so the move has to happen
        // here, before the document is handed over.
        doc->m_pdf->moveToThread(QCoreApplication::instance()->thread());
        doc->m_device->moveToThread(QCoreApplication::instance()->thread());
    }
    return doc;
}

TPdfDocument::~TPdfDocument() {
    // The library's document reads from the device until it is closed.
    if (m_pdf)
        m_pdf->close();
}

QSizeF TPdfDocument::PageSize(int page) const {
    if (page < 0 || page >= PageCount())
        return {};
    return m_sizes[static_cast<std::size_t>(page)];
}

bool TPdfDocument::SizeKnown(int page) const {
    return page >= 0 && page < PageCount() && m_known[static_cast<std::size_t>(page)];
}

QSizeF TPdfDocument::ReadPageSize(int page) const {
    const QSizeF size = m_pdf->pagePointSize(page);
    // A page whose size cannot be read is laid out as A4.
    return size.isEmpty() ? QSizeF(595, 842) : size;
}

void TPdfDocument::SetPageSize(int page, QSizeF size) {
    if (page < 0 || page >= PageCount() || size.isEmpty())
        return;
    const auto i = static_cast<std::size_t>(page);
    m_sizes[i] = size;
    // Setting a size twice lowers the count just once, so AllSizesKnown stays right.
    if (!m_known[i]) {
        m_known[i] = true;
        --m_unknownSizes;
    }
}

QSizeF TPdfDocument::KnowPageSize(int page) {
    if (page >= 0 && page < PageCount() && !SizeKnown(page))
        SetPageSize(page, ReadPageSize(page));
    return PageSize(page);
}

std::optional<TNamedDestination> TPdfDocument::NamedDestination(std::string_view name) {
    auto dest = FindNamedDestination(*m_source, name);
    if (dest && dest->page >= PageCount())
        return std::nullopt;
    return dest;
}

} // namespace docs
