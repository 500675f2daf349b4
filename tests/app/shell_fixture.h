// The shell's test fixture: a small data set of two discs built in the test, a settings
// directory of its own, and an application object whose product search page highlights the
// model the test names, whose product-info page keeps the document references the test sets, and
// whose documents open in a small transient test page.
//   products "1": models named for their flags (P-NONE, P-ALL, P-7, P-8, P-9, P-10, P-11,
//     P-12, P-11-12, P-13, P-14, P-15, P-CONN with a connections reference); model index "40"
//   categories "2": TV on disc 1
//   manual pages "24": MANUAL1PDF on disc 1, DISCTWOPDF on disc 2 only, with their files;
//     connection documents "25": CONN001PDF on disc 1; bulletins "301": SB-1 on disc 1
//   miscellaneous documents "30": one or several, as the test asks
//   help: Help/TECORAE.PDF on each disc (found without regard to case); no miscinf file
#pragma once

#include "app/devlpapp.h"
#include "pages/product/prodabc.h"
#include "pages/product/proddlg.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell_test {

// The data set (built once per test program): disc directories, disc 1 first.
const std::vector<std::string>& Discs();
// Whether libkordata.so is built beside the test program.
bool EngineBuilt();

// A product search page whose highlighted row is what the test sets.
class TestProductSearch : public ProductABCDialog {
public:
    explicit TestProductSearch(TPageShell& shell) : ProductABCDialog(shell) {}
    std::string highlighted; // empty: no row highlighted
    int prepared = 0;

    bool SelectProduct() override;
    bool GetSelectedModel(char* buffer, int length) override;
    void Prepare() override { ++prepared; }
};

// A product-info page whose document references are what the test sets.
class TestProductInfo : public ProductDialog {
public:
    using ProductDialog::ProductDialog;
    void RefreshDocuments() override {}
};

// A document viewer stand-in: a page that the shell marks transient.
class TestViewer : public QWidget {
public:
    explicit TestViewer(std::string title);
    std::string path;
};

class TestApp : public vodidApp {
public:
    explicit TestApp(int dataMode = DATA_LOCAL) : vodidApp(dataMode, false) {}

    TestProductSearch& Search() {
        return *static_cast<TestProductSearch*>(m_pages.productSearch.get());
    }
    // Highlights model on the product search page.
    void Highlight(const std::string& model) { Search().highlighted = model; }
    // The enabled state the shell's rule gives command now.
    bool Enabled(int command);
    // Sends a command to the frame, as a button, a menu or a key does.
    void Send(int command);

    // Documents that reached the viewer, and whether a viewer is made for them: the stand-in,
    // or with realViewers the program's own document viewer.
    std::vector<std::string> opened;
    std::vector<int> openedPages; // the page each of them was asked for
    bool makeViewers = true;
    bool realViewers = false;
    QPointer<TestViewer> lastViewer;
    // A data manager of the test's choosing; the run's own kind when none.
    std::function<std::unique_ptr<TDataManagerAbstract>()> managerFactory;
    int listChoice = -1;
    // Whether the desktop has a program for PDF files; the help shows in a file viewer else.
    bool desktopPdf = true;
    std::vector<std::string> listShown;

protected:
    std::unique_ptr<TDataManagerAbstract> CreateDataManager() override;
    void CreatePages() override;
    std::unique_ptr<ProductDialog> NewProductInfoPage(int view) override;
    std::unique_ptr<QWidget> MakeDocumentViewer(const std::string& path, const TDocRef& document,
                                                const char* title, const char* tocName, int page,
                                                const char* searchText) override;
    int ChooseFromList(QWidget* owner, const std::vector<std::string>& lines) override;
    std::unique_ptr<QWidget> MakeFileViewer(const std::string& path, const char* title) override;
    bool DesktopOpensPdf() override { return desktopPdf; }
};

// A test with its own settings directory (TECORA_INI_DIR), the data set as the engine's
// discs, and responders that answer boxes and dialogs; beeps are counted from zero.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a KORA.INI that has a user, so that no setup sheet opens.
    void WriteUser();
    std::string IniPath() const;
    // Makes and starts the application; fails the test when the start fails.
    TestApp& StartApp(int dataMode = DATA_LOCAL);
    // Deletes the pages the shell took off the stack and handed to the event loop.
    static void DeliverDeletes();

    testing_support::TempDir m_dir;
    std::string m_oldCwd; // files a run makes beside it (an empty tips path) land in m_dir
    std::unique_ptr<TestApp> m_app;
    std::vector<std::string> m_messages; // "caption: text" of every message box
};

} // namespace shell_test
