// TProductContext: the current product that every page works on: its record number in the
// whole product table, its model name (31 characters at most), and the service-manual and
// connections references of its documents (11 characters at most). It has one owner, the
// shell, and every change goes through it: Highlight when the product search page highlights
// another model (the model alone changes), MakeCurrent when a product is chosen (record and
// model), SetDocuments when the product-info page has looked up its documents. Highlight and
// MakeCurrent tell the observers; the one that caused the change passes itself as origin and
// is not told. Observers must remove themselves before they are destroyed. The texts returned
// stay valid until the next change. User-interface thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class TProductContext;

// What a change of the current product was.
enum class TProductChange {
    Highlighted, // the product search page highlights the model; the record number stays
    MadeCurrent, // record number and model were chosen together
};

class TProductObserver {
public:
    virtual void ProductChanged(const TProductContext& product, TProductChange change) = 0;

protected:
    ~TProductObserver() = default;
};

class TProductContext {
public:
    TProductContext() = default;
    TProductContext(const TProductContext&) = delete;
    TProductContext& operator=(const TProductContext&) = delete;

    std::uint32_t Record() const { return m_currentProduct; }
    const char* Model() const { return m_currentModel; }
    const char* ManualRef() const { return m_manualRef; }
    const char* ConnectionRef() const { return m_connectionRef; }

    // The product search page's highlighted model becomes the current model.
    void Highlight(std::string_view model, const TProductObserver* origin = nullptr);
    // Makes the product with record number record and model current.
    void MakeCurrent(std::uint32_t record, std::string_view model,
                     const TProductObserver* origin = nullptr);
    // The current product's document references; nobody is told.
    void SetDocuments(std::string_view manualRef, std::string_view connectionRef);

    void AddObserver(TProductObserver* observer);
    void RemoveObserver(TProductObserver* observer);

private:
    void Tell(TProductChange change, const TProductObserver* origin);

    std::uint32_t m_currentProduct = 0;
    char m_currentModel[32] = {};
    char m_manualRef[12] = {};
    char m_connectionRef[12] = {};
    std::vector<TProductObserver*> m_observers;
};
