/*
 * Lays out four lines of controls for one file source and keeps them in step with a state record.
 * A user's change runs from the widget's signal to a handler, which sends it to the bridge under
 * nodeId; a new record runs the other way, through setState, into the widgets. The play and mute
 * handlers use both paths: they flip their flag in the kept record, send it, then pass that record
 * to setState to redraw the buttons.
 */
#include "app/panels/FileSourcePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Icons.h"
#include "app/Theme.h"
#include "app/panels/PanelWidgets.h"
#include "bridge/EngineBridge.h"

using panels::formatTime;
using panels::makeCaption;

namespace {

QToolButton* makeTransportButton(int iconSize, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(24, 24);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

DSSlider* makeBareSlider(float maximum, QWidget* parent) {
    auto* slider = new DSSlider(parent);
    slider->setRange(0, maximum);
    return slider;
}

// True while the user drags the slider or has its editor open. setState then leaves the caption
// beside it alone, so a refresh does not overwrite the value being chosen.
bool isHeld(const DSSlider* slider) {
    return slider->isDragging() || slider->editor();
}

QString speedText(float speed) {
    return QString("%1x").arg(speed, 0, 'f', 1);
}

}  // namespace

FileSourcePanel::FileSourcePanel(const QString& id, const FileSourceState& initial, QWidget* parent)
    : QWidget(parent), nodeId(id) {
    EngineBridge& bridge = EngineBridge::instance();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(10);
    // Adds an empty row to the outer layout, which takes ownership of it, and returns it to be
    // filled. Rows appear in the order of these calls.
    auto addLine = [layout] {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        layout->addLayout(line);
        return line;
    };

    QHBoxLayout* transport = addLine();
    playButton = makeTransportButton(14, this);
    playButton->setObjectName("playButton");
    transport->addWidget(playButton);
    auto* position = new QVBoxLayout;
    position->setSpacing(2);
    positionSlider = makeBareSlider(1, this);
    positionSlider->setObjectName("positionSlider");
    position->addWidget(positionSlider);
    auto* times = new QHBoxLayout;
    elapsedLabel = makeCaption(QString(), this);
    elapsedLabel->setObjectName("elapsedLabel");
    durationLabel = makeCaption(QString(), this);
    durationLabel->setObjectName("durationLabel");
    times->addWidget(elapsedLabel);
    times->addStretch();
    times->addWidget(durationLabel);
    position->addLayout(times);
    transport->addLayout(position, 1);

    QHBoxLayout* volume = addLine();
    muteButton = makeTransportButton(16, this);
    muteButton->setObjectName("muteButton");
    volume->addWidget(muteButton);
    volumeSlider = makeBareSlider(1, this);
    volumeSlider->setObjectName("volumeSlider");
    volume->addWidget(volumeSlider, 1);

    QHBoxLayout* speed = addLine();
    speedLabel = makeCaption(QString(), this);
    speedLabel->setObjectName("speedLabel");
    // The fixed width keeps the slider beside it from shifting as the text changes.
    speedLabel->setFixedWidth(32);
    speedLabel->setAlignment(Qt::AlignCenter);
    speed->addWidget(speedLabel);
    speedSlider = makeBareSlider(2, this);
    speedSlider->setObjectName("speedSlider");
    speed->addWidget(speedSlider, 1);

    QHBoxLayout* cache = addLine();
    cacheToggle = new DSToggle("Use frame cache", this);
    cacheToggle->setObjectName("cacheToggle");
    cacheToggle->setCompact(true);
    cache->addWidget(cacheToggle);
    cache->addStretch();
    cacheLabel = makeCaption(QString(), this);
    cacheLabel->setObjectName("cacheLabel");
    cache->addWidget(cacheLabel);

    // The flag is flipped before it is sent, so the engine gets the new value and the icon changes
    // at once instead of waiting for the next record. Capturing bridge by reference is fine after
    // the constructor returns, since it names the object behind instance() and not a local.
    connect(playButton, &QToolButton::clicked, this, [this, &bridge] {
        state.playing = !state.playing;
        bridge.setFileSourcePlaying(nodeId, state.playing);
        setState(state);
    });
    // The slider gives a fraction of the file, so the caption needs the duration from the last
    // record: at 0.25 of a duration of 80, formatTime gets 20.
    connect(positionSlider, &DSSlider::valueChanged, this, [this, &bridge](float p) {
        elapsedLabel->setText(formatTime(p * state.duration));
        bridge.setFileSourcePosition(nodeId, p);
    });
    connect(muteButton, &QToolButton::clicked, this, [this, &bridge] {
        state.muted = !state.muted;
        bridge.setFileSourceMute(nodeId, state.muted);
        setState(state);
    });
    // The volume is stored as well as sent because the play and mute handlers apply the kept
    // record again; with the old value in it, the slider would be set back on the next click.
    connect(volumeSlider, &DSSlider::valueChanged, this, [this, &bridge](float v) {
        state.volume = v;
        bridge.setFileSourceVolume(nodeId, v);
    });
    connect(speedSlider, &DSSlider::valueChanged, this, [this, &bridge](float r) {
        speedLabel->setText(speedText(r));
        bridge.setFileSourceSpeed(nodeId, r);
    });
    connect(cacheToggle, &DSToggle::toggled, this, [this, &bridge](bool on) {
        state.useFrameCache = on;
        bridge.setFileSourceUseFrameCache(nodeId, on);
    });
    // Comes last because setState uses the widgets created above without checking them for null.
    setState(initial);
}

void FileSourcePanel::setState(const FileSourceState& s) {
    // The play and mute handlers pass the member itself, so s and state can be the same object;
    // the assignment then changes nothing and the reads below still see the right values.
    state = s;
    playButton->setIcon(Icons::icon(s.playing ? Pause : Play, Theme::text));
    playButton->setToolTip(s.playing ? "Pause" : "Play");

    positionSlider->setValue(s.position);
    if (!isHeld(positionSlider)) elapsedLabel->setText(formatTime(s.duration * s.position));
    durationLabel->setText(formatTime(s.duration));

    speedSlider->setValue(s.speed);
    if (!isHeld(speedSlider)) speedLabel->setText(speedText(s.speed));

    muteButton->setIcon(s.muted ? Icons::icon(Mute, Theme::text2) : Icons::icon(Volume, Theme::text));
    muteButton->setToolTip(s.muted ? "Unmute" : "Mute");
    volumeSlider->setValue(s.volume);
    // A muted source keeps showing its volume, but the slider cannot be moved until the sound is
    // back on.
    volumeSlider->setEnabled(!s.muted);

    cacheToggle->setChecked(s.useFrameCache);
    cacheToggle->setEnabled(s.cacheReady);
    // With 300 cached frames the label reads "300 frames cached" once the cache is ready and
    // "Caching… 300 frames" before that. Not ready and no frames gives "No cache". The toggle is
    // enabled in the first case alone, though it shows the setting in all three.
    if (s.cacheReady)
        cacheLabel->setText(QString("%1 frames cached").arg(s.cachedFrames));
    else if (s.cachedFrames < 1)
        cacheLabel->setText("No cache");
    else
        cacheLabel->setText(QString("Caching\u2026 %1 frames").arg(s.cachedFrames));
}
