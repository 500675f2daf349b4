#include "pages/notes/notesearch.h"

NoteSearchDialog::NoteSearchDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE) {}

NoteSearchDialog::~NoteSearchDialog() = default;

void NoteSearchDialog::Activate() {}
