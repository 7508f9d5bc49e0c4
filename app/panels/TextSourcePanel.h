#pragma once
// Edits the text, font, size and position of a text source in the inspector. Every change goes to
// the engine at once; the inspector refreshes the panel with a fresh record (setState), which sends
// nothing back and never overwrites what the user is typing.
#include <QWidget>

#include "app/panels/PointPad.h"
#include "bridge/BridgeRecords.h"

class DSPicker;
class DSSlider;
class QLabel;
class QPlainTextEdit;
class QToolButton;

class TextSourcePanel : public QWidget {
public:
    TextSourcePanel(const QString& nodeId, const TextSourceState& state, QWidget* parent = nullptr);

    void setState(const TextSourceState& state);

    // The pad every later panel makes; PointPad::make until the program sets the live-frame pad.
    static void setPositionPadMaker(PositionPadMaker maker);

private:
    QString nodeId;
    QPlainTextEdit* textEdit = nullptr;
    DSPicker* fontPicker = nullptr;
    DSSlider* sizeSlider = nullptr;
    QToolButton* centerButton = nullptr;
    QLabel* positionLabel = nullptr;
    MadePositionPad pad;
};
