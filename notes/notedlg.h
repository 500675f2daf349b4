// The two annotation dialogs. NoteDialog (IDD_NOTES_MANAGER) manages the notes of one item: it
// lists them in note-number order and adds, modifies and deletes them. NoteEditDialog
// (IDD_NOTE_EDITOR)
// edits one note and saves it with the user name and date of the moment of saving. Both are
// modal, live for one showing, run through fw::execModal, and open the annotation store only
// for the length of one step (notes/notetree.h); when the store cannot be opened they say so
// with IDS_FILE_IN_USE and change nothing.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "resources/ids.h"
#include "ui/layoutdlg.h"

class TNoteTree;

// The user name that notes are saved with: [Settings] USERNAME of KORA.INI, read afresh.
std::string NoteUserName();

class NoteEditDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    // key: the item key for a new note (newNote), else the full note key. kind: the item kind
    // stored with the note; "SN" (any case) keeps the kind the note already has.
    NoteEditDialog(QWidget* parent, std::string key, std::string kind, bool newNote);

    // The note key the note was saved under; empty until Save succeeded.
    const std::string& SavedKey() const { return m_savedKey; }

    // Longest texts the editor takes: the title's, and the note text's (in characters; line
    // breaks are stored as two bytes, so every note stays within NOTE_TEXT_LIMIT).
    static constexpr int TITLE_LIMIT = 255;
    static constexpr int TEXT_LIMIT = 30000;

protected:
    void setupWindow() override;

private:
    void Load();
    void Save();
    void Changed();

    std::string m_key;
    std::string m_kindGiven;
    bool m_newNote;
    char m_kind[4] = {}; // the kind of the loaded note
    bool m_loading = false;
    bool m_editable = true;
    std::string m_savedKey;
};

class NoteDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    // The notes manager of item; new notes get kind.
    NoteDialog(QWidget* parent, std::string item, std::string kind);

    const std::string& Item() const { return m_item; }

protected:
    void setupWindow() override;

private:
    // Lists the titles of item#0 to item#99; false (after IDS_FILE_IN_USE) when the store cannot be
    // opened.
    bool FillList();
    // The note key of the selected row as the store has it now: the (row + 1)-th existing note
    // number. Empty when nothing is selected or the store no longer holds the note that row
    // showed (another workstation changed it); the list is then filled afresh with a beep.
    std::string SelectedKey(const TNoteTree& store);
    void Add();
    void Modify();
    void Delete();
    void EnableRowButtons(bool enabled);

    std::string m_item;
    std::string m_kind;
    std::vector<int> m_rowNumbers; // the note number each row showed at the last fill
};
