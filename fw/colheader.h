// The column header control (window class "OWL_ColumnHeader"): titled columns with widths in
// pixels that the user drags. When a drag ends it posts the notification HDN_ENDTRACK (-307)
// to its parent with the dragged column in the command's param.
#pragma once

#include <string>
#include <string_view>

#include <QHeaderView>

#include "fw/ctlfactory.h"

class QStandardItemModel;

namespace fw {

inline constexpr int HDN_ENDTRACK = -307;

class TColumnHeader : public QHeaderView, public TemplateControl {
public:
    explicit TColumnHeader(QWidget* parent = nullptr, int id = 0);

    int AddItem(std::string_view title, int width); // the new column's index
    void Clear();
    int ItemCount() const;
    int ItemWidth(int column) const;
    void SetItemWidth(int column, int width);
    std::string ItemTitle(int column) const;

    void applyTemplate(const DlgItemTemplate& item) override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QStandardItemModel* m_model;
    int m_dragged = -1;
    bool m_pressed = false;
    int m_quiet = 0;
};

} // namespace fw
