// TButtonControl (window class "QZLBtnCtl"): a button of the system's own that behaves like the
// standard push button (pushed while the mouse is held over it or the space bar is down; a
// click sends the parent a command with the control's id and code 0, at once) and paints
// itself. Its kind comes from the window style: push, default push, check box, radio button
// and their automatic variants. TBmpButton shows a bitmap instead of text: a vertical strip of
// two images of equal height, the upper for the enabled button, the lower for the disabled
// one, and explains itself with a tool tip, the string resource with the control's number.
// A missing bitmap shows the window text instead; a missing string shows no tool tip.
#pragma once

#include <QAbstractButton>
#include <QImage>

#include "fw/ctlfactory.h"
#include "fw/dialog.h"
#include "fw/winattr.h"

namespace ui {

class TButtonControl : public QAbstractButton,
                       public fw::TemplateControl,
                       public fw::DialogCodeQuery {
    Q_OBJECT
public:
    enum Kind : unsigned {
        PushButton = 0,
        DefPushButton = 1,
        CheckBox = 2,
        AutoCheckBox = 3,
        RadioButton = 4,
        ThreeState = 5,
        AutoThreeState = 6,
        AutoRadioButton = 9,
    };

    TButtonControl(fw::TDialog* parent, int id);
    explicit TButtonControl(QWidget* parent = nullptr, int id = 0, Kind kind = PushButton);

    Kind ButtonKind() const { return m_kind; }
    void SetKind(Kind kind);
    bool IsDefault() const { return m_kind == DefPushButton; }
    // Shown pushed (by the mouse or the space bar).
    bool IsPushed() const { return isDown(); }

    unsigned dialogCode() const override;
    void applyTemplate(const fw::DlgItemTemplate& item) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void nextCheckState() override;
    // The face: button colour, border, pushed look. Derived buttons paint their content on it.
    void PaintBackground(QPainter& painter);
    // The text colour after the system's rules (grey when disabled, never the face colour).
    QColor TextColor() const;

private:
    void init(Kind kind);
    Kind m_kind = PushButton;
};

class TBmpButton : public TButtonControl {
    Q_OBJECT
public:
    // On item id of a dialog's template, showing bitmap bitmapId of module (normally the
    // control's own number).
    TBmpButton(fw::TDialog* parent, int id, unsigned bitmapId,
               const fw::ResourceModule& module = fw::ResourceModule::application());
    TBmpButton(QWidget* parent, int id, unsigned bitmapId,
               const fw::ResourceModule& module = fw::ResourceModule::application());

    bool HasBitmap() const { return !m_bitmap.isNull(); }
    // The image shown now: the lower half when disabled, else the upper half.
    QImage CurrentImage() const;
    void SetBitmap(const QImage& strip);

    void setupWindow() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void init(unsigned bitmapId, const fw::ResourceModule& module);
    QImage m_bitmap;
    const fw::ResourceModule* m_module = nullptr;
};

} // namespace ui
