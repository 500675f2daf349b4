// The two waveform dialogs. TWaveFormDialog (template IDD_WAVEFORM_VIEWER, "Waveform viewer")
// narrows a model's waveforms by section, device, pin and mode (the rules are
// waves::WaveCascade) and shows the chosen waveform's details, its picture page fitted whole in
// the embedded document view, and its device's pin layout; "Enlarge..." (CM_WAVE_ENLARGE)
// opens the shown waveform alone, "Print..." prints the dialog. TSimpleWaveFormDialog
// (IDD_WAVEFORM, "Waveform") shows one waveform picture by name. Both are modal, made on the
// stack for one showing; the shell must outlive them. User-interface thread only.
#pragma once

#include "pages/repair/waves.h"
#include "resources/ids.h"
#include "ui/layoutdlg.h"

#include <memory>
#include <string>

class TPageShell;
class tMemFile;

namespace docs {
class TExternWindow;
}
namespace fw {
class TComboBox;
}
namespace ui {
class BitmapWindow;
}

class TWaveFormDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_WAVEFORM_VIEWER;
    // The waveform page is shown whole in the view.
    static constexpr char PICTURE_MODE = 'a';

    // model as the shell passes it: the caption shows it so, the look-up normalises it.
    TWaveFormDialog(QWidget* parent, TPageShell& shell, std::string model);
    ~TWaveFormDialog() override;

    int Run() { return execute(); }

    // What a selection change in the list of level runs (waves::SECTION ... waves::MODE).
    void SelectionChanged(int level);
    // Opens the shown waveform alone in the single waveform box; a beep when none is shown.
    void Enlarge();
    void Print();

    const waves::WaveCascade& Cascade() const { return m_cascade; }
    fw::TComboBox* List(int level) const;
    docs::TExternWindow& Viewer() const { return *m_viewer; }
    ui::BitmapWindow* PinLayout() const;

protected:
    void setupWindow() override;

private:
    // Refills the lists the cascade rebuilt and shows the details and pictures.
    void Show();
    void ShowPicture();
    void ShowPinLayout();

    TPageShell& m_shell;
    std::string m_modelText;
    waves::WaveCascade m_cascade;
    docs::TExternWindow* m_viewer;
    unsigned m_shownRevision[waves::LISTS] = {};
    bool m_refilled = false;
    std::string m_shownPicture;
    std::unique_ptr<tMemFile> m_pinLayout;
};

class TSimpleWaveFormDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_WAVEFORM;

    // path: the picture's file, as waves::PicturePath gives it.
    TSimpleWaveFormDialog(QWidget* parent, TPageShell& shell, std::string path);

    int Run() { return execute(); }
    void Print();
    docs::TExternWindow& Viewer() const { return *m_viewer; }

protected:
    void setupWindow() override;

private:
    TPageShell& m_shell;
    std::string m_path;
    docs::TExternWindow* m_viewer;
};
