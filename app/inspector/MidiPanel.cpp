/*
 * Binds one parameter to a MIDI control and shows the state of that binding. Two flags, learning
 * and bound, hold the state; clicks, the bridge's midiLearned signal and fresh parameter records
 * change them, and updateStatus then redraws label and button from them. No path sets both flags
 * at once: listening starts only while unbound, and a new binding clears it. Where the user or the
 * panel itself breaks off listening, the bridge is told to stop.
 */
#include "app/inspector/MidiPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "app/Icons.h"
#include "app/Theme.h"
#include "bridge/EngineBridge.h"

namespace {
// Fixed, not from the theme: MIDI is purple in every palette.
const QColor midiPurple("#a855f7");
}  // namespace

MidiPanel::MidiPanel(EngineBridge& engineBridge, const QString& id, QWidget* parent)
    : MidiPanel(engineBridge, id, false, QString(), parent) {
    // The delegated constructor has already drawn the unbound state, so the status is updated
    // again after the search. If several assignments name the parameter, the last one counts.
    for (const MidiAssignmentInfo& assignment : bridge.midiAssignments()) {
        if (assignment.paramId != paramId) continue;
        bound = true;
        descriptor = assignment.descriptor;
    }
    updateStatus();
}

MidiPanel::MidiPanel(EngineBridge& engineBridge, const QString& id, bool hasMidi, const QString& midiDescriptor,
                     QWidget* parent)
    : QWidget(parent), paramId(id), bridge(engineBridge), bound(hasMidi), descriptor(midiDescriptor) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName("midiStatus");
    statusLabel->setStyleSheet(QString("color: %1; font-size: 8pt; background: transparent;").arg(Theme::text.name()));
    layout->addWidget(statusLabel);
    layout->addStretch();
    actionButton = new QToolButton(this);
    actionButton->setObjectName("midiAction");
    actionButton->setAutoRaise(true);
    actionButton->setCursor(Qt::PointingHandCursor);
    actionButton->setStyleSheet(
        QString("QToolButton { color: %1; font-size: 8pt; border: none; background: transparent; }").arg(midiPurple.name()));
    layout->addWidget(actionButton);
    connect(actionButton, &QToolButton::clicked, this, &MidiPanel::actionClicked);
    // The signal reports learning for any parameter, so onLearned filters by id.
    connect(&bridge, &EngineBridge::midiLearned, this, &MidiPanel::onLearned);
    updateStatus();
}

MidiPanel::~MidiPanel() {
    // A panel deleted while visible must end learning here, because by the time QWidget's
    // destructor runs, this class's hideEvent is no longer called. After an earlier hide the flag
    // is already clear and no second stop is sent.
    if (learning) bridge.stopMidiLearning();
}

QString MidiPanel::bindingText(const QString& text) {
    // Empty fields are kept so that the later ones do not shift: both "a:b:c:1:7" and "a::c:1:7"
    // give "CC 7 · Ch 1".
    const QStringList parts = text.split(':', Qt::KeepEmptyParts);
    if (parts.size() < 5) return text;
    return QString("CC %1 · Ch %2").arg(parts[4], parts[3]);
}

void MidiPanel::updateStatus() {
    // One button serves all three states, so each branch sets icon, text, tool tip and style;
    // anything left out would remain from the previous state.
    if (learning) {
        statusLabel->setText(QString("<span style='color:%1'>Listening for MIDI...</span>").arg(midiPurple.name()));
        actionButton->setIcon(Icons::icon(Close, Theme::text2));
        actionButton->setText(QString());
        actionButton->setToolTip("Stop listening");
        actionButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else if (bound) {
        // The label reads this as rich text, and bindingText may return the descriptor unchanged,
        // so characters such as < are escaped.
        statusLabel->setText(QString("<b>%1</b>").arg(bindingText(descriptor).toHtmlEscaped()));
        actionButton->setIcon(Icons::icon(Close, Theme::text2));
        actionButton->setText(QString());
        actionButton->setToolTip("Remove MIDI binding");
        actionButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        statusLabel->setText("MIDI");
        actionButton->setIcon(Icons::icon(Midi, midiPurple));
        actionButton->setText("Learn");
        actionButton->setToolTip("Move a MIDI control to bind it");
        actionButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

void MidiPanel::startListeningOnOpen() {
    if (bound || learning) return;
    learning = true;
    bridge.beginMidiLearning(paramId);
    updateStatus();
}

void MidiPanel::updateFromRecord(bool hasMidi, const QString& midiDescriptor) {
    // An unchanged record returns here, so repeated updates neither redraw the panel nor disturb
    // listening: while it waits, unbound records keep matching its state.
    if (hasMidi == bound && midiDescriptor == descriptor) return;
    bound = hasMidi;
    descriptor = midiDescriptor;
    if (bound) learning = false;
    updateStatus();
}

void MidiPanel::actionClicked() {
    if (learning) {
        learning = false;
        bridge.stopMidiLearning();
    } else if (bound) {
        bridge.removeMidiBinding(paramId);
        // Cleared at once, without waiting for the next record. The descriptor may stay, since
        // updateStatus reads it only while bound.
        bound = false;
    } else {
        learning = true;
        bridge.beginMidiLearning(paramId);
    }
    updateStatus();
}

void MidiPanel::onLearned(const QString& learnedParamId, const QString& learnedDescriptor) {
    if (learnedParamId != paramId) return;
    learning = false;
    bound = true;
    descriptor = learnedDescriptor;
    updateStatus();
}

void MidiPanel::hideEvent(QHideEvent* event) {
    // Hiding the row or page around the panel also arrives here, so the engine does not go on
    // listening for a panel nobody sees.
    QWidget::hideEvent(event);
    if (!learning) return;
    learning = false;
    bridge.stopMidiLearning();
    updateStatus();
}

void MidiPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QColor fill = midiPurple;
    // A faint tint of 6 percent, so that the surface behind the panel shows through.
    fill.setAlphaF(0.06f);
    painter.fillPath(path, fill);
}
