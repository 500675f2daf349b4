/*
 * Checks and tears down the owned pages; the constructor and destructor sit here, beside the page
 * headers, because unique_ptr can delete only a complete type.
 */
#include "app/fixedpages.h"

#include "pages/finddocs/finddocs.h"
#include "pages/notes/notesearch.h"
#include "pages/parts/prtmsdlg.h"
#include "pages/parts/prts1dlg.h"
#include "pages/parts/prts2dlg.h"
#include "pages/parts/shopdlg.h"
#include "pages/product/prodabc.h"
#include "pages/product/proddlg.h"
#include "pages/repair/semidlg.h"
#include "pages/repair/srchsis.h"
#include "pages/repair/tsgdlg.h"

TFixedPages::TFixedPages() = default;

TFixedPages::~TFixedPages() {
    // Without this call the members would go in reverse order of declaration, not in the shutdown
    // order.
    Destroy();
}

bool TFixedPages::Complete() const {
    return productSearch && noteSearch && productInfo && parts1 && parts2 && partsMaster &&
           semiconductor && service && shopping && troubleshooting && findDocuments;
}

// Resetting an empty pointer does nothing, so the destructor may repeat an earlier call.
void TFixedPages::Destroy() {
    productInfo.reset();
    parts1.reset();
    parts2.reset();
    partsMaster.reset();
    semiconductor.reset();
    service.reset();
    shopping.reset();
    noteSearch.reset();
    findDocuments.reset();
    troubleshooting.reset();
    productSearch.reset();
}
