// The edit controls of the templates (class "Edit"): TEdit and, for ES_MULTILINE, TMultiLineEdit.
// They send EN_CHANGE and the focus changes to the parent's command chain at once, but not for
// the template's own text. CP-1252 (CR LF line ends); user-interface thread only.
#pragma once

#include <string>
#include <string_view>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "fw/ctlfactory.h"

namespace fw {

// Notification codes of the edits.
enum EditNotify : int {
    EN_SETFOCUS = 0x100,
    EN_KILLFOCUS = 0x200,
    EN_CHANGE = 0x300,
    EN_UPDATE = 0x400,
    EN_MAXTEXT = 0x501,
};

// The system's texts end their lines with CR LF, Qt's with LF.
QString fromWindowsLines(std::string_view text);
std::string toWindowsLines(const QString& text);

// The single-line edit control: text limit, upper-case style, change and focus notifications.
class TEdit : public QLineEdit, public TemplateControl {
public:
    // textLimit counts the terminator, as the fixed fields do: at most textLimit - 1 characters;
    // 0 keeps the default limit.
    explicit TEdit(QWidget* parent = nullptr, int id = 0, int textLimit = 0);
    void setTextLimit(int textLimit);
    std::string text8() const;
    void setText8(std::string_view text);
    void applyTemplate(const DlgItemTemplate& item) override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_upper = false;
};

// The multi-line edit control. Without ES_WANTRETURN, Enter goes to the dialog.
class TMultiLineEdit : public QPlainTextEdit, public TemplateControl {
public:
    explicit TMultiLineEdit(QWidget* parent = nullptr, int id = 0, int textLimit = 0);
    void setTextLimit(int textLimit) { m_limit = textLimit > 0 ? textLimit - 1 : 0; }
    std::string text8() const;
    void setText8(std::string_view text);
    void applyTemplate(const DlgItemTemplate& item) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_wantReturn = false;
    int m_limit = 0;
    bool m_limiting = false;
};

} // namespace fw
