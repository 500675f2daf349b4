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
    doc->m_sizes.reserve(static_cast<std::size_t>(pages));
    for (int i = 0; i < pages; ++i) {
        QSizeF size = doc->m_pdf->pagePointSize(i);
        // A page whose size cannot be read is laid out as the one before it (or A4).
        if (size.isEmpty())
            size = i > 0 ? doc->m_sizes.back() : QSizeF(595, 842);
        doc->m_sizes.push_back(size);
    }
    // Opened on a helper thread, the objects still belong to the interface thread.
    if (QCoreApplication::instance() != nullptr) {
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

std::optional<TNamedDestination> TPdfDocument::NamedDestination(std::string_view name) {
    auto dest = FindNamedDestination(*m_source, name);
    if (dest && dest->page >= PageCount())
        return std::nullopt;
    return dest;
}

} // namespace docs
