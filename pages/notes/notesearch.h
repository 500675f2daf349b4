// NoteSearchDialog: the annotation search (IDD_NOTE_SEARCH): every note of the annotation store,
// sorted by title, filtered by a word of the title as it is typed. From the selected note the
// technician modifies or deletes it, or goes to the annotated item ("Go To Topic...") through the
// shell's go to element. The page keeps the summaries and a bit set of those that match; the list
// (TNoteSearchListBox) shows the summaries of the set bits. Every activation reads the store
// afresh, so notes made on other pages (or other workstations) show when the page comes up. The
// rules are pages/notes/notelist.h. User-interface thread only.
#pragma once

#include "fw/bitvect.h"
#include "notes/notetree.h"
#include "pages/localdlg.h"
#include "resources/ids.h"
#include "ui/celllist.h"

#include <string>
#include <vector>

namespace fw {
class TCommandEnabler;
} // namespace fw

class NoteSearchDialog;

// The result list: title, user name and date of the summary of the row's set bit.
class TNoteSearchListBox : public ui::TCellListBox {
    Q_OBJECT
public:
    TNoteSearchListBox(NoteSearchDialog& page, int id);
    void GetCellText(int row, int column, char* buffer, int size) override;

private:
    NoteSearchDialog& m_page;
};

class NoteSearchDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_NOTE_SEARCH;

    explicit NoteSearchDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~NoteSearchDialog() override;

    // Reads every note afresh, shows those whose title matches the typed text with the first
    // selected, and publishes its note key.
    void Activate() override;

    // The page's steps, as its controls raise them.
    void Filter();
    // The note editor on the selected note; afterwards its row shows what was saved.
    void Modify();
    // After "Are you sure ?", removes the selected note and its row.
    void Delete();
    // The shell's go to element for the selected note's item and kind.
    void GoToTopic();

    // The summary of the selected row; none without a selected row.
    const TLinkRef* Selected() const;
    const std::vector<TLinkRef>& Summaries() const { return m_summaries; }
    const fw::TDihVect& Bits() const { return m_bits; }
    TNoteSearchListBox& List() const { return *m_list; }

protected:
    void setupWindow() override;
    // Up, Down, Page Up and Page Down typed in the word field move in the list, so that the
    // technician can type and browse without changing focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TNoteSearchListBox;
    void Load();
    void ShowMatches();
    void PublishKey();
    void EnableButtons(bool enabled);
    void EnableAnnotate(fw::TCommandEnabler& ce);
    void CellText(int row, int column, char* buffer, int size) const;
    std::string TypedText() const;

    TNoteSearchListBox* m_list;
    std::vector<TLinkRef> m_summaries;
    fw::TDihVect m_bits{1, false};
};
