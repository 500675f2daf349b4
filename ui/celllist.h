// TCellListBox (window class "TCELLLISTBOX"): a TListViewer whose rows are divided into the
// columns of a column header (dialog item IDC_COLUMN_HEADER of the parent; the columns' titles
// and initial widths come from the hidden statics IDC_COLUMN_TITLE, IDC_COLUMN_TITLE + 1, ...).
// A page's list class derives from it and supplies the cell texts; a text "*" followed by a
// digit shows the check-mark picture (IDB_CHECK_MARK). Right-clicking selects the row under the
// mouse and opens the context menu, whose commands go to the main frame's chain (the current
// page, then the shell).
#pragma once

#include "resources/ids.h"

#include <functional>
#include <string>

#include <QImage>
#include <QPointer>

#include "fw/colheader.h"
#include "ui/listviewer.h"

namespace ui {

// The cell text painter, shared with the outline viewer: the cell filled with the background
// (highlight when selected), the text left-aligned at the top left, clipped to the cell; a
// disabled row that is not selected in the grey-text colour, a selected one greyed over the
// highlight. With focus, a focus rectangle around the cell.
void PaintCellText(QPainter& painter, const QRect& cell, const QString& text,
                   const QPalette& palette, bool selected, bool disabled, bool focus = false);

class TCellListBox : public TListViewer {
    Q_OBJECT
public:
    static constexpr int kHeaderId = IDC_COLUMN_HEADER;
    static constexpr int kFirstTitleId = IDC_COLUMN_TITLE;
    static constexpr unsigned kCheckMarkBitmap = IDB_CHECK_MARK;
    static constexpr int kCellTextSize = 255;

    // A list of dialog parent: it follows the column drags of the dialog's header.
    TCellListBox(fw::TDialog* parent, int id);
    explicit TCellListBox(QWidget* parent = nullptr, int id = 0,
                          std::uint32_t style = LBS_NOTIFY | fw::WS_VSCROLL | fw::WS_BORDER);
    ~TCellListBox() override;

    // The context menu resource (0: none).
    void SetContextMenu(unsigned menuId) { m_menu = menuId; }
    unsigned GetContextMenu() const { return m_menu; }

    // The header that holds the columns (the dialog's item IDC_COLUMN_HEADER, or one of its own).
    fw::TColumnHeader* Header() const { return m_header.data(); }
    void SetHeader(fw::TColumnHeader* header);
    int ColumnCount() const;
    int ColumnWidth(int column) const;

    // Spreads the width that columns 0 ... k leave over columns k + 1 ... last in proportion
    // to their widths; k = -1 spreads all of them over the client width.
    void FitColumns(int k);

    // The column's initial width: the width of the parent's item IDC_COLUMN_TITLE + column.
    virtual int GetColumnWidth(int column);
    // The column's title: the text of the parent's item IDC_COLUMN_TITLE + column; 0 ends the
    // columns.
    virtual int GetColumnTitle(int column, char* buffer, int size);
    // The text of a cell, at most size characters and a terminator.
    virtual void GetCellText(int row, int column, char* buffer, int size) = 0;
    virtual bool IsRowGrayed(int row);

    void setupWindow() override;

protected:
    void DrawItem(fw::DrawItemStruct& item) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void init();
    void addColumns();

    QPointer<fw::TColumnHeader> m_header;
    fw::TColumnHeader* m_ownHeader = nullptr;
    unsigned m_menu = 0;
    QImage m_checkMark;
};

// A cell list whose texts come from a function: what a dialog makes for a "TCELLLISTBOX" item
// that no page class claims, and a ready list for simple dialogs.
class TCellFunctionList : public TCellListBox {
    Q_OBJECT
public:
    using CellText = std::function<std::string(int row, int column)>;
    using TCellListBox::TCellListBox;
    void SetCellText(CellText cellText);
    void GetCellText(int row, int column, char* buffer, int size) override;

private:
    CellText m_cellText;
};

} // namespace ui
