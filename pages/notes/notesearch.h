// NoteSearchDialog: the annotation search: every note of the annotation store.
// Until its own issue builds it, the page is its template (IDD_NOTE_SEARCH): the page title, which
// the title band shows, and a line saying what the page is. Activate has nothing to refresh.
#pragma once

#include "pages/localdlg.h"
#include "resources/ids.h"

class NoteSearchDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_NOTE_SEARCH;

    explicit NoteSearchDialog(TPageShell& shell, QWidget* parent = nullptr);
    ~NoteSearchDialog() override;

    void Activate() override;
};
