#pragma once
// The folding panel under a parameter row that edits the parameter's oscillator: its wave, on/off
// switch, shape, frequency and output range. Every change goes straight to the engine; what it shows
// comes back with the next parameter record (setState). Self-contained, so other views can host it.
#include <QString>
#include <QWidget>

#include "app/inspector/OscillatorControls.h"
#include "bridge/BridgeRecords.h"

class OscillatorPanel : public QWidget {
public:
    OscillatorPanel(const ParameterInfo& info, QWidget* parent);

    // Shows a newer record of the parameter; emits nothing and sends nothing.
    void setState(const ParameterInfo& info);
    void setOscillatorOn(bool on);

    bool isOn() const { return on; }
    const OscillatorControls& oscillatorControls() const { return controls; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString paramId;
    OscillatorControls controls;
    bool on = false;
};
