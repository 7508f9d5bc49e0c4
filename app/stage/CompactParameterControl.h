#pragma once
// The small editor of one engine parameter in a channel strip: its name and a control suited to its
// kind, every user change sent straight to the engine, the oscillator's panel when one is bound, and a
// star that takes the parameter out of the favourites. It keeps a copy of the parameter's record and is
// refreshed in place from fresh records; it never reads the engine itself.
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "bridge/BridgeRecords.h"

class DSPicker;
class DSSlider;
class DSToggle;
class QLabel;
class QLineEdit;
class QToolButton;

// What an oscillator panel shows of its wave; the preview widget draws it.
struct WaveView {
    bool active = false;
    int shape = 0;
    float frequency = 0.0f;
    float valueMinimum = 0.0f, valueMaximum = 1.0f;    // the parameter's range
    float outputMinimum = 0.0f, outputMaximum = 1.0f;  // the oscillator's output range
};

// The animated wave of the oscillator panel comes from the inspector's waveform preview. The program
// installs these once (CompactParameterControl::setWavePreview); until then a plain caption stands in.
struct WavePreviewHooks {
    std::function<QWidget*(QWidget* parent)> create;
    std::function<void(QWidget* preview, const WaveView& view)> show;
    QStringList shapeNames;  // the eleven wave-shape names, index = wave-shape number
};

class CompactParameterControl : public QWidget {
    Q_OBJECT
public:
    CompactParameterControl(const ParameterInfo& info, QWidget* parent = nullptr);

    // Updates the widgets from a fresh record; emits nothing and sends nothing.
    void refresh(const ParameterInfo& info);
    // Clamps to the truncated bounds, stores and sends the value, then refreshes from the copy.
    void setIntValue(int value);

    static void setWavePreview(WavePreviewHooks hooks);
    static const WavePreviewHooks& wavePreview();

    const ParameterInfo& info() const { return parameter; }
    DSToggle* valueToggle() const { return toggle; }
    DSPicker* optionPicker() const { return picker; }
    DSSlider* valueSlider() const { return slider; }
    QLabel* valueLabel() const { return label; }
    QToolButton* minusButton() const { return minus; }
    QToolButton* plusButton() const { return plus; }
    QToolButton* colourButton() const { return colour; }
    QLineEdit* textEdit() const { return edit; }
    QToolButton* oscillateButton() const { return oscillate; }
    QToolButton* removeButton() const { return remove; }
    QWidget* oscillatorPanel() const { return panel; }
    DSPicker* shapePicker() const { return shapes; }
    DSSlider* frequencySlider() const { return frequency; }
    DSSlider* minimumSlider() const { return oscMin; }
    DSSlider* maximumSlider() const { return oscMax; }
    QWidget* wavePreviewWidget() const { return wave; }
    const WaveView& waveView() const { return shownWave; }

signals:
    void favoritesChanged();

private:
    void buildOscillatorPanel();
    void updateOscillator();
    void pickColour();
    QToolButton* smallButton(QWidget* parent);

    ParameterInfo parameter;
    DSToggle* toggle = nullptr;
    DSPicker* picker = nullptr;
    DSSlider* slider = nullptr;
    QLabel* label = nullptr;
    QToolButton* minus = nullptr;
    QToolButton* plus = nullptr;
    QToolButton* colour = nullptr;
    QLineEdit* edit = nullptr;
    QToolButton* oscillate = nullptr;
    QToolButton* remove = nullptr;
    QWidget* panel = nullptr;
    QWidget* wave = nullptr;
    DSPicker* shapes = nullptr;
    DSSlider* frequency = nullptr;
    DSSlider* oscMin = nullptr;
    DSSlider* oscMax = nullptr;
    WaveView shownWave;
};
