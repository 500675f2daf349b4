/*
 * Hands the parent and the TEMPLATE constant to the TLocalDialog base.
 */
#include "notes/notesearch.h"

NoteSearchDialog::NoteSearchDialog(QWidget* parent) : TLocalDialog(parent, TEMPLATE) {}

NoteSearchDialog::~NoteSearchDialog() = default;

void NoteSearchDialog::Activate() {}
