/*
 * Builds the widgets that edit one oscillator and wires them so that an edit reaches the engine
 * first and the preview right after. A host calls build before the rest, because the other methods
 * dereference the pointers it fills. sendChangesFor then ties the shape and slider signals to one
 * parameter id, while the host fills in values, limits and the on state as records arrive. Edits
 * do not wait for an answer from the engine.
 */
#include "app/inspector/OscillatorControls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/inspector/WaveformPreview.h"
#include "bridge/EngineBridge.h"

void OscillatorControls::build(QWidget* owner, QVBoxLayout* layout, const QString& switchLabel) {
    preview = new WaveformPreview(owner);
    layout->addWidget(preview);

    auto* line = new QHBoxLayout;
    onSwitch = new DSToggle(switchLabel, owner);
    onSwitch->setCompact(true);
    shapePicker = new DSPicker(owner);
    shapePicker->setItems(WaveformPreview::shapeNames());
    shapePicker->setFixedWidth(100);
    line->addWidget(onSwitch);
    line->addStretch();
    line->addWidget(shapePicker);
    layout->addLayout(line);

    // The engine's oscillator frequency spans the same 0..12.
    frequencySlider = new DSSlider(owner);
    frequencySlider->setLabel("Frequency");
    frequencySlider->setShowValue(true);
    frequencySlider->setRange(0, 12);
    minSlider = new DSSlider(owner);
    minSlider->setLabel("Min");
    minSlider->setShowValue(true);
    maxSlider = new DSSlider(owner);
    maxSlider->setLabel("Max");
    maxSlider->setShowValue(true);
    layout->addWidget(frequencySlider);
    layout->addWidget(minSlider);
    layout->addWidget(maxSlider);
}

// The lambdas hold this, so the struct must stay at the same address while owner's connections
// live; the panel and the card keep it as a member. A second call would connect again and send a
// change twice.
void OscillatorControls::sendChangesFor(QWidget* owner, const QString& paramId) {
    QObject::connect(shapePicker, &DSPicker::currentIndexChanged, owner, [this, paramId](int index) {
        EngineBridge::instance().setOscillatorWaveShape(paramId, index);
        preview->setShape(index);
    });
    QObject::connect(frequencySlider, &DSSlider::valueChanged, owner, [this, paramId](float value) {
        EngineBridge::instance().setOscillatorFrequency(paramId, value);
        preview->setFrequency(value);
    });
    // Min and Max go as a pair, as the user has them; they may cross.
    auto sendRange = [this, paramId] {
        EngineBridge::instance().setOscillatorRange(paramId, minSlider->value(), maxSlider->value());
        preview->setOutputRange(minSlider->value(), maxSlider->value());
    };
    QObject::connect(minSlider, &DSSlider::valueChanged, owner, sendRange);
    QObject::connect(maxSlider, &DSSlider::valueChanged, owner, sendRange);
}

void OscillatorControls::setRanges(float parameterMin, float parameterMax) {
    minSlider->setRange(parameterMin, parameterMax);
    maxSlider->setRange(parameterMin, parameterMax);
}

void OscillatorControls::showOn(bool on) {
    preview->setActive(on);
    shapePicker->setVisible(on);
    frequencySlider->setVisible(on);
    minSlider->setVisible(on);
    maxSlider->setVisible(on);
}

// Asks about both sliders because their values travel as a pair: OscillatorCard::update holds back
// both while either is in use.
bool OscillatorControls::userHoldsRange() const {
    return minSlider->isDragging() || maxSlider->isDragging() || minSlider->editor() || maxSlider->editor();
}
