// TLocalDialog: the base of every page of the main frame that is not a document viewer. A page
// is a layout dialog made from a child template; the shell makes it once, shows it as the
// frame's client and calls Activate each time it becomes the current page, so that the page
// brings itself up to date with the current product and its own state. A page reaches the
// shell, the data and the current product only through the TPageShell it is made with (which
// must outlive it), never through the application object. Keys typed inside a
// page go to the frame's accelerator table first (see TMainFrame), so the function keys work
// wherever the focus is.
// Control colours: edit fields get black text on light grey (192, 192, 192), buttons black text
// on their own face; everything else keeps the framework's colours.
// Transient pages (document viewers) carry a flag of the window: the page stack destroys them
// when they leave it and never activates them. User-interface thread only.
#pragma once

#include "pages/shell.h"
#include "ui/layoutdlg.h"

#include <QColor>

class QWidget;

class TLocalDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    TLocalDialog(TPageShell& shell, QWidget* parent, unsigned templateId,
                 const fw::ResourceModule& module = fw::ResourceModule::application());
    ~TLocalDialog() override;

    // Called by the shell whenever the page becomes the current page.
    virtual void Activate() = 0;

    TPageShell& Shell() const { return m_shell; }

    // The light grey of the edit fields.
    static QColor ControlColor() { return QColor(192, 192, 192); }

protected:
    // The layout dialog's set-up, then the control colours.
    void setupWindow() override;

private:
    TPageShell& m_shell;
};

// The transient flag of a page window.
void SetTransient(QWidget* page, bool transient = true);
bool IsTransient(const QWidget* page);
