// The shell's navigation: the page stack, the product pages, documents, going to an annotated
// element and the help files.
#include "app/ctrlbar.h"
#include "app/devlpapp.h"
#include "app/mainframe.h"
#include "app/titleband.h"
#include "data/cursors.h"
#include "data/datamgr.h"
#include "data/docref.h"
#include "docs/compound.h"
#include "docs/icsearch.h"
#include "docs/tocfile.h"
#include "fw/controls.h"
#include "fw/waitcursor.h"
#include "notes/notetree.h"
#include "pages/localdlg.h"
#include "pages/notes/notelist.h"
#include "pages/notes/notesearch.h"
#include "pages/parts/prtmsdlg.h"
#include "pages/parts/prts1dlg.h"
#include "pages/parts/prts2dlg.h"
#include "pages/product/listsel.h"
#include "pages/product/prodabc.h"
#include "pages/product/proddlg.h"
#include "pages/repair/semidlg.h"
#include "pages/repair/srchsis.h"
#include "pages/repair/tsgdlg.h"
#include "pages/repair/waveform.h"
#include "plat/beep.h"
#include "plat/check.h"
#include "plat/paths.h"
#include "plat/process.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <algorithm>
#include <cstring>

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace {

// Indexed by ShowHelp, whose range check of 0 to 1 must follow the number of entries here.
constexpr const char* HELP_FILES[] = {"tecora", "miscinf"};

} // namespace

// Returns false, with the frame unchanged, when there is no page or no frame or the page is
// already shown; ForceCheck has run by then in any case.
bool vodidApp::ShowPage(QWidget* page) {
    fw::WaitCursor wait;
    notes::ForceCheck();
    if (page == nullptr || m_frame == nullptr || page == m_frame->centralWidget())
        return false;

    // Painting is held back until the swap is complete, so the frame without a page is not drawn.
    m_frame->setUpdatesEnabled(false);
    // setCentralWidget would delete the page it replaces, but pages are owned by m_pages or the
    // stack. The old one is therefore taken out and left without a parent first.
    if (QWidget* current = m_frame->centralWidget()) {
        current->setFocus();
        current->hide();
        m_frame->takeCentralWidget();
        current->setParent(nullptr);
    }
    m_frame->setCentralWidget(page);
    page->show();
    page->setFocus();
    SetPageTitle(fw::windowText(page));

    // GoBack comes through here as well, so Push can be given a page that is already on the stack.
    m_stack.Push(page);
    if (!IsTransient(page))
        if (auto* local = dynamic_cast<TLocalDialog*>(page))
            local->Activate();
    page->setEnabled(true);
    m_frame->setUpdatesEnabled(true);
    return true;
}

// One level is the page shown now, so there must be a second to go back to.
void vodidApp::GoBack() {
    if (m_stack.Levels() >= 2)
        ShowPage(m_stack.Below());
}

void vodidApp::SetPageTitle(std::string_view title) {
    if (m_frame != nullptr)
        m_frame->TitleBand().SetPageTitle(title);
}

void vodidApp::ReplaceProductInfo() {
    // A lower level that still names the old page is dropped, so that "Go back" never shows
    // a page that is gone; the levels above it move down.
    m_stack.Forget(m_pages.productInfo.get());
    // The old page is destroyed before its successor is built, so it must not be the one in the
    // frame; ProductPage returns early in that case.
    m_pages.productInfo.reset();
    m_pages.productInfo = NewProductInfoPage(m_productInfoView);
}

void vodidApp::ShowProductInfo(int view) {
    // Stored first because ReplaceProductInfo builds the new page from it.
    m_productInfoView = view;
    ProductPage(8);
}

// Opens the page, document or dialog that kind selects, once SelectProduct has succeeded;
// otherwise the call ends without a beep. Unknown kinds do nothing further.
void vodidApp::ProductPage(int kind) {
    if (!m_pages.productSearch->SelectProduct())
        return;
    switch (kind) {
    case 2:
    case 3:
        m_pages.productInfo->RefreshDocuments();
        // The two pages are different classes, so the conditional needs both as QWidget pointers.
        ShowPage(kind == 2 ? static_cast<QWidget*>(m_pages.parts1.get())
                           : static_cast<QWidget*>(m_pages.parts2.get()));
        break;
    case 6: {
        m_pages.productInfo->RefreshDocuments();
        TDocRefPages manual(m_product.ManualRef());
        if (!OpenDocument(manual, m_product.ManualRef(), nullptr, 0, nullptr))
            plat::beep();
        break;
    }
    case 7:
        m_pages.service->SearchCurrentModel();
        command(fw::Command{CM_SERVICE_DATA, 0, nullptr, 0});
        break;
    case 8:
        if (CurrentPage() == m_pages.productInfo.get())
            return;
        ReplaceProductInfo();
        ShowPage(m_pages.productInfo.get());
        break;
    case 10:
        // Without a chosen chart the current page stays; Start runs only after the page has been
        // shown.
        if (m_pages.troubleshooting->ChooseChart(m_product.Model())) {
            ShowPage(m_pages.troubleshooting.get());
            m_pages.troubleshooting->Start();
        }
        break;
    case 11:
        if (!RunWaveformDialog(CurrentPage(), m_product.Model()))
            plat::beep();
        break;
    default:
        break;
    }
}

// Any command other than CM_OPERATING_INSTRUCTIONS opens the connections document. The manual is
// opened with the contents name OPE, which MakeDocumentViewer hands to the outline.
void vodidApp::DocumentCommand(int commandId) {
    if (!m_pages.productSearch->SelectProduct())
        return;
    m_pages.productInfo->RefreshDocuments();
    bool opened = false;
    if (commandId == CM_OPERATING_INSTRUCTIONS) {
        TDocRefPages manual(m_product.ManualRef());
        opened = OpenDocument(manual, "Instruction Manual", "OPE", 0, nullptr);
    } else {
        TDocRefSeconn connections(m_product.ConnectionRef());
        opened = OpenDocument(connections, "Connections", nullptr, 0, nullptr);
    }
    if (!opened)
        plat::beep();
}

void vodidApp::ComponentSearch() {
    if (!m_pages.productSearch->SelectProduct())
        return;
    m_pages.productInfo->RefreshDocuments();
    // Both are filled in by the search and passed on to OpenDocument: the page to open at and the
    // text to find.
    int page = 0;
    std::string text;
    if (!RunComponentSearch(CurrentPage(), m_product.ManualRef(), page, text)) {
        plat::beep();
        return;
    }
    TDocRefPages manual(m_product.ManualRef());
    if (!OpenDocument(manual, m_product.ManualRef(), nullptr, page, text.c_str()))
        plat::beep();
}

void vodidApp::MiscellaneousDocuments() {
    if (!m_manager)
        return;
    struct Document {
        std::string key;
        std::string title;
    };
    // The two lists run in step, so a position in lines also selects the entry in documents.
    std::vector<Document> documents;
    std::vector<std::string> lines;
    {
        // The inner block ends the cursor's life before the selection list opens.
        CursorMiscman cursor(m_manager->Database().Miscman());
        cursor.SelectAll();
        cursor.SetPosition(0);
        while (cursor.ReadAhead(30, 0)) {
            std::string line = cursor.TextField(1);
            // A title Tools with EU in field 2 is listed as Tools (EU); the viewer gets the plain
            // title.
            if (cursor.HasText(2))
                line += std::string(" (") + cursor.TextField(2) + ")";
            lines.push_back(line);
            documents.push_back({cursor.TextField(0), cursor.TextField(1)});
        }
    }
    if (documents.empty())
        return;
    // A single document is opened without asking; -1 from the list means nothing was chosen and
    // fails the range test below.
    int chosen = documents.size() == 1 ? 0 : ChooseFromList(CurrentPage(), lines);
    if (chosen < 0 || chosen >= static_cast<int>(documents.size()))
        return;
    const Document& d = documents[static_cast<std::size_t>(chosen)];
    TDocRefPages document(d.key);
    if (!OpenDocument(document, d.title.c_str(), nullptr, 0, nullptr))
        plat::beep();
}

// Finds the document's file, hands a new viewer to the page stack and shows it. False means there
// is no data manager, no path or no viewer; the callers here answer it with a beep.
bool vodidApp::OpenDocument(const TDocRef& document, const char* title, const char* tocName,
                            int page, const char* searchText) {
    if (!m_manager)
        return false;
    std::optional<std::string> path = m_manager->GetDocumentPath(document);
    if (!path)
        return false;
    QWidget* viewer = m_stack.Adopt(MakeDocumentViewer(
        *path, document, title != nullptr ? title : "", tocName, page, searchText));
    if (viewer == nullptr)
        return false;
    ShowPage(viewer);
    // The outline follows the page asked for.
    if (page > 0)
        if (auto* compound = dynamic_cast<docs::TCompoundViewer*>(viewer))
            compound->SelectPageEntry(page);
    return true;
}

std::unique_ptr<QWidget> vodidApp::MakeDocumentViewer(const std::string& path,
                                                      const TDocRef& document, const char* title,
                                                      const char* tocName, int page,
                                                      const char* searchText) {
    std::unique_ptr<docs::TTOCFile> outline;
    if (document.HasTableOfContents()) {
        outline = std::make_unique<docs::TTOCFile>(Database().Mantoc(), document.Key(), tocName);
        // An outline without entries is dropped, so the viewer gets a null pointer, as for a
        // document that has no table of contents.
        if (outline->Length() == 0)
            outline.reset();
    }
    docs::TCompoundViewer::Document shown;
    shown.file = path;
    shown.title = title != nullptr ? title : "";
    shown.key = document.Key();
    shown.annotationKind = document.AnnotationType();
    shown.componentSearch = document.AllowsComponentSearch();
    auto viewer = std::make_unique<docs::TCompoundViewer>(
        nullptr, std::move(shown), std::move(outline), &DataManager().PathMoniker(),
        &Database().Comploc());
    // A text search is given the page even when that is 0; without text, page 0 means no jump at
    // all.
    if (searchText != nullptr && searchText[0] != '\0')
        viewer->GoTo(page, ':', searchText);
    else if (page > 0)
        viewer->GoTo(page, 0, nullptr);
    return viewer;
}

bool vodidApp::RunComponentSearch(QWidget* owner, const char* manual, int& page,
                                  std::string& text) {
    char destination[docs::TCompoundViewer::DESTINATION_SIZE] = {};
    if (!m_manager || !docs::ComponentSearch(Database().Comploc(), manual, page, destination,
                                             sizeof destination, owner))
        return false;
    // The caller's text is written only on success.
    text = destination;
    return true;
}

bool vodidApp::RunWaveformDialog(QWidget* owner, const char* model) {
    return RunWaveformViewer(*this, owner, model != nullptr ? model : "");
}

int vodidApp::ChooseFromList(QWidget*, const std::vector<std::string>& lines) {
    // The list selection window "Select an item"; the item data of a line is its position.
    TListSelectionWindow selection;
    selection.Create();
    // Storing the position as item data lets the result index the caller's list directly: for
    // lines A, B and C, choosing B returns 1.
    for (std::size_t i = 0; i < lines.size(); ++i)
        selection.Add(lines[i], static_cast<std::uint32_t>(i));
    std::optional<std::uint32_t> chosen = selection.Run();
    return chosen ? static_cast<int>(*chosen) : -1;
}

// TopicOf splits keyText into a key and a page; kind then decides between opening a document,
// showing a page and sending a command. A null keyText is treated as empty.
void vodidApp::GoToElement(const char* keyText, int kind) {
    if (kind < 0 || kind > 10) {
        plat::beep();
        return;
    }
    notesearch::Topic topic = notesearch::TopicOf(keyText != nullptr ? keyText : "", kind);
    const std::string& key = topic.key;
    const int page = topic.page;
    char shortKey[32];
    plat::copyField(shortKey, key);
    switch (kind) {
    case 0: {
        TDocRefSb bulletin(key);
        if (!OpenDocument(bulletin, key.c_str(), nullptr, page, nullptr))
            plat::beep();
        break;
    }
    case 1:
    case 8: {
        if (!m_manager) {
            plat::beep();
            return;
        }
        m_pages.productSearch->Prepare();
        CursorSebasic products(m_manager->Database().Sebasic());
        // Without an exact match MakeCurrent is not reached and the search page is not shown.
        if (!products.SeekExact(key.c_str())) {
            plat::beep();
            return;
        }
        m_product.MakeCurrent(products.CurrentIndex(), key);
        ShowPage(m_pages.productSearch.get());
        break;
    }
    case 2:
    case 3:
    case 4:
        // The number is set before the command goes out, so it is in place when the command is
        // handled.
        m_pages.partsMaster->SetPendingPartNumber(shortKey);
        command(fw::Command{CM_PARTS_MASTER, 0, nullptr, 0});
        break;
    case 5:
        m_pages.semiconductor->GoToSemiconductor(shortKey);
        command(fw::Command{CM_SEMICONDUCTOR_GUIDE, 0, nullptr, 0});
        break;
    case 6: {
        TDocRefPages pages(key);
        if (!OpenDocument(pages, key.c_str(), nullptr, page, nullptr))
            plat::beep();
        break;
    }
    case 7:
        m_pages.service->GoToReference(shortKey);
        command(fw::Command{CM_SERVICE_DATA, 0, nullptr, 0});
        break;
    case 9: {
        TDocRefSeconn connections(key);
        if (!OpenDocument(connections, key.c_str(), nullptr, page, nullptr))
            plat::beep();
        break;
    }
    case 10:
        // When GoToChart fails, the current page stays and there is no beep.
        if (m_pages.troubleshooting->GoToChart(key.c_str()))
            ShowPage(m_pages.troubleshooting.get());
        break;
    }
}

void vodidApp::ShowHelp(int index) {
    char root[260];
    if (index < 0 || index > 1 || !m_manager ||
        !m_manager->PathMoniker().GetPath(root, sizeof root)) {
        plat::beep();
        return;
    }
    // For index 1 and a language letter E this gives miscinfE.PDF, looked up in HELP below the
    // root path.
    std::string name = std::string(HELP_FILES[index]) + LanguageLetter(m_language) + ".PDF";
    std::string relative = std::string("HELP\\") + name;
    std::optional<std::string> path = plat::findFile(root, relative);
    if (!path) {
        plat::beep();
        return;
    }
    // The desktop's own program for PDF files when it names one; otherwise the program's own
    // viewer, so that help always opens.
    bool shown = DesktopOpensPdf() && QDesktopServices::openUrl(QUrl::fromLocalFile(
                                          QFile::decodeName(QByteArray::fromStdString(*path))));
    if (!shown) {
        QWidget* viewer = m_stack.Adopt(MakeFileViewer(*path, name.c_str()));
        // A viewer that ShowPage does not bring up counts as a failure, like a missing file.
        shown = viewer != nullptr && ShowPage(viewer);
    }
    if (!shown) {
        plat::beep();
        return;
    }
    // Remembered only when the help was opened; failures have returned above.
    m_lastHelp = index;
    if (controlbar != nullptr)
        controlbar->StartToolTipPause();
}

bool vodidApp::DesktopOpensPdf() {
    return plat::desktopHandles("application/pdf");
}

std::unique_ptr<QWidget> vodidApp::MakeFileViewer(const std::string& path, const char* title) {
    // Only a path and a title are known here, so the other fields keep their defaults, and the
    // viewer gets neither an outline nor a component table.
    docs::TCompoundViewer::Document shown;
    shown.file = path;
    shown.title = title != nullptr ? title : "";
    return std::make_unique<docs::TCompoundViewer>(nullptr, std::move(shown), nullptr,
                                                   &DataManager().PathMoniker(), nullptr);
}
