#pragma once
// The folding panel under a parameter row that edits the parameter's oscillator: its wave, on/off
// switch, shape, frequency and output range. Every change goes straight to the engine; what it shows
// comes back with the next parameter record (setState). Self-contained, so other views can host it.
#include <QString>
#include <QWidget>

#include "bridge/BridgeRecords.h"

class DSPicker;
class DSSlider;
class DSToggle;
class WaveformPreview;

class OscillatorPanel : public QWidget {
public:
    OscillatorPanel(const ParameterInfo& info, QWidget* parent);

    // Shows a newer record of the parameter; emits nothing and sends nothing.
    void setState(const ParameterInfo& info);
    void setOscillatorOn(bool on);

    bool isOn() const { return on; }
    WaveformPreview* wavePreview() const { return preview; }
    DSToggle* enabledSwitch() const { return onSwitch; }
    DSPicker* wavePicker() const { return shapePicker; }
    DSSlider* frequencyControl() const { return frequencySlider; }
    DSSlider* minimumControl() const { return minSlider; }
    DSSlider* maximumControl() const { return maxSlider; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sendRange();

    QString paramId;
    WaveformPreview* preview = nullptr;
    DSToggle* onSwitch = nullptr;
    DSPicker* shapePicker = nullptr;
    DSSlider* frequencySlider = nullptr;
    DSSlider* minSlider = nullptr;
    DSSlider* maxSlider = nullptr;
    bool on = false;
};
