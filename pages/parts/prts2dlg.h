// Parts2Dialog: the parts of the current product on the exploded-view drawings of its service
// manual (IDD_PARTS_EXPLODED). The views combo offers the manual's exploded views; the chosen
// one shows its drawing (a page of the manual's PDF, fitted to the width) in the page's viewer
// window and its parts in the list, one row per part record of the view. Typing a reference
// jumps to the first part whose reference begins with it. The drawing is live: the highlighted
// part's reference is marked wherever it stands on the drawing, and clicking a reference on
// the drawing highlights its part. The page owns its cursors (table of contents, the view's
// parts, part categories) for its life; the shell makes it after the data manager has started
// and destroys it before. Rules are in pages/parts/parts2.h. User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "docs/pdfview.h"
#include "pages/localdlg.h"
#include "pages/parts/parts2.h"
#include "resources/ids.h"
#include "ui/celllist.h"

#include <QList>
#include <QPointer>
#include <QRectF>

#include <map>
#include <string>
#include <vector>

namespace docs {
class TExternWindow;
}
namespace fw {
class TComboBox;
}
namespace ui {
class TABCEdit;
}

class Parts2Dialog;

// The parts of the view shown, row for row of the page's parts cursor.
class TParts2ListBox : public ui::TCellListBox {
    Q_OBJECT
public:
    TParts2ListBox(Parts2Dialog& page, int id);
    void GetCellText(int row, int column, char* buffer, int size) override;

private:
    Parts2Dialog& m_page;
};

class Parts2Dialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_PARTS_EXPLODED;
    // The display mode of the drawings: the page fitted to the width.
    static constexpr char DRAWING_MODE = 'e';

    explicit Parts2Dialog(TPageShell& shell, QWidget* parent = nullptr);
    ~Parts2Dialog() override;

    // Rebuilds the view list for the current product and shows its first view (beeps when the
    // product's manual has none).
    void Activate() override;

    // The page's steps, as its controls raise them.
    // Shows the view selected in the combo; nothing when it is the view shown already.
    void ShowSelectedView();
    // Jumps to the first part whose reference begins with the reference edit's text.
    void JumpToReference();
    // Orders the highlighted part (beeps without one).
    void OrderHighlighted();
    // Command 3012: the details of the highlighted row's semiconductor; a beep without one.
    void SemiconductorDetails();
    void Print();

    // The part number that row orders (empty when there is no such row).
    std::string OrderNumberOf(int row);
    int ShownView() const { return m_shownView; }
    // The drawing's view while the viewer shows the view's page, else null.
    docs::TPdfView* Drawing() const { return m_drawing.data(); }
    // Whether the references of the drawing shown are known (its words have been read).
    bool DrawingReady() const { return m_wordsKnown; }

    TParts2ListBox& List() const { return *m_list; }
    docs::TExternWindow& Viewer() const { return *m_viewer; }
    fw::TComboBox* ViewCombo() const;
    ui::TABCEdit& ReferenceEdit() const { return *m_reference; }

protected:
    void setupWindow() override;

private:
    friend class TParts2ListBox;

    void CellText(int row, int column, char* buffer, int size);
    void PublishRow();
    // The live drawing: attached to the viewer's view of page, its words taken once, the
    // highlighted part marked, a click on a reference followed.
    void AttachDrawing(int page);
    void DetachDrawing();
    void TakeWords(int page);
    void MarkHighlighted();
    void DrawingClicked(int page, const QString& word);

    CursorMantoc m_toc;
    CursorModplst m_parts;
    CursorPrtcat m_categories;
    TParts2ListBox* m_list;
    ui::TABCEdit* m_reference;
    docs::TExternWindow* m_viewer;
    int m_shownView = -1;
    std::uint32_t m_rows = 0; // the parts of the view shown

    QPointer<docs::TPdfView> m_drawing;
    int m_drawingPage = -1;
    bool m_wordsKnown = false;
    std::map<std::string, QList<QRectF>> m_places; // reference key -> places on the drawing
    std::map<std::string, int> m_rowOf;            // reference key -> first row
};
