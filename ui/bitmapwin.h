// BitmapWindow (window class "accubmp"): shows one picture of the data set (a product photo, a
// waveform, a pin layout) inside a dialog control, fitted to the control with its aspect kept,
// and lets the user zoom in and out (CM_PICTURE_ZOOM_IN, CM_PICTURE_ZOOM_OUT), reset
// (CM_PICTURE_RESET), zoom to a dragged rectangle, pan with Shift held, scroll, and print
// (CM_PICTURE_PRINT). Right-click opens context menu IDM_PICTURE.
// The picture comes from a read-file object (fw::TReadFile) and is decoded with QImage; a file
// that cannot be decoded shows nothing and leaves zoom, reset and print disabled.
// The fit arithmetic is exposed for tests. User-interface thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QRectF>

#include "fw/command.h"
#include "fw/ctlfactory.h"
#include "fw/dialog.h"
#include "fw/readfile.h"
#include "resources/ids.h"

class QRubberBand;

namespace ui {

// The scale of a fit: the larger of MulDiv(W, 100, client width) and MulDiv(H, 100, client
// height), at least 1.
int FitScale(QSize image, QSize client);
// The control's size for a fitted picture: MulDiv(W, 100, scale) x MulDiv(H, 100, scale).
QSize FittedControlSize(QSize image, QSize client);
// A dragged rectangle widened on its shorter side to the client's proportions, about its centre.
QRect WidenToProportions(const QRect& rect, QSize client);

class BitmapWindow : public QAbstractScrollArea,
                     public fw::CommandTarget,
                     public fw::TemplateControl {
    Q_OBJECT
public:
    static constexpr int kZoomStep = 25;
    static constexpr int kMinZoom = 25;
    static constexpr int kMinDrag = 25;

    // On item id of a dialog's template; the picture is loaded at set-up (source may be none).
    BitmapWindow(fw::TDialog* parent, int id, fw::TReadFile* source = nullptr, char mode = '#');
    explicit BitmapWindow(QWidget* parent = nullptr, int id = 0);
    ~BitmapWindow() override;

    // Replaces the picture; none clears it. True when a picture is shown.
    bool Load(fw::TReadFile* source, char mode = '#');
    bool HasImage() const { return !m_image.isNull(); }
    const QImage& Image() const { return m_image; }

    double Zoom() const { return m_zoom; }
    // The part of the picture shown, in picture pixels.
    QRectF DisplayRect() const;

    void Reset();
    void ZoomIn();
    void ZoomOut();
    // Shows rect of the picture (picture pixels) fitted to the window.
    void ZoomTo(const QRectF& rect);
    // Zooms to a rectangle dragged in the window (client pixels), as the rubber band does.
    bool ZoomToDragged(const QRect& dragged);
    void Print();

    bool command(const fw::Command& c) override;
    bool commandEnable(fw::TCommandEnabler& ce) override;
    bool handlesCommand(int id) const override;
    void applyTemplate(const fw::DlgItemTemplate& item) override;
    void setupWindow() override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void init();
    void chooseDisplayRect();
    void fit(const QRectF& rect);
    void centerOn(QPointF center);
    void updateScrollBars();
    QSizeF scaledSize() const;
    QPointF origin() const; // where the picture's top left is drawn, in viewport pixels

    QImage m_image;
    fw::TReadFile* m_source = nullptr;
    char m_mode = '#';
    double m_zoom = 100;
    QPointF m_offset; // picture pixel at the viewport's top left, when the picture is larger
    bool m_fromControl = false;
    QSize m_frame; // the area the dialog gives the control
    bool m_fitting = false;
    bool m_zoomingToRect = false;
    bool m_setUp = false;
    bool m_dragging = false;
    bool m_panMode = false;
    QPoint m_start;
    QPoint m_last;
    int m_lastBar = 1;
    QRubberBand* m_band = nullptr;
    bool m_settingBars = false;
};

} // namespace ui
