// The local tip editor (IDD_ADD_TIP): adds a tip, modifies or deletes the tip it is opened
// with, or shows it read-only. Modal, lives for one showing, runs through fw::execModal; it
// opens the tip store (notes/tiptree.h) only for the length of one step and never
// shows a box while it holds the file. It ends with IDOK after a save, a delete, or the OK of
// read-only mode (the caller then reads the tips again), and with IDCANCEL otherwise. What the
// technician typed is never dropped: a save that cannot be made says why and stays open.
// User-interface thread only.
#pragma once

#include <string>

#include "ui/layoutdlg.h"

class TPageShell;

class AddTipDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    // reference: the tip to modify, delete or read; empty for a new tip.
    AddTipDialog(QWidget* parent, TPageShell& shell, std::string reference, bool readOnly);

    bool IsReadOnly() const { return m_readOnly; }

    // "Symptom:", a blank line, "Diagnosis:", a blank line, "Remedy:" and a blank line.
    static std::string TextTemplate();

protected:
    void setupWindow() override;

private:
    void Load();
    void Changed();
    void PickSymptom();
    void Save();
    void Delete();
    void Print();
    void SetEditable(bool editable);

    TPageShell& m_shell;
    std::string m_reference;
    bool m_readOnly;
    bool m_loading = false;
    bool m_available = true; // the store could be read when the editor was set up
};

// Runs the editor: for a new tip (empty reference), to modify or delete reference, or to read
// it (readOnly). True when it ended with OK, so that the caller reloads the tips.
bool EditLocalTip(QWidget* parent, TPageShell& shell, const std::string& reference, bool readOnly);
