// The control bar docked along the bottom of the main frame, and its buttons.
// TBiButtonGadget: a command button with two bitmaps, the first shown while the command is
// enabled, the second while it is disabled. It starts disabled and changes its picture only
// when its enabled state really changes. Its tool tip is the text after the line break of the
// string with the command's number.
// TTecoraControlBar: the one control bar of the run (the global controlbar points to it). Its
// buttons send their commands to the frame, which hands them to the current page first, and
// follow the frame's command enablers. After the help is opened with the desktop's viewer the
// bar pauses its tool tips until the program is active again (timer 1 of 3000 ms).
// User-interface thread only.
#pragma once

#include "fw/wintimer.h"

#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

class TBiButtonGadget : public QToolButton {
    Q_OBJECT
public:
    TBiButtonGadget(int command, unsigned enabledBitmap, unsigned disabledBitmap,
                    QWidget* parent = nullptr);

    int Command() const { return m_command; }
    // The picture shown now: the enabled or the disabled bitmap.
    const QPixmap& Glyph() const { return m_shown ? m_enabled : m_disabled; }
    bool ShowsEnabledGlyph() const { return m_shown; }
    // How often the picture was replaced since the button was made.
    int GlyphChanges() const { return m_changes; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void showGlyph(bool enabled);
    void applyGlyph();

    int m_command;
    QPixmap m_enabled;
    QPixmap m_disabled;
    bool m_shown = false;
    int m_changes = 0;
};

class TTecoraControlBar : public QToolBar {
    Q_OBJECT
public:
    // The pause of the tool tips after the help was opened.
    static constexpr int TOOLTIP_PAUSE_MS = 3000;

    // A bar whose buttons send to and are enabled from commandTarget (the frame).
    explicit TTecoraControlBar(QWidget* commandTarget, QWidget* parent = nullptr);
    ~TTecoraControlBar() override;

    // The buttons, left to right.
    const std::vector<TBiButtonGadget*>& Buttons() const { return m_buttons; }
    TBiButtonGadget* Button(int command) const;

    // Switches the tool tips off for a pause; they come back once the program is active.
    void StartToolTipPause();
    bool ToolTipsOn() const { return m_tipsOn; }
    bool PauseRunning() const { return m_pause.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addSeparator(int size);
    void addButton(int command, unsigned enabledBitmap, unsigned disabledBitmap);
    void onPauseTimer();

    QWidget* m_target;
    std::vector<TBiButtonGadget*> m_buttons;
    fw::WindowTimer m_pause;
    bool m_tipsOn = true;
};

// The control bar of the run; null while there is none.
extern TTecoraControlBar* controlbar;
