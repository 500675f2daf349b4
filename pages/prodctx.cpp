#include "pages/prodctx.h"

#include "plat/util.h"

#include <algorithm>

void TProductContext::Highlight(std::string_view model, const TProductObserver* origin) {
    plat::copyField(m_currentModel, model);
    Tell(TProductChange::Highlighted, origin);
}

void TProductContext::MakeCurrent(std::uint32_t record, std::string_view model,
                                  const TProductObserver* origin) {
    m_currentProduct = record;
    plat::copyField(m_currentModel, model);
    Tell(TProductChange::MadeCurrent, origin);
}

void TProductContext::SetDocuments(std::string_view manualRef, std::string_view connectionRef) {
    plat::copyField(m_manualRef, manualRef);
    plat::copyField(m_connectionRef, connectionRef);
}

void TProductContext::AddObserver(TProductObserver* observer) {
    if (observer != nullptr &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TProductContext::RemoveObserver(TProductObserver* observer) {
    std::erase(m_observers, observer);
}

void TProductContext::Tell(TProductChange change, const TProductObserver* origin) {
    // An observer may change the product again while it is told (the search page follows by
    // highlighting); each is told from a copy, and only while it is still registered.
    std::vector<TProductObserver*> observers = m_observers;
    for (TProductObserver* observer : observers) {
        if (observer == origin ||
            std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
            continue;
        observer->ProductChanged(*this, change);
    }
}
