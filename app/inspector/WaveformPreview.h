#pragma once
// A small animated graph of an oscillator: the last six seconds of its wave, mapped into its output
// range and drawn inside the range of the parameter it drives, with the output range as two dashed
// lines. It never asks the engine: the owner sets shape, frequency and ranges and the preview computes
// the wave from the wall clock, repainting every 33 ms while it is active and shown.
#include <QStringList>
#include <QTimer>
#include <QWidget>

class WaveformPreview : public QWidget {
public:
    explicit WaveformPreview(QWidget* parent = nullptr);

    void setShape(int shape);
    void setFrequency(float frequency);  // radians per second
    void setOutputRange(float minimum, float maximum);
    void setParameterRange(float minimum, float maximum);
    // Off shows the "Oscillator Off" card and stops the animation.
    void setActive(bool on);

    bool isActive() const { return active; }
    bool isAnimating() const { return timer.isActive(); }
    int shapeNumber() const { return shape; }
    float frequencyValue() const { return frequency; }
    float outputMinimum() const { return outMin; }
    float outputMaximum() const { return outMax; }
    // The texts of the lower and the upper dashed line: each line's own value, whichever of Min and
    // Max it is.
    QStringList rangeLabels() const;

    // The names every shape picker shows; the index is the shape number.
    static QStringList shapeNames();
    // The shape's value, -1..1, at angle x (radians) and time t (seconds); 0 for an unknown shape.
    static double shapeValue(int shape, double x, double t, double frequency, double phase);

    QSize sizeHint() const override { return {200, 80}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer;
    int shape = 0;
    float frequency = 1.0f;
    float outMin = 0.0f;
    float outMax = 1.0f;
    float paramMin = 0.0f;
    float paramMax = 1.0f;
    bool active = true;
    double phase = 0.0;
};
