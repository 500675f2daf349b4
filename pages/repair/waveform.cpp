#include "pages/repair/waveform.h"

#include "plat/beep.h"

// The waveform viewers come with their own pages; until then both beep.
bool RunWaveformViewer(TPageShell&, QWidget*, const std::string&) {
    plat::beep();
    return false;
}

bool ShowWaveform(TPageShell&, QWidget*, const std::string&) {
    plat::beep();
    return false;
}
