// The page worker of a document view: renders pages and searches the text on a thread of its
// own, so that the interface never waits for the PDF library, and keeps a bounded cache of page
// images (the least recently used go first) and the text of the pages it has searched. Results
// come back as signals on the interface thread. Made, used and destroyed on the interface thread
// (the destructor stops the thread); the document must outlive the worker.
#pragma once

#include "docs/pdfdoc.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace docs {

// The bounds of the image cache: whichever is reached first.
struct TPageCacheLimits {
    std::int64_t bytes = 128 << 20;
    int images = 48;
};

class TPageWorker : public QObject {
    Q_OBJECT
public:
    explicit TPageWorker(TPdfDocument& document, TPageCacheLimits limits = TPageCacheLimits());
    ~TPageWorker() override;
    TPageWorker(const TPageWorker&) = delete;
    TPageWorker& operator=(const TPageWorker&) = delete;

    // The cached image of page at exactly size (device pixels), or a null image.
    QImage Image(int page, QSize size);
    // The most recently rendered image of page at any size, to stand in while the wanted one
    // renders; null when there is none.
    QImage AnyImage(int page);
    // Replaces the renders asked for: pages in the order they are needed, each at its size.
    // Images already cached are not rendered again.
    void Want(std::vector<std::pair<int, QSize>> wanted);
    // Whether renders asked for are not done yet.
    bool Busy() const;
    // Renders on the calling thread and keeps the image.
    QImage RenderNow(int page, QSize size);

    int CachedImages() const;
    std::int64_t CachedBytes() const;
    int RendersDone() const;

    // Finds text (without regard to case) on every page, from page `from` on and round to it
    // again; a search under way is dropped. Returns the search's number, which its signals
    // carry.
    int StartSearch(const QString& text, int from);
    void StopSearch();
    bool Searching() const;

Q_SIGNALS:
    void Rendered(int page);
    // The hits of a page, in points from the page's top left, in reading order.
    void Found(int search, int page, QList<QRectF> hits);
    void SearchFinished(int search, int hits);

private:
    struct Cached {
        int page;
        QImage image;
    };

    void run();
    QImage render(int page, QSize size);
    // REQUIRES: m_mutex.
    void keep(int page, QImage image);
    std::list<Cached>::iterator findCached(int page, QSize size);
    // The hits of text on page, searched off the lock.
    QList<QRectF> searchPage(int page, const QString& text);

    TPdfDocument& m_document;
    TPageCacheLimits m_limits;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<Cached> m_cache; // most recently used first
    std::int64_t m_cachedBytes = 0;
    std::deque<std::pair<int, QSize>> m_wanted;
    bool m_rendering = false;
    int m_rendersDone = 0;

    // The search under way: its number, text, the next page and how many pages are left.
    int m_search = 0;
    QString m_searchText;
    int m_searchPage = 0;
    int m_searchLeft = 0;
    int m_searchHits = 0;
    std::vector<QString> m_texts; // page texts searched (empty: not read yet)
    std::vector<bool> m_textRead;

    bool m_stop = false;
    std::thread m_thread;
};

} // namespace docs
