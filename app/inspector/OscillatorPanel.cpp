#include "app/inspector/OscillatorPanel.h"

#include <QHBoxLayout>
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

    preview = new WaveformPreview(this);
    layout->addWidget(preview);

    auto* header = new QHBoxLayout;
    onSwitch = new DSToggle("Oscillator", this);
    onSwitch->setCompact(true);
    shapePicker = new DSPicker(this);
    shapePicker->setItems(WaveformPreview::shapeNames());
    shapePicker->setFixedWidth(100);
    header->addWidget(onSwitch);
    header->addStretch();
    header->addWidget(shapePicker);
    layout->addLayout(header);

    // The engine takes frequencies above its parameter's declared 0..4 as they are.
    frequencySlider = new DSSlider(this);
    frequencySlider->setLabel("Frequency");
    frequencySlider->setShowValue(true);
    frequencySlider->setRange(0, 12);
    minSlider = new DSSlider(this);
    minSlider->setLabel("Min");
    minSlider->setShowValue(true);
    maxSlider = new DSSlider(this);
    maxSlider->setLabel("Max");
    maxSlider->setShowValue(true);
    layout->addWidget(frequencySlider);
    layout->addWidget(minSlider);
    layout->addWidget(maxSlider);

    connect(onSwitch, &DSToggle::toggled, this, [this](bool enabled) {
        EngineBridge::instance().setOscillatorEnabled(paramId, enabled);
        setOscillatorOn(enabled);
    });
    connect(shapePicker, &DSPicker::currentIndexChanged, this, [this](int index) {
        EngineBridge::instance().setOscillatorWaveShape(paramId, index);
        preview->setShape(index);
    });
    connect(frequencySlider, &DSSlider::valueChanged, this, [this](float value) {
        EngineBridge::instance().setOscillatorFrequency(paramId, value);
        preview->setFrequency(value);
    });
    connect(minSlider, &DSSlider::valueChanged, this, &OscillatorPanel::sendRange);
    connect(maxSlider, &DSSlider::valueChanged, this, &OscillatorPanel::sendRange);

    setState(info);
}

void OscillatorPanel::sendRange() {
    EngineBridge::instance().setOscillatorRange(paramId, minSlider->value(), maxSlider->value());
    preview->setOutputRange(minSlider->value(), maxSlider->value());
}

void OscillatorPanel::setState(const ParameterInfo& info) {
    onSwitch->setChecked(info.oscillatorEnabled);
    shapePicker->setCurrentIndex(info.oscillatorWaveShape);
    frequencySlider->setValue(info.oscillatorFrequency);
    minSlider->setRange(info.minimum, info.maximum);
    maxSlider->setRange(info.minimum, info.maximum);
    minSlider->setValue(info.oscillatorMin);
    maxSlider->setValue(info.oscillatorMax);
    preview->setShape(info.oscillatorWaveShape);
    preview->setFrequency(frequencySlider->value());
    preview->setOutputRange(minSlider->value(), maxSlider->value());
    preview->setParameterRange(info.minimum, info.maximum);
    if (info.oscillatorEnabled != on) setOscillatorOn(info.oscillatorEnabled);
}

void OscillatorPanel::setOscillatorOn(bool enabled) {
    on = enabled;
    preview->setActive(enabled);
    shapePicker->setVisible(enabled);
    frequencySlider->setVisible(enabled);
    minSlider->setVisible(enabled);
    maxSlider->setVisible(enabled);
    update();
}

void OscillatorPanel::paintEvent(QPaintEvent*) {
    QColor outline = Theme::accent;
    outline.setAlphaF(0.3f);
    InspectorWidgets::paintPanelBackground(this, Theme::surface, 1.0, true, on ? outline : Theme::borderSoft);
}
