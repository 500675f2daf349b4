// All of the dialog controls in one include, for code that uses many of them: the style bits,
// the window attributes, the control factory and the standard controls. New code includes the
// header of what it uses.
#pragma once

#include "fw/buttons.h"
#include "fw/combobox.h"
#include "fw/ctlfactory.h"
#include "fw/edits.h"
#include "fw/listbox.h"
#include "fw/statics.h"
#include "fw/styles.h"
#include "fw/winattr.h"
