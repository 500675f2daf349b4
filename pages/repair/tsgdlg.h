// TSGDialog: the troubleshooting guide page (IDD_TROUBLESHOOTING). The technician follows a flow
// chart of the current model step by step: each step shows its description, comment and up to
// six answers; Continue records the answer on the followed path and shows its next step, Back
// and Select go to an earlier step of the path, and Info opens the answer's document (a
// bulletin or a manual page through the shell, a waveform in the single waveform viewer). The
// rules are pages/repair/flows.h; the page only shows the guide's state. The shell makes the
// page once, after the data manager has started, and destroys it before the data manager.
// User-interface thread only.
#pragma once

#include "pages/localdlg.h"
#include "pages/repair/flows.h"
#include "resources/ids.h"

#include <QFont>

#include <functional>
#include <string>

class TSGDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_TROUBLESHOOTING;

    // What shows a waveform by its picture name; ShowWaveform unless a test says otherwise.
    using WaveformViewer = std::function<bool(TPageShell&, QWidget*, const std::string&)>;

    explicit TSGDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~TSGDialog() override;

    // Publishes the current chart's identifier as the annotation key.
    void Activate() override;

    // CM_TROUBLESHOOTING: chooses a chart of model (the user picks one in "Select an item" when
    // the model has several); true when one was chosen. False when the model has none or the
    // user cancelled, and the chart shown stays current. The shell then shows the page and
    // calls Start.
    virtual bool ChooseChart(const char* model);
    // Starts the current chart at its first step with an empty path.
    virtual void Start();
    // Go to element for a troubleshooting note: makes the chart with identifier chartId
    // current, starting it when it is not the chart already shown (the path of another chart
    // would lead nowhere in this one); the chart shown keeps its path. False when no chart has
    // that identifier. The shell shows the page when it answers true.
    virtual bool GoToChart(const char* chartId);

    // The page's commands, as its controls raise them.
    void Continue();
    void Back();
    void JumpToSelected();
    void OptionClicked();
    void OpenInfo();
    void Print();

    const flows::TFlowGuide& Guide() const { return m_guide; }
    void SetWaveformViewer(WaveformViewer viewer) { m_showWaveform = std::move(viewer); }

protected:
    void setupWindow() override;

private:
    // Shows the guide's state: the path, the step, the prompt, the answers and the enabling.
    void ShowGuide();
    void ShowOptions();
    void ShowComment(int id, const std::string& text);
    // The first checked answer, 0 for none.
    int CheckedOption() const;

    flows::TFlowGuide m_guide;
    QFont m_bold;
    WaveformViewer m_showWaveform;
};
