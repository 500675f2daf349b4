// A scripted sequence for the end-to-end test: when TECORA_TEST_SCRIPT names a file, the
// program answers its setup sheet and runs the file's steps through the one entries for modal
// dialogs and message boxes, instead of waiting for a person. Without the variable nothing
// changes. The steps, one per line ('#' starts a comment):
//   setup <page> <control> <text>  what the setup sheet's control shows before OK (page 0-5)
//   setup-shot <page> <name>       a picture of the setup sheet on a page, before OK
//   shot <name>                    a picture of the main frame
//   popup <menu> <name>            a picture of popup menu <menu> shown over the frame
//   command <id>                   sends a command to the frame
//   report <file>                  writes the current page's title, the level count and
//                                  the data mode, one "key=value" per line
//   quit                           closes the frame
// Pictures go to $TECORA_TEST_SHOTS/<name>.png. Message boxes are written to standard error and
// answered with Cancel, No or their only button; other modal dialogs are cancelled.
#pragma once

// Installs the script when the variable is set (before the first run).
void InstallTestScript();
