#pragma once
// The beat clock as a ring with the tempo in its middle, flashing on every beat. The owner sets
// bpm and flash and calls update(); the indicator reads nothing itself.
#include <QWidget>

class BeatIndicator : public QWidget {
public:
    explicit BeatIndicator(QWidget* parent = nullptr);

    float bpm = 120.0f;
    float flash = 0.0f;  // 1 at a beat, decaying toward 0

protected:
    void paintEvent(QPaintEvent*) override;
};
