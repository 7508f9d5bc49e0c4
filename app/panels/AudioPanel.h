#pragma once
// The strip of the main window through which the performer makes the visuals follow sound: the
// audio input and sample tracks, the loudness and frequency graphs with their analysis settings,
// and the beat clock (mode, tap, tempo, nudge, lock, pause).
//
// The panel owns no engine state: every control sends its change at once through the bridge, and
// everything shown is read back on two timers that run only while the panel is visible, a fast one
// for the moving pictures and a slow one for the controls. Its setters never send anything back.
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class AudioGraph;
class BeatIndicator;
class DSPicker;
class DSSegmented;
class DSSlider;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class AudioPanel : public QWidget {
public:
    explicit AudioPanel(QWidget* parent = nullptr);

    static constexpr int kHistoryLength = 120;
    // Appends the value and drops the oldest ones until at most kHistoryLength remain.
    static void appendHistory(QList<float>& history, float value);

    // Every 66 ms while shown: histories, beat flash and graphs.
    void refreshLevels();
    // Every 333 ms while shown, once on show and shortly after the buttons that change state.
    void refreshControls();

    const QList<float>& loudnessValues() const { return loudnessHistory; }
    const QList<float>& lowsValues() const { return lowsHistory; }
    const QStringList& audioSourceIds() const { return sourceIds; }
    const QTimer& levelRefreshTimer() const { return levelTimer; }
    const QTimer& controlRefreshTimer() const { return controlTimer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildSourceBar();
    QVBoxLayout* buildLoudnessColumn();
    QVBoxLayout* buildBpmColumn();
    QVBoxLayout* buildFrequencyColumn();
    void refreshControlsSoon(int ms);
    void showModeRows(int mode);

    QTimer levelTimer;
    QTimer controlTimer;
    QStringList sourceIds;
    QList<float> loudnessHistory, lowsHistory, midsHistory, highsHistory;
    int lastBeatCount = 0;
    int64_t lastBeatMs = 0;
    bool bpmLocked = false;
    bool bpmRunning = true;
    float bpm = 120.0f;

    QPushButton* startButton = nullptr;
    DSPicker* sourcePicker = nullptr;
    QLabel* statusLabel = nullptr;
    QWidget* trackControls = nullptr;
    DSPicker* trackPicker = nullptr;
    QToolButton* trackPlayButton = nullptr;
    DSSlider* trackVolumeSlider = nullptr;
    DSSlider* trackPositionSlider = nullptr;
    QLabel* trackElapsedLabel = nullptr;
    QLabel* trackDurationLabel = nullptr;

    AudioGraph* loudnessGraph = nullptr;
    DSSlider* loudnessRelease = nullptr;
    DSSlider* loudnessScale = nullptr;

    BeatIndicator* beatIndicator = nullptr;
    QToolButton* lockButton = nullptr;
    QToolButton* clockPauseButton = nullptr;
    DSSegmented* modeSelector = nullptr;
    QPushButton* tapButton = nullptr;
    QWidget* manualRow = nullptr;
    DSSlider* tempoSlider = nullptr;
    QLabel* nudgeLabel = nullptr;

    AudioGraph* frequencyGraph = nullptr;
    DSSegmented* viewSelector = nullptr;
    DSPicker* smoothingPicker = nullptr;
    DSSlider* frequencyRelease = nullptr;
    DSSlider* frequencyScale = nullptr;
};
