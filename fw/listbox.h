// The list box of the templates (class "ListBox"): CP-1252 strings with 32-bit data, 0-based
// indexes (out of range: empty, no change). The program's changes never notify; the user's send
// LBN_ codes (with LBS_NOTIFY) to the parent's command chain at once. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QListWidget>

#include "fw/ctlfactory.h"

class QPainter;
class QStyleOptionViewItem;

namespace fw {

// Notification codes of the list box.
enum ListBoxNotify : int {
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    LBN_SELCANCEL = 3,
    LBN_SETFOCUS = 4,
    LBN_KILLFOCUS = 5,
};

// Sorted and notifying styles, single, multiple and extended selection, tab stops in dialog
// units and owner drawing come from the template item. The focus changes are always told.
class TListBox : public QListWidget, public TemplateControl {
public:
    explicit TListBox(QWidget* parent = nullptr, int id = 0);

    int addString(std::string_view text); // the index it got (sorted lists sort it in)
    int insertString(int index, std::string_view text); // -1: at the end
    bool deleteString(int index);
    void clearList();
    int count() const { return QListWidget::count(); }
    std::string getString(int index) const;
    void setItemData(int index, std::uint32_t data);
    std::uint32_t getItemData(int index) const;

    // Single selection: the selected index or -1; setting never notifies.
    int getSelIndex() const;
    bool setSelIndex(int index);
    // Multiple selection.
    std::vector<int> getSelIndexes() const;
    void setSel(int index, bool selected);

    // The first item after start (wrapping; -1: from the first) whose text begins with prefix /
    // equals text, without regard to case; -1 when none.
    int findString(int start, std::string_view prefix) const;
    int findStringExact(int start, std::string_view text) const;

    // Tab stops in dialog units, converted with the dialog's horizontal base unit.
    void setTabStops(const std::vector<int>& dialogUnits, int baseUnitX);

    // Owner drawing: the painter, the item's rectangle and state, the index. Without a drawing
    // function an owner-drawn list (LBS_OWNERDRAWFIXED) asks its parent dialog
    // (OwnerDrawParent::drawItem) and draws the text itself when the parent does not.
    using DrawItem =
        std::function<void(QPainter& painter, const QStyleOptionViewItem& option, int index)>;
    void setOwnerDraw(DrawItem draw);

    void setSorted(bool sorted) { m_sorted = sorted; }
    void setNotify(bool notify) { m_notify = notify; }

    void applyTemplate(const DlgItemTemplate& item) override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    class Delegate;
    friend class Delegate;
    Delegate* m_delegate;
    DrawItem m_draw;
    std::vector<qreal> m_tabStops;
    bool m_sorted = false;
    bool m_notify = false;
    bool m_ownerDrawn = false;
    int m_quiet = 0;
};

} // namespace fw
