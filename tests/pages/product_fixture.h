// The product level's test fixture: a small data set of two discs built in the test, a settings
// directory of its own, and the real application object with its real pages, started on the
// data set; documents that the shell opens are recorded and shown in a plain test page.
//   products "1" (model index "40", category index "41"):
//     AB-100   TV01  flags 0 1 6-9 11   photo PAB100, connections CN00001PDF
//     AB-200   TV01  flag 10            ABC/D-1  TV01  flag 13
//     KV-10, KV-20   VR01 (disc 2)      RK-1     AC01 (on no disc)
//     TW-5     TW01  flags 6 7          ZZ-9     XX01 (no such category)
//     SPEC-MANY TV01: 30 long specification lines
//   categories "2": AC01 Accessories (disc 0), CD01 Compact disc players (no products),
//     TV01 Televisions, TV03 TELE, TW01 Televisions, VR01 Video recorders (disc 2), WM01
//     without description
//   destinations of AB-100: EUR (Europe), ME (no description), UK (United Kingdom)
//   specifications of AB100 with "$$$$" items, a repeated item, a range, notes, codes without
//     descriptions; manuals filed under AB100, TV and the family FAM1 (one merged)
//   accessories and systems of AB-100 for EUR and UK; links of RK-1 to AB-100, AB-200, NOPE-1
//   key components "11" (index "39"): K-100 in 100 models, K-101 in 101 models
//   miscellaneous documents "30": SM00001A1 "Service manual", TG00001PDF "Guide" (workshop)
#pragma once

#include "app/devlpapp.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ProductABCDialog;
class ProductDialog;
class QWidget;

namespace product_test {

// The data set (built once per test program): disc directories, disc 1 first.
const std::vector<std::string>& Discs();
bool EngineBuilt();

// Delivers posted notifications and deferred deletes.
void Settle();

// The application with its real pages; documents open in a plain page and are recorded.
class ProductApp : public vodidApp {
public:
    ProductApp() : vodidApp(DATA_LOCAL, false) {}
    std::vector<std::string> opened; // "path|title"

    // Whether command is enabled now, as the frame's buttons and menus ask (page first).
    bool Enabled(int command);
    // Sends a command to the frame, as a button, a menu or a key does.
    void Send(int command);

protected:
    std::unique_ptr<QWidget> MakeDocumentViewer(const std::string& path, const TDocRef& document,
                                                const char* title, const char* tocName, int page,
                                                const char* searchText) override;
};

class ProductTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes [Settings] and what else the test puts into KORA.INI before the start.
    void WriteIni(const std::string& section, const std::string& key, const std::string& value);
    std::string ReadIni(const std::string& section, const std::string& key);
    ProductApp& StartApp();
    // Installs the document viewer in the test's data directory from disc 1, as a run on the
    // local discs does, and stops it again.
    void InstallViewer();

    ProductApp& App() { return *m_app; }
    ProductABCDialog& Search();
    ProductDialog& Info();

    testing_support::TempDir m_dir;
    std::unique_ptr<ProductApp> m_app;
    std::vector<std::string> m_messages; // "caption: text" of every message box
    std::vector<unsigned> m_dialogs;     // templates of the modal dialogs, in order
    // Answers a modal dialog; by default every dialog is cancelled.
    std::function<std::optional<int>(QDialog&)> m_answer;
};

} // namespace product_test
