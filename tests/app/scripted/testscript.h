// A scripted sequence for the end-to-end tests (the tecora-scripted program): when
// TECORA_TEST_SCRIPT names a file, the program answers its setup sheet and runs the file's
// steps through the one entries for modal dialogs and message boxes, instead of waiting for a
// person. Without the variable nothing changes. The steps, one per line ('#' starts a comment):
//   setup <page> <control> <text>  what the setup sheet's control shows before OK (page 0-5)
//   setup-shot <page> <name>       a picture of the setup sheet on a page, before OK
//   shot <name>                    a picture of the main frame
//   popup <menu> <name>            a picture of popup menu <menu> shown over the frame
//   command <id>                   sends a command to the frame
//   type <control> <text>          types text, key by key, into a control of the current page
//                                  in place of what it held
//   key <key>                      presses a key ("F2", "Return", "Down") where the focus is
//   text <text>                    types text, key by key, where the focus is
//   click-word <word>              clicks that word on the page a document view shows
//   click <control>                clicks a button of the current page
//   choose <control> <row>         picks entry row (from 0) of a drop-down list of the page
//   row <control> <row>            clicks row (from 0) of a list of the current page
//   size <width>x<height>          the frame as a normal window of that size
//   fill <dialog> <control> <text> from now on, a dialog of template <dialog> gets text in the
//                                  control (the row number in a list) when it opens
//   press <dialog> <button>        from now on, that dialog is answered by pressing the button
//   dialog-shot <dialog> <name>    a picture of that dialog the next time it is answered
//   yes <text>                     from now on, a Yes/No message box whose text starts with
//                                  text is answered Yes
//   print-to <file>                from now on, the print dialog prints into that PDF file
//   report <file>                  writes the current page's title, the level count, the
//                                  data mode, the user, the title band's model, the
//                                  annotation image, the beeps so far and the current
//                                  annotation key (key), one "key=value"
//                                  per line; with a document shown, its page, page count,
//                                  marked page and find status (viewer.page, viewer.pages,
//                                  viewer.marked, viewer.find), and the highlighted row and
//                                  row count of the page's result list (list.<id>.row,
//                                  list.<id>.rows)
//   wait <ms>                      lets the program run on for that long
//   quit                           closes the frame
// Buttons and the annotation indicator are brought up to date before a picture or a report.
// Pictures go to $TECORA_TEST_SHOTS/<name>.png. Message boxes are written to standard error and
// answered with Cancel, No or their only button; other modal dialogs are cancelled unless a
// press step says how to answer them.
#pragma once

// Installs the script when the variable is set (before the first run).
void InstallTestScript();
