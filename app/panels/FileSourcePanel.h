#pragma once
// The transport of a video-file source in the inspector: play and pause, position, mute and
// volume, speed and the RAM frame cache. Every change goes to the engine at once; the inspector
// refreshes the panel with a fresh record (setState), which sends nothing back.
#include <QWidget>

#include "bridge/BridgeRecords.h"

class DSSlider;
class DSToggle;
class QLabel;
class QToolButton;

class FileSourcePanel : public QWidget {
public:
    FileSourcePanel(const QString& nodeId, const FileSourceState& state, QWidget* parent = nullptr);

    void setState(const FileSourceState& state);

private:
    QString nodeId;
    FileSourceState state;  // the last record given, adjusted by the panel's own toggles
    QToolButton* playButton = nullptr;
    QToolButton* muteButton = nullptr;
    DSSlider* positionSlider = nullptr;
    DSSlider* volumeSlider = nullptr;
    DSSlider* speedSlider = nullptr;
    QLabel* elapsedLabel = nullptr;
    QLabel* durationLabel = nullptr;
    QLabel* speedLabel = nullptr;
    QLabel* cacheLabel = nullptr;
    DSToggle* cacheToggle = nullptr;
};
