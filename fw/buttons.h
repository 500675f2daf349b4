// The buttons of the templates (class "Button"): push buttons, check boxes, radio buttons and
// group boxes by style. A click sends BN_CLICKED to the parent's command chain at once, with
// BS_NOTIFY the focus changes too. Texts are CP-1252; user-interface thread only.
#pragma once

#include <QCheckBox>
#include <QRadioButton>

#include "fw/dlgtemplate.h"

namespace fw {

// Notification codes of the buttons.
enum ButtonNotify : int { BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7 };

// The widget of a Button item: a TCheckBox, a TRadioButton, a QGroupBox or a QPushButton (the
// default push button for BS_DEFPUSHBUTTON).
QWidget* makeButton(QWidget* parent, const DlgItemTemplate& item);

// A check box that toggles itself only with the automatic styles.
class TCheckBox : public QCheckBox {
public:
    explicit TCheckBox(QWidget* parent = nullptr);
    void setAutomatic(bool automatic) { m_automatic = automatic; }

protected:
    void nextCheckState() override;

private:
    bool m_automatic = true;
};

// A radio button; the automatic ones of a group are exclusive (the dialog groups them).
class TRadioButton : public QRadioButton {
public:
    explicit TRadioButton(QWidget* parent = nullptr);
    void setAutomatic(bool automatic) { m_automatic = automatic; }
    bool isAutomatic() const { return m_automatic; }

protected:
    void nextCheckState() override;

private:
    bool m_automatic = true;
};

} // namespace fw
