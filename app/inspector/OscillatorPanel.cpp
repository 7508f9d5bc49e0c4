/*
 * Edits the oscillator of one parameter in a panel whose outline shows whether it is on. The
 * constructor builds and wires the controls, then runs the first record through setState, the same
 * path later records take. User edits go the other way, from the controls to the engine under the
 * stored paramId.
 */
#include "app/inspector/OscillatorPanel.h"

#include <QVBoxLayout>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Theme.h"
#include "app/inspector/InspectorWidgets.h"
#include "app/inspector/WaveformPreview.h"
#include "bridge/EngineBridge.h"

OscillatorPanel::OscillatorPanel(const ParameterInfo& info, QWidget* parent) : QWidget(parent), paramId(info.paramId) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    controls.build(this, layout, "Oscillator");
    controls.sendChangesFor(this, paramId);
    // The look switches with the click instead of waiting for a record to bring the new state
    // back.
    connect(controls.onSwitch, &DSToggle::toggled, this, [this](bool enabled) {
        EngineBridge::instance().setOscillatorEnabled(paramId, enabled);
        setOscillatorOn(enabled);
    });
    setState(info);
}

void OscillatorPanel::setState(const ParameterInfo& info) {
    controls.onSwitch->setChecked(info.oscillatorEnabled);
    controls.shapePicker->setCurrentIndex(info.oscillatorWaveShape);
    controls.frequencySlider->setValue(info.oscillatorFrequency);
    // The limits go in before the values, so that Min and Max are set against the new range and
    // not the previous record's. The preview below reads the sliders back, so it draws what they
    // hold.
    controls.setRanges(info.minimum, info.maximum);
    controls.minSlider->setValue(info.oscillatorMin);
    controls.maxSlider->setValue(info.oscillatorMax);
    WaveformPreview* preview = controls.preview;
    preview->setShape(info.oscillatorWaveShape);
    preview->setFrequency(controls.frequencySlider->value());
    preview->setOutputRange(controls.minSlider->value(), controls.maxSlider->value());
    preview->setParameterRange(info.minimum, info.maximum);
    if (info.oscillatorEnabled != on) setOscillatorOn(info.oscillatorEnabled);
}

void OscillatorPanel::setOscillatorOn(bool enabled) {
    on = enabled;
    controls.showOn(enabled);
    update();
}

void OscillatorPanel::paintEvent(QPaintEvent*) {
    QColor outline = Theme::accent;
    outline.setAlphaF(0.3f);
    InspectorWidgets::paintPanelBackground(this, Theme::surface, 1.0, true, on ? outline : Theme::borderSoft);
}
