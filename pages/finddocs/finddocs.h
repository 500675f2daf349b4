// FindDocumentsDialog: the page "Find in documents": words, "phrases" and prefix* typed into
// the query are looked for in the text of every page of every document of the discs, at will
// only in the documents of the current model or of one kind; the pages found are listed under
// their documents, best first, with the words found in bold. Enter or a double click on a
// row opens its document in a viewer at that page with the query's first word or phrase
// found and marked. A data engine without the text search leaves the page saying so. The
// rules are textsearch.h's. User-interface thread only.
#pragma once

#include "engine/kordata.h"
#include "pages/finddocs/textsearch.h"
#include "pages/localdlg.h"
#include "resources/ids.h"
#include "ui/celllist.h"

#include <string>
#include <vector>

class FindDocumentsDialog;

// The result list: a document row (its title, its kind), then a row per page found (its
// number, its snippet with the words found in bold).
class TFindDocsList : public ui::TCellListBox {
    Q_OBJECT
public:
    TFindDocsList(FindDocumentsDialog& page, int id);
    void GetCellText(int row, int column, char* buffer, int size) override;

protected:
    void DrawItem(fw::DrawItemStruct& item) override;

private:
    FindDocumentsDialog& m_page;
};

class FindDocumentsDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_FIND_DOCUMENTS;

    explicit FindDocumentsDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~FindDocumentsDialog() override;

    // Brings the model filter up to date with the current product.
    void Activate() override;

    // Searches for the query in the edit with the filters set; the status line tells what
    // was found or why nothing was.
    void Search();
    // Opens the document of row (a document row: its best page); false when it could not be.
    bool OpenRow(int row);

    const std::vector<SA_TEXTHIT>& Hits() const { return m_hits; }
    const std::vector<textsearch::Row>& Rows() const { return m_rows; }
    TFindDocsList& List() const { return *m_list; }
    // The query the shown results were found for.
    const std::string& Query() const { return m_query; }

    std::string CellText(int row, int column) const;

protected:
    void setupWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(std::vector<SA_TEXTHIT> hits);

    TFindDocsList* m_list;
    std::vector<SA_TEXTHIT> m_hits;
    std::vector<textsearch::Row> m_rows;
    std::string m_query;
};
