/*
 * Displays the audio engine's published state and sends the user's changes back through the
 * bridge. While the panel is visible, a fast timer runs refreshLevels for the graphs and the beat,
 * and a slow one runs refreshControls for buttons, pickers, sliders and labels. Handlers mostly
 * just call the bridge, and what is shown settles at the next refresh; some ask for an early one
 * through refreshControlsSoon. Both refreshes use the widgets made by the build functions without
 * checking them, so the constructor has to build all parts before a refresh can run.
 */
#include "app/panels/AudioPanel.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "app/DSPicker.h"
#include "app/DSSegmented.h"
#include "app/DSSlider.h"
#include "app/Icons.h"
#include "app/InputEventTime.h"
#include "app/Theme.h"
#include "app/panels/AudioGraph.h"
#include "app/panels/BeatIndicator.h"
#include "app/panels/PanelWidgets.h"
#include "bridge/EngineBridge.h"

using panels::formatTime;
using panels::styleColour;

namespace {

// Keeps the steady-clock time of the last press (mouse or key) on the object it filters.
class PressTimeFilter : public QObject {
public:
    using QObject::QObject;
    // The recorded time, or -1 (now) when none was recorded; forgets it.
    double take() { return std::exchange(seconds, -1.0); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Taps faster than the double-click interval make the second press arrive twice, as a press
        // and then as a double click, which the button takes for another press with no time of its
        // own: a late handling would count it as a tap at that late moment. It is the same tap.
        if (event->type() == QEvent::MouseButtonDblClick) return true;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            seconds = halcyra::steadySecondsOfEvent(*static_cast<QInputEvent*>(event));
        // Lets the event go on to the button, which still has to react to the press.
        return false;
    }

private:
    // A press made from code, such as by QAbstractButton::click(), brings no input event and so
    // does not set this.
    double seconds = -1.0;
};

EngineBridge& bridge() {
    return EngineBridge::instance();
}

// A width or height of 0 leaves that direction to the layout: (0, 1) makes a horizontal line and
// (1, 0) a vertical one.
QFrame* makeRule(int width, int height, QWidget* parent) {
    auto* rule = new QFrame(parent);
    if (width > 0) rule->setFixedWidth(width);
    if (height > 0) rule->setFixedHeight(height);
    rule->setStyleSheet(QString("background: %1;").arg(Theme::border.name()));
    return rule;
}

QLabel* makeSectionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QString("color: %1; font-size: 8pt; font-weight: 600;").arg(Theme::text2.name()));
    return label;
}

QToolButton* makeToolButton(int kind, const QString& tooltip, QWidget* parent, const QColor& colour) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(kind, colour, QColor()));
    button->setIconSize(QSize(11, 11));
    button->setFixedSize(22, 20);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QToolButton { background: %1; border: 1px solid %2; border-radius: 4px; }"
                                  "QToolButton:hover { background: %3; }")
                              .arg(Theme::surface.name(), Theme::border.name(), Theme::hover.name()));
    return button;
}

// A corner button laid over the beat indicator.
QToolButton* makeCornerButton(QWidget* parent) {
    // The button has no icon or tooltip yet; refreshControls sets both from the engine's state.
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(12, 12));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet("QToolButton { background: transparent; border: none; }");
    return button;
}

DSSlider* makeSlider(float minimum, float maximum, const QString& label, int decimals, QWidget* parent) {
    auto* slider = new DSSlider(parent);
    slider->setRange(minimum, maximum);
    // With an empty label the slider is not told to show its value either. The track and tempo
    // sliders are made this way.
    if (!label.isEmpty()) {
        slider->setLabel(label);
        slider->setShowValue(true);
    }
    slider->setDecimals(decimals);
    return slider;
}

QLabel* makeMonoLabel(const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    // A fixed-width font keeps the text from changing its width as the digits change.
    label->setStyleSheet(QString("color: %1; font-size: 8pt; font-family: Consolas;").arg(colour.name()));
    return label;
}

QColor whiteAlpha(int alpha) {
    return QColor(255, 255, 255, alpha);
}

}  // namespace

AudioPanel::AudioPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("AudioPanel");
    // Without this attribute a QWidget subclass doesn't paint the background its style sheet gives
    // it.
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this widget, so the background isn't passed on to the children.
    setStyleSheet(QString("#AudioPanel { background: %1; }").arg(Theme::bg2.name()));
    setMinimumHeight(150);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSourceBar());
    layout->addWidget(makeRule(0, 1, this));
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(12, 8, 12, 8);
    columns->setSpacing(12);
    // The three columns have the same stretch and share the width evenly, while the rules between
    // them keep their single pixel.
    columns->addLayout(buildLoudnessColumn(), 1);
    columns->addWidget(makeRule(1, 0, this));
    columns->addLayout(buildBpmColumn(), 1);
    columns->addWidget(makeRule(1, 0, this));
    columns->addLayout(buildFrequencyColumn(), 1);
    layout->addLayout(columns, 1);

    // About 15 level updates and 3 control updates a second. The timers are only prepared here;
    // showEvent starts them.
    levelTimer.setInterval(66);
    controlTimer.setInterval(333);
    connect(&levelTimer, &QTimer::timeout, this, &AudioPanel::refreshLevels);
    connect(&controlTimer, &QTimer::timeout, this, &AudioPanel::refreshControls);
}

// ---- Layout ------------------------------------------------------------------------------------

QWidget* AudioPanel::buildSourceBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);

    startButton = new QPushButton(bar);
    startButton->setObjectName("startButton");
    startButton->setCursor(Qt::PointingHandCursor);
    connect(startButton, &QPushButton::clicked, this, [this] {
        bridge().toggleAudioSource();
        // Reads the engine's state back after 150 ms, so the button need not wait up to 333 ms for
        // the control timer.
        refreshControlsSoon(150);
    });
    row->addWidget(startButton);

    sourcePicker = new DSPicker(bar);
    sourcePicker->setObjectName("sourcePicker");
    sourcePicker->setFixedWidth(180);
    connect(sourcePicker, &DSPicker::currentIndexChanged, this, [this](int i) {
        // The picker's rows and sourceIds are filled in the same order, so the row is the index of
        // the id. The check also covers -1, the index used for no selection.
        if (i >= 0 && i < sourceIds.size()) bridge().selectAudioSource(sourceIds[i]);
    });
    row->addWidget(sourcePicker);

    statusLabel = new QLabel(bar);
    statusLabel->setObjectName("statusLabel");
    row->addWidget(statusLabel);

    trackControls = new QWidget(bar);
    trackControls->setObjectName("trackControls");
    auto* track = new QHBoxLayout(trackControls);
    track->setContentsMargins(0, 0, 0, 0);
    track->setSpacing(8);
    track->addWidget(makeRule(1, 20, trackControls));
    trackPicker = new DSPicker(trackControls);
    trackPicker->setObjectName("trackPicker");
    trackPicker->setFixedWidth(160);
    // The row is passed on as the track index, which holds because refreshControls lists the
    // tracks in the order the bridge publishes them.
    connect(trackPicker, &DSPicker::currentIndexChanged, this, [](int i) { bridge().selectSampleTrack(i); });
    track->addWidget(trackPicker);
    trackPlayButton = makeToolButton(Pause, "Pause / resume", trackControls, Theme::text);
    trackPlayButton->setObjectName("trackPlayButton");
    connect(trackPlayButton, &QToolButton::clicked, this, [this] {
        bridge().toggleFileAudioPlayback();
        refreshControlsSoon(100);
    });
    track->addWidget(trackPlayButton);
    auto* note = new QLabel(trackControls);
    note->setPixmap(Icons::icon(Audio, Theme::text2).pixmap(12, 12));
    track->addWidget(note);
    trackVolumeSlider = makeSlider(0, 1, QString(), 2, trackControls);
    trackVolumeSlider->setFixedWidth(80);
    connect(trackVolumeSlider, &DSSlider::valueChanged, this, [](float v) { bridge().setFileAudioVolume(v); });
    track->addWidget(trackVolumeSlider);
    trackElapsedLabel = makeMonoLabel(Theme::text2, trackControls);
    track->addWidget(trackElapsedLabel);
    // The position is a fraction of the track, not a time; refreshControls multiplies it by the
    // duration for the elapsed label.
    trackPositionSlider = makeSlider(0, 1, QString(), 2, trackControls);
    trackPositionSlider->setObjectName("trackPositionSlider");
    trackPositionSlider->setFixedWidth(120);
    connect(trackPositionSlider, &DSSlider::valueChanged, this, [](float v) { bridge().setFileAudioPosition(v); });
    track->addWidget(trackPositionSlider);
    trackDurationLabel = makeMonoLabel(Theme::text2, trackControls);
    trackDurationLabel->setObjectName("trackDurationLabel");
    track->addWidget(trackDurationLabel);
    // Stays hidden until refreshControls finds a valid file state.
    trackControls->hide();
    row->addWidget(trackControls);
    row->addStretch();
    return bar;
}

QVBoxLayout* AudioPanel::buildLoudnessColumn() {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(makeSectionLabel("Loudness", this));
    loudnessGraph = new AudioGraph(AudioGraphView::Lines, this);
    loudnessGraph->setObjectName("loudnessGraph");
    column->addWidget(loudnessGraph, 1);
    // Both ranges start above zero, so neither the release nor the scale can be set to 0 here.
    loudnessRelease = makeSlider(0.01f, 1, "Release", 2, this);
    connect(loudnessRelease, &DSSlider::valueChanged, this, [](float v) { bridge().setLoudnessRelease(v); });
    column->addWidget(loudnessRelease);
    loudnessScale = makeSlider(0.1f, 5, "Scale", 1, this);
    connect(loudnessScale, &DSSlider::valueChanged, this, [](float v) { bridge().setLoudnessScale(v); });
    column->addWidget(loudnessScale);
    return column;
}

QVBoxLayout* AudioPanel::buildBpmColumn() {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(makeSectionLabel("BPM", this));

    beatIndicator = new BeatIndicator(this);
    beatIndicator->setObjectName("beatIndicator");
    // A layout on the indicator itself places the buttons over its painting; the stretches push
    // them into the two upper corners.
    auto* overlay = new QVBoxLayout(beatIndicator);
    overlay->setContentsMargins(0, 0, 0, 0);
    auto* corners = new QHBoxLayout;
    corners->setContentsMargins(8, 8, 8, 8);
    lockButton = makeCornerButton(beatIndicator);
    lockButton->setObjectName("lockButton");
    connect(lockButton, &QToolButton::clicked, this, [this] {
        // Sends the opposite of the state stored by the last refresh, so an early refresh follows
        // to bring bpmLocked up to date.
        bridge().setBpmLocked(!bpmLocked);
        refreshControlsSoon(100);
    });
    clockPauseButton = makeCornerButton(beatIndicator);
    clockPauseButton->setObjectName("clockPauseButton");
    connect(clockPauseButton, &QToolButton::clicked, this, [this] {
        bridge().setBpmActive(!bpmRunning);  // the clock's new running state
        refreshControlsSoon(100);
    });
    corners->addWidget(lockButton);
    corners->addStretch();
    corners->addWidget(clockPauseButton);
    overlay->addLayout(corners);
    overlay->addStretch();
    column->addWidget(beatIndicator, 1);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(6);
    // The order is the mode number: the index goes to the engine as it is, comes back as bpmMode,
    // and is what showModeRows tests.
    modeSelector = new DSSegmented({"Auto", "Manual", "Link"}, this);
    modeSelector->setObjectName("modeSelector");
    connect(modeSelector, &DSSegmented::currentIndexChanged, this, [this](int i) {
        bridge().setBpmMode(i);
        // Switches the rows at once instead of at the next control refresh.
        showModeRows(i);
    });
    modeRow->addWidget(modeSelector, 1);
    modeRow->addStretch(0);
    tapButton = new QPushButton("Tap", this);
    tapButton->setObjectName("tapButton");
    tapButton->setCursor(Qt::PointingHandCursor);
    tapButton->setToolTip("Tap along to the beat (T)");
    tapButton->setStyleSheet("QPushButton { padding: 1px 8px; font-size: 8pt; }");
    // On the press, not the release: the press is when the performer hears the beat. It is timed by
    // its event, which the filter reads before the button reports the press.
    auto* pressTime = new PressTimeFilter(tapButton);
    tapButton->installEventFilter(pressTime);
    // The filter is a child of the button, so the captured pointer stays valid as long as the
    // button can emit. take() also clears the time, so one press can't lend it to the next.
    connect(tapButton, &QPushButton::pressed, this, [pressTime] { bridge().tapBpm(pressTime->take()); });
    modeRow->addWidget(tapButton);
    column->addLayout(modeRow);

    manualRow = new QWidget(this);
    manualRow->setObjectName("manualRow");
    auto* manual = new QHBoxLayout(manualRow);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->setSpacing(6);
    auto* slower = makeToolButton(Minus, "Slower", manualRow, Theme::text);
    slower->setObjectName("slowerButton");
    // Steps from the tempo read at the last refresh: 120 becomes 119. The slider follows when the
    // engine publishes the new value.
    connect(slower, &QToolButton::clicked, this, [this] { bridge().setBpmValue(bpm - 1); });
    manual->addWidget(slower);
    tempoSlider = makeSlider(1, 300, QString(), 0, manualRow);
    tempoSlider->setObjectName("tempoSlider");
    connect(tempoSlider, &DSSlider::valueChanged, this, [](float v) { bridge().setBpmValue(v); });
    manual->addWidget(tempoSlider, 1);
    auto* faster = makeToolButton(Plus, "Faster", manualRow, Theme::text);
    faster->setObjectName("fasterButton");
    connect(faster, &QToolButton::clicked, this, [this] { bridge().setBpmValue(bpm + 1); });
    manual->addWidget(faster);
    // Shown by showModeRows in manual mode only.
    manualRow->hide();
    column->addWidget(manualRow);

    auto* nudgeRow = new QHBoxLayout;
    nudgeRow->setSpacing(4);
    auto* nudgeCaption = new QLabel("Nudge", this);
    nudgeCaption->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(Theme::text2.name()));
    nudgeRow->addWidget(nudgeCaption);
    auto* earlier = makeToolButton(Minus, "Nudge earlier", this, Theme::text);
    earlier->setObjectName("nudgeEarlierButton");
    // The label isn't changed here: refreshControls writes the nudge the engine publishes, with
    // two decimals, such as "-0.10".
    connect(earlier, &QToolButton::clicked, this, [this] {
        bridge().nudgeBpm(-0.1f);
        refreshControlsSoon(100);
    });
    nudgeRow->addWidget(earlier);
    nudgeLabel = makeMonoLabel(Theme::text, this);
    nudgeLabel->setObjectName("nudgeLabel");
    // The fixed width keeps the two buttons in place when the text grows by a minus sign.
    nudgeLabel->setFixedWidth(36);
    nudgeLabel->setAlignment(Qt::AlignCenter);
    nudgeRow->addWidget(nudgeLabel);
    auto* later = makeToolButton(Plus, "Nudge later", this, Theme::text);
    later->setObjectName("nudgeLaterButton");
    connect(later, &QToolButton::clicked, this, [this] {
        bridge().nudgeBpm(0.1f);
        refreshControlsSoon(100);
    });
    nudgeRow->addWidget(later);
    nudgeRow->addStretch();
    column->addLayout(nudgeRow);
    return column;
}

QVBoxLayout* AudioPanel::buildFrequencyColumn() {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(makeSectionLabel("Frequency", this));
    // One graph serves all three views; the selector below changes both how it paints and which
    // data refreshLevels gives it.
    frequencyGraph = new AudioGraph(AudioGraphView::Lines, this);
    frequencyGraph->setObjectName("frequencyGraph");
    column->addWidget(frequencyGraph, 1);
    viewSelector = new DSSegmented({"Bands", "Bars", "Waveform"}, this);
    viewSelector->setObjectName("viewSelector");
    connect(viewSelector, &DSSegmented::currentIndexChanged, this, [this](int i) {
        frequencyGraph->setView(i == 0   ? AudioGraphView::Lines
                                : i == 1 ? AudioGraphView::Bars
                                         : AudioGraphView::Waveform);
        // Gives the graph the data of the new view at once; otherwise it could paint the old
        // series in the new form until the next tick. The extra call also adds one sample to each
        // history.
        refreshLevels();
    });
    column->addWidget(viewSelector);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    smoothingPicker = new DSPicker(this);
    smoothingPicker->setObjectName("smoothingPicker");
    // The order is the smoothing mode's number, sent to the engine as the index and set from
    // smoothingMode in refreshControls, so the entries can't be reordered alone.
    smoothingPicker->setItems({"Exponential", "Mov. Avg", "None", "Peak Hold"});
    smoothingPicker->setFixedWidth(110);
    connect(smoothingPicker, &DSPicker::currentIndexChanged, this, [](int i) { bridge().setSmoothingMode(i); });
    row->addWidget(smoothingPicker);
    frequencyRelease = makeSlider(0, 2, "Release", 2, this);
    connect(frequencyRelease, &DSSlider::valueChanged, this, [](float v) { bridge().setFrequencyRelease(v); });
    row->addWidget(frequencyRelease, 1);
    frequencyScale = makeSlider(0.01f, 2, "Scale", 2, this);
    connect(frequencyScale, &DSSlider::valueChanged, this, [](float v) { bridge().setFrequencyScale(v); });
    row->addWidget(frequencyScale, 1);
    column->addLayout(row);
    return column;
}

// ---- Refreshes ---------------------------------------------------------------------------------

void AudioPanel::appendHistory(QList<float>& history, float value) {
    // Adds at the end and drops the oldest values from the front, so the list holds the newest
    // kHistoryLength values, with the latest at the right edge of the graph.
    history.append(value);
    if (history.size() > kHistoryLength) history.remove(0, history.size() - kHistoryLength);
}

// Samples the published state once per tick. The histories grow whichever view is selected, so the
// band lines have no gap after a look at the bars or the waveform.
void AudioPanel::refreshLevels() {
    const AudioState state = bridge().publishedAudioState();
    appendHistory(loudnessHistory, state.loudness);
    appendHistory(lowsHistory, state.lows);
    appendHistory(midsHistory, state.mids);
    appendHistory(highsHistory, state.highs);

    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Tests for a difference, not an increase, so a counter that starts over still counts as a
    // beat. Several beats within one tick give a single flash.
    if (state.beatCount != lastBeatCount) {
        lastBeatCount = state.beatCount;
        lastBeatMs = now;
    }
    beatIndicator->bpm = state.bpm;
    // Fades from the moment the beat was noticed: 1 at 0 ms, about 0.37 after 125 ms and 0.02
    // after 500 ms.
    beatIndicator->flash = static_cast<float>(std::exp(-8.0 * static_cast<double>(now - lastBeatMs) / 1000.0));
    // The fields above are written directly, so the repaint has to be asked for.
    beatIndicator->update();

    loudnessGraph->setValues(loudnessHistory, QColor(48, 209, 88));
    // The cases follow the selector's order and must agree with the views its handler sets: lines
    // get three histories, bars the bands, and the last case the waveform.
    switch (viewSelector->currentIndex()) {
        case 0:
            frequencyGraph->setSeries({lowsHistory, midsHistory, highsHistory},
                                      {QColor(191, 90, 242), QColor(255, 214, 10), QColor(48, 209, 88)});
            break;
        case 1:
            frequencyGraph->setValues(state.bands, QColor(100, 210, 255));
            break;
        default:
            frequencyGraph->setValues(state.waveform, QColor(0, 199, 190));
            break;
    }
}

void AudioPanel::refreshControls() {
    // Works on one copy of each state for the whole pass, so the widgets set from it agree with
    // one another.
    const AudioState state = bridge().publishedAudioState();
    const FileAudioState file = bridge().publishedFileAudioState();

    // A source that waits for its sound server does not listen: the button starts it again.
    const bool running = state.sourceRunning && !state.serverNotAnswering && !state.sourceLost;
    const QColor startColour = running ? Theme::danger : Theme::success;
    QColor startBackground = startColour;
    // The button's background is its text colour at 20 percent. QColor::name() leaves out the
    // alpha, so the background is written by styleColour instead.
    startBackground.setAlphaF(0.2f);
    startButton->setText(running ? "  Stop" : "  Start");
    startButton->setIcon(Icons::icon(running ? Stop : Play, startColour));
    startButton->setStyleSheet(
        QString("QPushButton { background: %1; color: %2; border: none; border-radius: 6px; padding: 4px 10px; }")
            .arg(styleColour(startBackground), startColour.name()));

    const QList<AudioSourceInfo> sources = bridge().publishedAudioSources();
    const QString currentId = bridge().publishedAudioSourceId();
    // Rebuilt before the picker gets its new items, so its handler looks a row up in the list that
    // belongs to it.
    sourceIds.clear();
    QStringList names;
    // Stays -1 when the current source isn't in the list; its name is then empty in the status
    // text.
    int currentIndex = -1;
    for (const AudioSourceInfo& source : sources) {
        // The size before appending is the row this source is about to get: 2 for the third one.
        if (source.id == currentId) currentIndex = static_cast<int>(sourceIds.size());
        sourceIds.append(source.id);
        names.append(source.name);
    }
    sourcePicker->setItems(names);
    sourcePicker->setCurrentIndex(currentIndex);
    const QString currentName = currentIndex >= 0 ? names[currentIndex] : QString();

    // A source whose sound server went away, or does not answer, is neither listening nor off: it
    // comes back by itself.
    statusLabel->setToolTip(state.serverNotAnswering ? "The sound server does not answer; listening again once it does"
                            : state.sourceLost       ? "The sound server went away; listening again once it is back"
                                                     : QString());
    // Tests in the same order as the tooltip, so a server that doesn't answer comes before a lost
    // source. The text is HTML, so source names are escaped: "Mic <1>" would otherwise be read as
    // a tag. All values go in through one arg() call, so a "%2" inside a name is not taken for a
    // placeholder.
    if (state.serverNotAnswering)
        statusLabel->setText(QString("<span style='color:%1'>●</span> <span style='color:%2'>The sound server does "
                                     "not answer</span>")
                                 .arg(Theme::warning.name(), Theme::text2.name()));
    else if (state.sourceLost)
        statusLabel->setText(QString("<span style='color:%1'>●</span> <span style='color:%2'>Lost %3</span>")
                                 .arg(Theme::warning.name(), Theme::text2.name(), currentName.toHtmlEscaped()));
    else
        statusLabel->setText(
            running ? QString("<span style='color:%1'>●</span> <span style='color:%2'>Listening</span> "
                              "<span style='color:%3'>via %4</span>")
                          .arg(Theme::danger.name(), Theme::text2.name(), Theme::text3.name(), currentName.toHtmlEscaped())
                    : QString("<span style='color:%1'>● Inactive</span>").arg(Theme::text3.name()));
    statusLabel->setStyleSheet("font-size: 8pt;");

    // Without a valid file state the whole group is hidden and its widgets keep their last values.
    trackControls->setVisible(file.valid);
    if (file.valid) {
        QStringList tracks;
        for (const SampleTrackInfo& track : bridge().publishedSampleTracks()) tracks.append(track.name);
        trackPicker->setItems(tracks);
        trackPicker->setCurrentIndex(file.trackIndex);
        // With no sample tracks there is nothing to pick, but the play, volume and position
        // controls stay.
        trackPicker->setVisible(!tracks.isEmpty());
        trackPlayButton->setIcon(Icons::icon(file.paused ? Play : Pause, Theme::text, QColor()));
        trackVolumeSlider->setValue(file.volume);
        trackPositionSlider->setValue(file.position);
        // A track of 200 at position 0.25 shows the time for 50.
        trackElapsedLabel->setText(formatTime(file.duration * file.position));
        trackDurationLabel->setText(formatTime(file.duration));
    }

    loudnessRelease->setValue(state.loudnessRelease);
    loudnessScale->setValue(state.loudnessScale);

    // Kept for the click handlers: the corner buttons send the opposite of the first two, and the
    // tempo buttons step from the third.
    bpmLocked = state.bpmLocked;
    bpmRunning = state.bpmActive;
    bpm = state.bpm;
    // A closed lock is drawn more strongly than an open one, so a held tempo stands out over the
    // indicator.
    lockButton->setIcon(Icons::icon(bpmLocked ? Lock : Unlock, whiteAlpha(bpmLocked ? 180 : 100), QColor()));
    lockButton->setToolTip(bpmLocked ? "Unlock BPM" : "Lock BPM");
    clockPauseButton->setIcon(Icons::icon(bpmRunning ? Pause : Play, whiteAlpha(100), QColor()));
    clockPauseButton->setToolTip(bpmRunning ? "Pause BPM" : "Resume BPM");

    // The mode can't be chosen while a file state is valid, though the rows below still follow the
    // engine's mode.
    modeSelector->setVisible(!file.valid);
    modeSelector->setCurrentIndex(state.bpmMode);
    // Repeated here so the rows also follow a mode that was changed elsewhere than in this panel.
    showModeRows(state.bpmMode);

    tempoSlider->setValue(state.bpm);
    nudgeLabel->setText(QString::number(state.bpmNudge, 'f', 2));
    smoothingPicker->setCurrentIndex(state.smoothingMode);
    frequencyRelease->setValue(state.frequencyRelease);
    frequencyScale->setValue(state.frequencyScale);
}

void AudioPanel::refreshControlsSoon(int ms) {
    // With the panel as context the call is dropped if the panel is destroyed first. Several may
    // be pending; each one simply reads the state again.
    QTimer::singleShot(ms, this, &AudioPanel::refreshControls);
}

void AudioPanel::showModeRows(int mode) {
    // Mode 1 is Manual and 2 is Link: the tempo row shows in Manual only, the tap button in Auto
    // and Manual.
    manualRow->setVisible(mode == 1);
    tapButton->setVisible(mode != 2);
}

void AudioPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fills the controls right away, since the control timer first fires after 333 ms.
    refreshControls();
    levelTimer.start();
    controlTimer.start();
}

void AudioPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden panel polls nothing. No samples are taken meanwhile, so the graphs later continue
    // straight from the old values, without a gap for the hidden time.
    levelTimer.stop();
    controlTimer.stop();
}
