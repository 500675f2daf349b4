// The ten fixed pages of a run: made at its start, after the data manager, and destroyed at
// its end, before it (the product-info page is replaced when product information is opened
// from another page). Owned here; the frame and the page stack only name them.
#pragma once

#include <memory>

class FindDocumentsDialog;
class ProductABCDialog;
class ProductDialog;
class NoteSearchDialog;
class Parts1Dialog;
class Parts2Dialog;
class PartsMasterDialog;
class SemiconductorDialog;
class ServiceDialog;
class ShoppingDialog;
class TSGDialog;

struct TFixedPages {
    std::unique_ptr<ProductABCDialog> productSearch;
    std::unique_ptr<NoteSearchDialog> noteSearch;
    std::unique_ptr<ProductDialog> productInfo;
    std::unique_ptr<Parts1Dialog> parts1;
    std::unique_ptr<Parts2Dialog> parts2;
    std::unique_ptr<PartsMasterDialog> partsMaster;
    std::unique_ptr<SemiconductorDialog> semiconductor;
    std::unique_ptr<ServiceDialog> service;
    std::unique_ptr<ShoppingDialog> shopping;
    std::unique_ptr<TSGDialog> troubleshooting;
    std::unique_ptr<FindDocumentsDialog> findDocuments;

    TFixedPages();
    ~TFixedPages();
    bool Complete() const;
    // Destroys them in the shutdown order, the product search page last.
    void Destroy();
};
