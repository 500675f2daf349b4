// The page worker of a document view: renders pages and searches the text on a thread of its
// own, so that the interface never waits for the PDF library. It keeps a bounded cache of page
// images (the least recently used go first) and the text of the pages it has read. It reads the
// sizes the document did not read at its open, and, once nothing has been asked of it for a
// moment, the text of a local document ahead, so that a search later finds it read. Work is done
// in this order: renders asked for, places of hits asked for, page sizes and the search by turns,
// reading ahead. It also reads the words of a page with their places when asked (after the
// renders and the places of hits). Results come back as signals on the interface thread. Made, used
// and destroyed on the interface thread (the destructor stops the thread); the document must
// outlive it.
#pragma once

#include "docs/pdfdoc.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>

#include <chrono>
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

// A hit of a search: where its characters are in the page's text.
struct TTextHit {
    int index = 0;
    int length = 0;
    bool operator==(const TTextHit&) const = default;
};

// A word of a page's text (a run of characters between blanks) and where it stands, in points
// from the page's top left.
struct TPageWord {
    QString text;
    QRectF place;
};

// The words of page with their places, read from the PDF library on the calling thread; words
// without a place are left out.
QList<TPageWord> ReadPageWords(QPdfDocument& pdf, int page);

class TPageWorker : public QObject {
    Q_OBJECT
public:
    explicit TPageWorker(TPdfDocument& document, TPageCacheLimits limits = TPageCacheLimits(),
                         bool readAhead = true);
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
    // Whether renders, places of hits or a search asked for are not done yet.
    bool Busy() const;
    // Renders on the calling thread and keeps the image.
    QImage RenderNow(int page, QSize size);

    int CachedImages() const;
    std::int64_t CachedBytes() const;
    int RendersDone() const;
    // Pages whose text has been read.
    int TextsRead() const;
    // How long nothing must have been asked before the text is read ahead.
    static constexpr std::chrono::milliseconds READ_AHEAD_PAUSE{300};

    // Finds text (without regard to case) on every page, from page `from` on and round to it
    // again; a search under way is dropped. Returns the search's number, which its signals
    // carry.
    int StartSearch(const QString& text, int from);
    void StopSearch();
    bool Searching() const;
    // Asks where the hits of page are (HitsPlaced answers).
    void PlaceHits(int search, int page, const QList<TTextHit>& hits);
    // Asks for the words of page (WordsRead answers, once per request).
    void ReadWords(int page);

Q_SIGNALS:
    void Rendered(int page);
    // The hits of a page, in reading order.
    void Found(int search, int page, QList<TTextHit> hits);
    // Their places, in points from the page's top left, one for each hit.
    void HitsPlaced(int search, int page, QList<QRectF> places);
    // The sizes (points) of pages first, first + 1, ... as read from the file.
    void SizesRead(int first, QList<QSizeF> sizes);
    void SearchFinished(int search, int hits);
    // The words of a page, in the order of its text.
    void WordsRead(int page, QList<TPageWord> words);

private:
    struct Cached {
        int page;
        QImage image;
    };
    struct Placing {
        int search;
        int page;
        QList<TTextHit> hits;
    };

    void run();
    QImage render(int page, QSize size);
    // REQUIRES: m_mutex.
    void keep(int page, QImage image);
    std::list<Cached>::iterator findCached(int page, QSize size);
    // The page's text, read off the lock when it is not read yet.
    QString pageText(int page);

    TPdfDocument& m_document;
    TPageCacheLimits m_limits;
    bool m_readAhead;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<Cached> m_cache; // most recently used first
    std::int64_t m_cachedBytes = 0;
    std::deque<std::pair<int, QSize>> m_wanted;
    std::deque<Placing> m_placing;
    std::deque<int> m_wordPages; // pages whose words are asked for
    bool m_working = false;      // a render or placing is under way
    int m_rendersDone = 0;

    // The search under way: its number, text, the next page and how many pages are left.
    int m_search = 0;
    QString m_searchText;
    int m_searchPage = 0;
    int m_searchLeft = 0;
    int m_searchHits = 0;
    std::vector<QString> m_texts; // null: not read yet
    int m_textsRead = 0;
    int m_nextAhead = 0; // the next page to read ahead
    int m_nextSize = 0;  // the next page whose size is to be read
    bool m_sizesTurn = false;
    // When something was last asked: reading ahead waits until the user has paused.
    std::chrono::steady_clock::time_point m_lastAsked;

    bool m_stop = false;
    std::thread m_thread;
};

} // namespace docs
