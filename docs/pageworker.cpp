/*
 * Runs one background thread that does the slow work on a PDF document: rendering pages, placing
 * search hits, reading words and page sizes, and searching. Callers put requests into queues under
 * m_mutex and wake the thread; run() takes one job at a time, releases the mutex while it works
 * and takes it again to store the outcome. Results go back as signals queued to the thread this
 * object lives in, while images are fetched from a cache that both sides share. Search results
 * carry the number of their search, so a receiver can tell old ones from current ones. When
 * nothing is asked for, the thread can read page texts ahead for later searches.
 */
#include "docs/pageworker.h"

#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QRegularExpression>

namespace docs {

TPageWorker::TPageWorker(TPdfDocument& document, TPageCacheLimits limits, bool readAhead)
    : m_document(document), m_limits(limits), m_readAhead(readAhead),
      m_texts(static_cast<std::size_t>(document.PageCount())),
      m_lastAsked(std::chrono::steady_clock::now()) {
    // Sizes known from the start are not read again: with pages 0 to 4 known, reading begins at
    // page 5.
    while (m_nextSize < document.PageCount() && document.SizeKnown(m_nextSize))
        ++m_nextSize;
    if (document.AllSizesKnown())
        m_nextSize = document.PageCount();
    // Started last, since run() uses the members at once.
    m_thread = std::thread([this] { run(); });
}

TPageWorker::~TPageWorker() {
    {
        // Set under the mutex, so the thread cannot miss it between testing its condition and
        // going to sleep. The flag is looked at only between jobs, so the join waits for a job
        // under way to end.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// The caller must hold m_mutex, and the iterator is good only while it does. Sizes must match
// exactly; an image of another zoom is no match.
std::list<TPageWorker::Cached>::iterator TPageWorker::findCached(int page, QSize size) {
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        if (it->page == page && it->image.size() == size)
            return it;
    return m_cache.end();
}

QImage TPageWorker::Image(int page, QSize size) {
    std::lock_guard lock(m_mutex);
    auto it = findCached(page, size);
    if (it == m_cache.end())
        return {};
    // Moves the entry to the front without copying it. The list thus runs from the latest used to
    // the longest unused, and keep() drops from the back.
    m_cache.splice(m_cache.begin(), m_cache, it);
    return it->image;
}

// Takes the first match from the front, so the image of this page used or rendered last, whatever
// its size. The order of the cache stays as it is.
QImage TPageWorker::AnyImage(int page) {
    std::lock_guard lock(m_mutex);
    for (const Cached& c : m_cache)
        if (c.page == page)
            return c.image;
    return {};
}

// Replaces the whole list of renders still waiting, so pages scrolled past are no longer rendered;
// one already under way is finished and cached. The order given is the order of rendering.
void TPageWorker::Want(std::vector<std::pair<int, QSize>> wanted) {
    {
        std::lock_guard lock(m_mutex);
        m_lastAsked = std::chrono::steady_clock::now();
        m_wanted.clear();
        for (auto& w : wanted)
            if (w.first >= 0 && w.first < m_document.PageCount() && !w.second.isEmpty() &&
                findCached(w.first, w.second) == m_cache.end())
                m_wanted.push_back(w);
    }
    m_wake.notify_all();
}

// Reading ahead does not count: page texts may still be unread when this returns false.
bool TPageWorker::Busy() const {
    std::lock_guard lock(m_mutex);
    return m_working || !m_wanted.empty() || !m_placing.empty() || !m_wordPages.empty() ||
           m_searchLeft > 0 || m_nextSize < m_document.PageCount();
}

QImage TPageWorker::render(int page, QSize size) {
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    return m_document.Pdf().render(page, size, options);
}

// Renders in the calling thread, with the mutex released so that the worker can go on meanwhile.
// These renders are not counted in m_rendersDone.
QImage TPageWorker::RenderNow(int page, QSize size) {
    {
        std::lock_guard lock(m_mutex);
        auto it = findCached(page, size);
        if (it != m_cache.end())
            return it->image;
    }
    QImage image = render(page, size);
    std::lock_guard lock(m_mutex);
    if (!image.isNull())
        keep(page, image);
    return image;
}

// The caller must hold m_mutex. m_cachedBytes stays the sum over the list, so it changes with each
// entry added or dropped. The newest image always stays, even when it alone exceeds the byte
// limit; with a limit of 3 images, a fourth pushes out the one unused longest.
void TPageWorker::keep(int page, QImage image) {
    m_cachedBytes += image.sizeInBytes();
    m_cache.push_front(Cached{page, std::move(image)});
    while (m_cache.size() > 1 &&
           (m_cachedBytes > m_limits.bytes || static_cast<int>(m_cache.size()) > m_limits.images)) {
        m_cachedBytes -= m_cache.back().image.sizeInBytes();
        m_cache.pop_back();
    }
}

int TPageWorker::CachedImages() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_cache.size());
}

std::int64_t TPageWorker::CachedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_cachedBytes;
}

int TPageWorker::RendersDone() const {
    std::lock_guard lock(m_mutex);
    return m_rendersDone;
}

int TPageWorker::TextsRead() const {
    std::lock_guard lock(m_mutex);
    return m_textsRead;
}

// Requests queue up and are each answered, in order; a new search does not drop them. The search
// number is only handed through to HitsPlaced.
void TPageWorker::PlaceHits(int search, int page, const QList<TTextHit>& hits) {
    {
        std::lock_guard lock(m_mutex);
        m_lastAsked = std::chrono::steady_clock::now();
        m_placing.push_back(Placing{search, page, hits});
    }
    m_wake.notify_all();
}

void TPageWorker::ReadWords(int page) {
    if (page < 0 || page >= m_document.PageCount())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_lastAsked = std::chrono::steady_clock::now();
        m_wordPages.push_back(page);
    }
    m_wake.notify_all();
}

QList<TPageWord> ReadPageWords(QPdfDocument& pdf, int page) {
    QList<TPageWord> words;
    if (page < 0 || page >= pdf.pageCount())
        return words;
    const QString text = pdf.getAllText(page).text();
    const qsizetype n = text.size();
    // For " ab c" the first round skips to 1 and stops at 3, giving "ab" (start 1, length 2); the
    // second gives "c" (start 4, length 1). Space at the end leaves i equal to start and adds
    // nothing.
    for (qsizetype i = 0; i < n;) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        if (i == start)
            continue;
        const QPdfSelection selection =
            pdf.getSelectionAtIndex(page, static_cast<int>(start), static_cast<int>(i - start));
        QRectF box;
        for (const QPolygonF& part : selection.bounds())
            box = box.united(part.boundingRect());
        // A word without an area on the page is left out, so the list can be shorter than the
        // text's words.
        if (!box.isEmpty())
            words.append(TPageWord{text.mid(start, i - start), box});
    }
    return words;
}

int TPageWorker::StartSearch(const QString& text, int from) {
    int id = 0;
    {
        std::lock_guard lock(m_mutex);
        m_lastAsked = std::chrono::steady_clock::now();
        // The new number makes run() throw away the page of an earlier search it may be working
        // on.
        id = ++m_search;
        m_searchText = text;
        const int pages = m_document.PageCount();
        // With 10 pages, a start of 12 becomes 9. An empty document is handled apart, as clamp
        // needs a lower bound not above the upper one.
        m_searchPage = pages > 0 ? std::clamp(from, 0, pages - 1) : 0;
        m_searchLeft = text.isEmpty() ? 0 : pages;
        m_searchHits = 0;
    }
    m_wake.notify_all();
    // There is no page to search, so the end is reported here, directly and before the number is
    // returned. The mutex is already released, so a slot may call back into the worker.
    if (text.isEmpty())
        Q_EMIT SearchFinished(id, 0);
    return id;
}

// No SearchFinished follows for the dropped search. A Found already queued can still arrive, with
// the old number.
void TPageWorker::StopSearch() {
    std::lock_guard lock(m_mutex);
    ++m_search;
    m_searchLeft = 0;
}

bool TPageWorker::Searching() const {
    std::lock_guard lock(m_mutex);
    return m_searchLeft > 0;
}

QString TPageWorker::pageText(int page) {
    {
        std::lock_guard lock(m_mutex);
        const QString& known = m_texts[static_cast<std::size_t>(page)];
        if (!known.isNull())
            return known;
    }
    QString text = m_document.Pdf().getAllText(page).text();
    // A null entry in m_texts means not read yet. A null result is therefore replaced by a text
    // that is not null, or the page would be read again at each search.
    if (text.isNull())
        text = QStringLiteral("");
    std::lock_guard lock(m_mutex);
    QString& slot = m_texts[static_cast<std::size_t>(page)];
    if (slot.isNull()) {
        slot = text;
        ++m_textsRead;
    }
    return text;
}

namespace {

// The hits of text in a page's text. The library's text sometimes puts a line break between
// the letters of a word it does not see as one run: the letters searched may have line breaks
// between them.
QList<TTextHit> findIn(const QString& pageText, const QString& text) {
    QString pattern;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0)
            pattern += QStringLiteral("(?:\\r?\\n)?");
        // Each character is escaped, so a dot finds only a dot. A hit can be longer than the text
        // searched: "word" found as "wo", line break, "rd" has length 5 or 6, which is why the
        // captured length is kept.
        pattern += QRegularExpression::escape(text.mid(i, 1));
    }
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    QList<TTextHit> hits;
    for (auto it = expression.globalMatch(pageText); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        hits.append(TTextHit{static_cast<int>(match.capturedStart()),
                             static_cast<int>(match.capturedLength())});
    }
    return hits;
}

} // namespace

// Each pass does one job and starts over, so the order of the branches is their priority: renders,
// places of hits, words, then sizes and search, and reading ahead last. The mutex is held except
// during the slow work.
void TPageWorker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        const int pages = m_document.PageCount();
        auto asked = [this, pages] {
            return m_stop || !m_wanted.empty() || !m_placing.empty() || !m_wordPages.empty() ||
                   m_searchLeft > 0 || m_nextSize < pages;
        };
        if (!asked()) {
            // The pause counts from the last request. Once it has passed, the wait returns at once
            // and the pages are read ahead one after another.
            if (m_readAhead && m_nextAhead < pages)
                m_wake.wait_until(lock, m_lastAsked + READ_AHEAD_PAUSE, asked);
            else
                m_wake.wait(lock, asked);
        }
        if (m_stop)
            return;
        // A Want whose images are all cached queues nothing but moves m_lastAsked, so the deadline
        // waited for may be out of date.
        if (!asked() && std::chrono::steady_clock::now() < m_lastAsked + READ_AHEAD_PAUSE)
            continue; // asked for something meanwhile: wait for the pause again
        // Renders come first: a page turn never waits for a search to end.
        if (!m_wanted.empty()) {
            auto [page, size] = m_wanted.front();
            m_wanted.pop_front();
            // The image may have been cached since it was queued, by RenderNow for example.
            if (findCached(page, size) != m_cache.end())
                continue;
            m_working = true;
            lock.unlock();
            QImage image = render(page, size);
            lock.lock();
            m_working = false;
            ++m_rendersDone;
            if (!image.isNull())
                keep(page, std::move(image));
            // Sent after a failed render too, so a receiver must still ask whether there is an
            // image.
            QMetaObject::invokeMethod(
                this, [this, page] { Q_EMIT Rendered(page); }, Qt::QueuedConnection);
            continue;
        }
        if (!m_placing.empty()) {
            Placing job = std::move(m_placing.front());
            m_placing.pop_front();
            m_working = true;
            lock.unlock();
            QList<QRectF> places;
            for (const TTextHit& hit : job.hits) {
                const QPdfSelection selection =
                    m_document.Pdf().getSelectionAtIndex(job.page, hit.index, hit.length);
                QRectF box;
                for (const QPolygonF& part : selection.bounds())
                    box = box.united(part.boundingRect());
                // An empty box is added as well, so that places[i] belongs to hits[i].
                places.append(box);
            }
            lock.lock();
            m_working = false;
            QMetaObject::invokeMethod(
                this, [this, job, places] { Q_EMIT HitsPlaced(job.search, job.page, places); },
                Qt::QueuedConnection);
            continue;
        }
        if (!m_wordPages.empty()) {
            const int page = m_wordPages.front();
            m_wordPages.pop_front();
            m_working = true;
            lock.unlock();
            QList<TPageWord> words = ReadPageWords(m_document.Pdf(), page);
            lock.lock();
            m_working = false;
            QMetaObject::invokeMethod(
                this, [this, page, words] { Q_EMIT WordsRead(page, words); }, Qt::QueuedConnection);
            continue;
        }
        // Sizes and a search take turns, so that neither waits long for the other.
        m_sizesTurn = !m_sizesTurn;
        // With both to do, every second pass reads sizes; without a search, every pass does.
        if (m_nextSize < pages && (m_sizesTurn || m_searchLeft == 0)) {
            // A few sizes at a time, so that a render asked for meanwhile comes next.
            const int first = m_nextSize;
            // With 70 sizes to read, the batches are 32, 32 and 6.
            const int count = std::min(32, pages - first);
            m_nextSize += count;
            lock.unlock();
            QList<QSizeF> sizes;
            for (int page = first; page < first + count; ++page)
                sizes.append(m_document.ReadPageSize(page));
            lock.lock();
            QMetaObject::invokeMethod(
                this, [this, first, sizes] { Q_EMIT SizesRead(first, sizes); },
                Qt::QueuedConnection);
            continue;
        }
        if (m_searchLeft == 0) {
            if (!m_readAhead || m_nextAhead >= pages)
                continue;
            // Nothing asked for: the text of the next page not read yet.
            const int page = m_nextAhead++;
            if (!m_texts[static_cast<std::size_t>(page)].isNull())
                continue;
            // pageText takes the mutex itself, so it must be released here. Only its effect of
            // filling m_texts is wanted.
            lock.unlock();
            pageText(page);
            lock.lock();
            continue;
        }
        const int search = m_search;
        const int page = m_searchPage;
        const QString text = m_searchText;
        lock.unlock();
        QList<TTextHit> hits = findIn(pageText(page), text);
        lock.lock();
        // The counters now belong to the newer search and must not be touched.
        if (search != m_search)
            continue; // dropped or replaced meanwhile
        m_searchHits += static_cast<int>(hits.size());
        // Goes round the document: from page 8 of 10 the order is 8, 9, 0 and on to 7.
        m_searchPage = (page + 1) % std::max(1, m_document.PageCount());
        --m_searchLeft;
        if (!hits.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, search, page, hits] { Q_EMIT Found(search, page, hits); },
                Qt::QueuedConnection);
        // Queued after the last Found, so a receiver has had all the hits by the time the total
        // arrives.
        if (m_searchLeft == 0) {
            const int total = m_searchHits;
            QMetaObject::invokeMethod(
                this, [this, search, total] { Q_EMIT SearchFinished(search, total); },
                Qt::QueuedConnection);
        }
    }
}

} // namespace docs
