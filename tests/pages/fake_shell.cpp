/*
 * Answers a page's requests by writing them down as strings, pointers and command ids that a test
 * can compare, and reports success for nearly all of them. The constructor enters the object as
 * product observer and application command target and the destructor undoes both, so product
 * changes and raised commands land beside the direct requests. Data is served only when the shell
 * was built with it.
 */
#include "fake_shell.h"

#include "pages/localdlg.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pages_test {

FakeShell::FakeShell(bool withData) {
    if (withData) {
        m_manager = std::make_unique<TDataManagerApiLocal>(0);
        m_manager->Start();
    }
    m_product.AddObserver(this);
    fw::setApplicationTarget(this);
}

FakeShell::~FakeShell() {
    // Clears the target only while it is still this shell, so that one set later is left in place.
    if (fw::applicationTarget() == this)
        fw::setApplicationTarget(nullptr);
    m_product.RemoveObserver(this);
}

TDataManagerAbstract& FakeShell::DataManager() {
    // A reference can't say "none", so the test is failed and the process stopped.
    if (!m_manager) {
        ADD_FAILURE() << "the page asked for the data of a shell that has none";
        std::abort();
    }
    return *m_manager;
}

TDatabase& FakeShell::Database() {
    return DataManager().Database();
}

bool FakeShell::ShowPage(QWidget* page) {
    if (page == nullptr)
        return false;
    shown.push_back(page);
    if (auto* local = dynamic_cast<TLocalDialog*>(page))
        local->Activate();
    return true;
}

bool FakeShell::OpenDocument(const TDocRef&, const char* title, const char*, int page,
                             const char* searchText) {
    documents.push_back(std::string(title ? title : "") + "|" + std::to_string(page) + "|" +
                        (searchText ? searchText : ""));
    return true;
}

bool FakeShell::OpenDocumentFinding(const TDocRef&, const char* title, int page,
                                    const char* findText) {
    documents.push_back(std::string(title ? title : "") + "|" + std::to_string(page) +
                        "|find:" + (findText ? findText : ""));
    return true;
}

void FakeShell::GoToElement(const char* key, int kind) {
    elements.push_back(std::string(key ? key : "") + "|" + std::to_string(kind));
}

// The shell keeps the printer it makes on the first request; later calls return the same one.
fw::TPrinter* FakeShell::Printer() {
    if (!m_printer)
        m_printer = std::make_unique<fw::TPrinter>();
    return m_printer.get();
}

bool FakeShell::command(const fw::Command& c) {
    commands.push_back(c.id);
    return true;
}

void FakeShell::ProductChanged(const TProductContext& product, TProductChange change) {
    if (change == TProductChange::Highlighted)
        changes.push_back(std::string("highlighted ") + product.Model());
    else
        changes.push_back("current " + std::to_string(product.Record()) + " " + product.Model());
}

} // namespace pages_test
