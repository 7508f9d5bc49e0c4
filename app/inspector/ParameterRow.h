#pragma once
// The side panel's editor of one engine parameter, and the two-decimal value field of its Float rows.
//
// A row picks its control from the parameter's type (slider and value field for Float, stepper or
// picker for Int, switch for Bool, swatch for Color, line edit for Text), sends every user change to
// the engine at once and shows what the engine holds only when its owner calls update with a fresh
// record. update emits nothing and sends nothing, so a refresh never echoes a value back.
#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>

#include "bridge/BridgeRecords.h"

class DSPicker;
class DSSlider;
class DSToggle;
class DriverPanel;
class OscillatorPanel;
class QLabel;
class QToolButton;
class QVBoxLayout;

// A small numeric line edit: Enter, Return and focus-out commit the typed number when it parses and
// differs from the stored value; Escape restores the stored value. Shows two decimals.
class ValueField : public QLineEdit {
    Q_OBJECT
public:
    explicit ValueField(QWidget* parent = nullptr);
    // Stores the value; the text follows unless the user is typing (the field has focus).
    void setValue(float value);
    float value() const { return stored; }
    void commit();

signals:
    void committed(float value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    float stored = 0.0f;
};

class ParameterRow : public QWidget {
    Q_OBJECT
public:
    enum Mode { Full = 0, Readout = 1 };

    ParameterRow(const ParameterInfo& info, int mode, const QString& prefix, QWidget* parent);

    void update(const ParameterInfo& info);
    // Starts typing into the value field; false for rows without an editable one.
    bool beginTypedEdit(const QString& text);

    const ParameterInfo& parameter() const { return info; }
    QLabel* captionLabel() const { return nameLabel; }
    ValueField* valueEditor() const { return valueField; }
    DSSlider* sliderControl() const { return slider; }
    QLabel* integerLabel() const { return intLabel; }
    DSToggle* switchControl() const { return toggle; }
    DSPicker* optionPicker() const { return picker; }
    QToolButton* swatch() const { return colorButton; }
    QLineEdit* textControl() const { return textEdit; }
    QToolButton* oscillatorButton() const { return oscButton; }
    QToolButton* audioDriverButton() const { return driverButton; }
    QToolButton* midiAttachButton() const { return midiButton; }
    QToolButton* resetControl() const { return resetButton; }
    QToolButton* favoriteControl() const { return favoriteButton; }
    QToolButton* decreaseControl() const { return decreaseButton; }
    QToolButton* increaseControl() const { return increaseButton; }
    OscillatorPanel* oscillatorPanel() const { return oscPanel; }
    DriverPanel* audioDriverPanel() const { return driverPanel; }

    // The row's MIDI panel is made outside the row: until it is attached through attachMidiPanel the
    // "MIDI" button stays hidden. An attached panel follows the one-open-panel rule, is visible
    // from the start when the parameter has a binding, and gets every record update passes on.
    void attachMidiPanel(QWidget* panel, std::function<void(const ParameterInfo&)> setState = {});
    // Installed once by the program: attaches a MIDI panel to every new row that takes panels.
    static void setMidiPanelMaker(std::function<void(ParameterRow&)> maker) { midiPanelMaker() = std::move(maker); }
    QWidget* midiPanelWidget() const { return midiPanel; }

signals:
    // After a reset to default, a switch change and an option pick.
    void graphMayChange();
    // The "MIDI" button opened the row's MIDI panel (or was clicked while no panel is attached).
    void midiRequested(QString paramId);

private:
    static std::function<void(ParameterRow&)>& midiPanelMaker();
    void build();
    void addResetAndFavorite(class QHBoxLayout* caption);
    void addAttachMenu(class QHBoxLayout* caption);
    void setIntValue(int value);
    void togglePanel(QWidget* panel);
    void refreshIcons();
    void updateEnabled();
    void updateSwatch();
    void openColorDialog();
    QString readoutText() const;

    ParameterInfo info;
    int mode = Full;
    QString prefix;
    QVBoxLayout* column = nullptr;
    QLabel* nameLabel = nullptr;
    ValueField* valueField = nullptr;
    DSSlider* slider = nullptr;
    QLabel* intLabel = nullptr;
    DSToggle* toggle = nullptr;
    DSPicker* picker = nullptr;
    QToolButton* colorButton = nullptr;
    QLineEdit* textEdit = nullptr;
    QToolButton* oscButton = nullptr;
    QToolButton* driverButton = nullptr;
    QToolButton* midiButton = nullptr;
    QToolButton* resetButton = nullptr;
    QToolButton* favoriteButton = nullptr;
    QToolButton* decreaseButton = nullptr;
    QToolButton* increaseButton = nullptr;
    OscillatorPanel* oscPanel = nullptr;
    DriverPanel* driverPanel = nullptr;
    QWidget* midiPanel = nullptr;
    std::function<void(const ParameterInfo&)> midiPanelState;
    QColor swatchColour;  // the colour the swatch's style sheet shows
    bool swatchApplied = false;
};
