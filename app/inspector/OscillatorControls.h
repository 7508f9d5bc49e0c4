#pragma once
// The controls of one oscillator, shared by the parameter row's oscillator panel and the oscillator
// page's cards: the wave preview, the on/off switch with the shape picker beside it, and the Frequency,
// Min and Max sliders. Each change goes to the engine at once and to the preview.
#include <QString>

class DSPicker;
class DSSlider;
class DSToggle;
class QVBoxLayout;
class QWidget;
class WaveformPreview;

struct OscillatorControls {
    WaveformPreview* preview = nullptr;
    DSToggle* onSwitch = nullptr;
    DSPicker* shapePicker = nullptr;
    DSSlider* frequencySlider = nullptr;
    DSSlider* minSlider = nullptr;
    DSSlider* maxSlider = nullptr;

    // Adds the controls to the layout in order; the switch carries `switchLabel`. The switch's
    // toggles are left to the owner, which also switches the look (setOn).
    void build(QWidget* owner, QVBoxLayout* layout, const QString& switchLabel);
    // Sends shape, frequency and range changes for the parameter.
    void sendChangesFor(QWidget* owner, const QString& paramId);
    // Min and Max take the parameter's range; the preview follows the sliders.
    void setRanges(float parameterMin, float parameterMax);
    void showOn(bool on);         // the preview runs and the picker and sliders show only while on
    bool userHoldsRange() const;  // Min or Max dragged or being typed into
};
