// TPageShell: what a page may ask of the shell that shows it. The shell (the application
// object of the run) implements it; a page is given it when it is made and may keep the
// reference for its whole life, because the shell makes its pages after the data manager has
// started and destroys them before the data manager. Tests give pages a fake of their own.
// The data manager and the table set returned here are the run's; cursors made on them must
// be destroyed with the page. User-interface thread only.
#pragma once

#include <string_view>

class QWidget;
class TDataManagerAbstract;
class TDatabase;
class TDocRef;
class TProductContext;

namespace fw {
class TPrinter;
}

class TPageShell {
public:
    // The run's data manager and its table set.
    virtual TDataManagerAbstract& DataManager() = 0;
    virtual TDatabase& Database() = 0;
    // The current product, which the shell owns and every page shares.
    virtual TProductContext& Product() = 0;

    // Makes page the current page and the top of the page stack (levels above an earlier
    // place of it go); false when it is null or already current.
    virtual bool ShowPage(QWidget* page) = 0;
    // Shows the page one level below the current one; nothing on level 1.
    virtual void GoBack() = 0;
    // Opens a document reference in a viewer page at page (0: its first), marking searchText
    // on it when given; false when the document cannot be found or shown.
    virtual bool OpenDocument(const TDocRef& document, const char* title, const char* tocName,
                              int page, const char* searchText) = 0;
    // Opens a document as OpenDocument does, at page, and finds findText (CP-1252) in it with
    // the viewer's find, every hit marked; false when it cannot be found or shown.
    virtual bool OpenDocumentFinding(const TDocRef& document, const char* title, int page,
                                     const char* findText) = 0;
    // Opens the item of an annotation (its key text and item kind 0-10).
    virtual void GoToElement(const char* key, int kind) = 0;
    // The run's printer, made on first request; valid until the run ends.
    virtual fw::TPrinter* Printer() = 0;
    // The page title of the title band (at most 255 characters are shown).
    virtual void SetPageTitle(std::string_view title) = 0;

protected:
    ~TPageShell() = default;
};
