// The window classes of the toolkit, registered with the dialog framework so that dialogs made
// from templates get their controls: "Layout" (the constraint items), "TLISTVIEWER",
// "TCELLLISTBOX", "OWL_ColumnHeader", "TTocViewer", "QZLBtnCtl" and "accubmp". Every layout
// dialog registers them; calling it again does nothing.
#pragma once

namespace ui {

void registerControlClasses();

} // namespace ui
