// The waveform viewers: the viewer of a model's waveforms, narrowed by section, device, pin and
// measuring mode with the device's pin layout (dialog 7037), and the single waveform shown by
// its picture name (dialog 7038), which the troubleshooting guide and the viewer itself open.
#pragma once

#include <string>

class QWidget;
class TPageShell;

// Runs the waveform viewer over owner for model; false when the model has no waveforms (or
// the viewer could not be shown).
bool RunWaveformViewer(TPageShell& shell, QWidget* owner, const std::string& model);

// Shows the waveform picture of that name over owner; false when it cannot be shown.
bool ShowWaveform(TPageShell& shell, QWidget* owner, const std::string& picture);
