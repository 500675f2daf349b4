// TSGDialog: the troubleshooting guide: flow charts followed step by step.
// Until its own issue builds it, the page is its template (IDD_TROUBLESHOOTING): the page title,
// which the title band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "pages/localdlg.h"
#include "resources/ids.h"

class TSGDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_TROUBLESHOOTING;

    explicit TSGDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~TSGDialog() override;

    void Activate() override;

    // Chooses the chart for a model (CM_TROUBLESHOOTING, and go to element with a chart's key);
    // true when the page is ready to be shown. The guide asks the user to choose among the
    // model's charts and answers false when there is none or the user cancels; until the
    // guide is built the page takes any model.
    virtual bool ChooseChart(const char* model);
    // Starts the chosen chart at its first step (CM_TROUBLESHOOTING, after the page is shown).
    virtual void Start();
};
