// A fake of the shell that pages are given: a real local data manager on the discs the test
// names (none: a page that must not touch the data), a real product context, and a record of
// everything a page asked of the shell. It is also the application's command table, so that
// the commands a page raises at the shell are recorded too. Showing a page activates it, as
// the shell does; there is no frame.
#pragma once

#include "data/datamgr.h"
#include "fw/command.h"
#include "fw/printer.h"
#include "pages/prodctx.h"
#include "pages/shell.h"

#include <memory>
#include <string>
#include <vector>

namespace pages_test {

class FakeShell : public TPageShell, public fw::CommandTarget, public TProductObserver {
public:
    // Starts a local data manager on the engine's discs (KORDATA_DISCS) when withData is set.
    explicit FakeShell(bool withData);
    ~FakeShell() override;
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    TDataManagerAbstract& DataManager() override;
    TDatabase& Database() override;
    TProductContext& Product() override { return m_product; }
    bool ShowPage(QWidget* page) override;
    void GoBack() override { ++goBacks; }
    bool OpenDocument(const TDocRef& document, const char* title, const char* tocName, int page,
                      const char* searchText) override;
    bool OpenDocumentFinding(const TDocRef& document, const char* title, int page,
                             const char* findText) override;
    void GoToElement(const char* key, int kind) override;
    fw::TPrinter* Printer() override;
    void SetPageTitle(std::string_view title) override { pageTitle = std::string(title); }

    bool command(const fw::Command& c) override;
    void ProductChanged(const TProductContext& product, TProductChange change) override;

    // What the pages asked for.
    std::vector<QWidget*> shown;
    int goBacks = 0;
    std::vector<std::string> documents; // "title|page|search text", "title|page|find:text"
    std::vector<std::string> elements;  // "key|kind"
    std::vector<int> commands;          // commands raised at the shell
    std::vector<std::string> changes;   // "highlighted MODEL" or "current RECORD MODEL"
    std::string pageTitle;

private:
    std::unique_ptr<TDataManagerApiLocal> m_manager;
    TProductContext m_product;
    std::unique_ptr<fw::TPrinter> m_printer;
};

} // namespace pages_test
