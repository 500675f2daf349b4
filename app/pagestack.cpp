/*
 * Tracks the visited pages in a fixed array whose first m_clientLevel entries are in use, while
 * two lists hold the transient pages, owned or on their way out. Push hands the transient pages it
 * cuts off to Retire, which moves them from the first list to the second. Clear empties all three.
 */
#include "app/pagestack.h"

#include "pages/localdlg.h"
#include "plat/check.h"

#include <algorithm>

TPageStack::~TPageStack() {
    Clear();
}

QWidget* TPageStack::At(int index) const {
    // Top and Below pass -1 or -2 on an empty stack, so a negative index has to give null.
    if (index < 0 || index >= m_clientLevel)
        return nullptr;
    return m_levels[static_cast<std::size_t>(index)];
}

bool TPageStack::Contains(const QWidget* page) const {
    auto end = m_levels.begin() + m_clientLevel;
    return page != nullptr && std::find(m_levels.begin(), end, page) != end;
}

QWidget* TPageStack::Adopt(std::unique_ptr<QWidget> page) {
    if (!page)
        return nullptr;
    SetTransient(page.get());
    m_transient.push_back(std::move(page));
    return m_transient.back().get();
}

void TPageStack::Retire(QWidget* page) {
    auto owned =
        std::find_if(m_transient.begin(), m_transient.end(),
                     [page](const std::unique_ptr<QWidget>& p) { return p.get() == page; });
    if (owned == m_transient.end())
        return;
    page->hide();
    // Released before the erase, which would otherwise delete the page at once. The QPointer turns
    // null when the event loop deletes the page, so Clear does not delete it twice.
    m_leaving.emplace_back(owned->release());
    m_transient.erase(owned);
    page->deleteLater();
}

// The cut comes before the assertion, so a full stack still takes a page that is already on it.
// With A, B, C, D, pushing B clears indexes 1 to 3, retires C and D if they are transient, and
// puts B back at index 1, leaving two levels.
void TPageStack::Push(QWidget* page) {
    for (int i = 0; i < m_clientLevel; ++i) {
        if (m_levels[static_cast<std::size_t>(i)] != page)
            continue;
        for (int j = i; j < m_clientLevel; ++j) {
            QWidget*& entry = m_levels[static_cast<std::size_t>(j)];
            if (entry != page && IsTransient(entry))
                Retire(entry);
            entry = nullptr;
        }
        m_clientLevel = i;
        break;
    }
    int clientLevel = m_clientLevel;
    TECORA_ASSERT(clientLevel < MAXLEVELS);
    m_levels[static_cast<std::size_t>(m_clientLevel++)] = page;
}

void TPageStack::Forget(QWidget* page) {
    auto end = m_levels.begin() + m_clientLevel;
    // The pages above close the gap in order: A, B, C without B becomes A, C.
    auto kept = std::remove(m_levels.begin(), end, page);
    std::fill(kept, end, nullptr);
    m_clientLevel = static_cast<int>(kept - m_levels.begin());
}

void TPageStack::Clear() {
    m_levels.fill(nullptr);
    m_clientLevel = 0;
    m_transient.clear();
    // Deleting a page that waits for the event loop cancels its pending deletion.
    for (QPointer<QWidget>& page : m_leaving)
        delete page.data();
    m_leaving.clear();
}
