/*
 * Runs an interactive tutorial over the node editor, drawing cards and animated arrows as children
 * of the stacked widget. A timer drives it: several times a second the current step is worked out
 * afresh from the published graph, the selection and a few flags, so undoing an action can lead
 * back to an earlier step. Steps with fixed advice get a step card, while steps about a certain
 * node get a pointer card that follows that node on every tick. Card buttons only set flags or
 * mark the guide completed, and the next evaluation moves on. Completion is kept in QSettings,
 * apart from the on/off state held in memory.
 */
#include "app/shell/HelpGuide.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <cmath>

#include "app/Theme.h"
#include "app/editor/NodeEditorView.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr int kTickMs = 33;
// Working out the step takes several reads of the graph, so it runs on every sixth tick, 6 x 33 =
// 198 ms apart, while the pointer card moves on each tick.
constexpr int kEvaluateEveryTicks = 6;
constexpr int kBlendType = 80;
// Stands in for the pointer card's width before one exists. It is close to the real figure for a
// sideways arrow: a 320 body, 8 of spacing and a 40 wide arrow make 368.
constexpr int kPointerWidthGuess = 370;

// Word wrap makes the label's height depend on its width, which is why HelpCard fixes the width of
// its body.
QLabel* helpLabel(const QString& text, const QColor& colour, int pointSize, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QString("color: %1; font-size: %2pt; %3")
                             .arg(colour.name())
                             .arg(pointSize)
                             .arg(bold ? "font-weight: 600;" : ""));
    return label;
}

using Theme::withAlpha;

// The type number counts only together with isShader, so a source that happens to have type 80 is
// not taken for a Blend.
bool isBlend(const GraphNode& node) {
    return node.isShader && node.type == kBlendType;
}

// Where showCards puts a step card. BesideInspector is not positioned there: tick calls
// placeBesideParameter right after the card is made.
enum Placement { Left, BottomRight, Centre, BesideInspector };

}  // namespace

// ---- Arrow --------------------------------------------------------------------------------------------

HelpArrow::HelpArrow(int direction, QWidget* parent) : QWidget(parent), direction(direction) {
    // Directions are 0 left, 1 right, 2 up and 3 down. The long side of the widget follows the
    // arrow, leaving room for its swing.
    setObjectName("HelpArrow");
    setFixedSize(direction < 2 ? QSize(40, 32) : QSize(32, 40));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* timer = new QTimer(this);
    // Each timeout only asks for a repaint; the position comes from the clock in paintEvent, so a
    // late or dropped frame does not slow the motion. The timer is a child of the arrow and ends
    // with it.
    connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    timer->start(kTickMs);
}

void HelpArrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // Swings 5 pixels each way about every 1.26 seconds (2π / 5). At its furthest the tip reaches
    // 12 + 5 = 17 from the centre, and with half the pen width 18.75, still inside the 20
    // available.
    const double offset = 5 * std::sin(5 * t);
    static const qreal rotations[4] = {180, 0, -90, 90};
    painter.translate(width() / 2.0, height() / 2.0);
    // The arrow is drawn pointing right and turned from there. The offset is applied after the
    // rotation, so it moves along the arrow's own axis whatever the direction.
    painter.rotate(rotations[qBound(0, direction, 3)]);
    painter.translate(offset, 0);
    painter.setPen(QPen(Theme::accent, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(-12, 0), QPointF(12, 0));
    const QPointF head[3] = {{3, -9}, {12, 0}, {3, 9}};
    painter.drawPolyline(head, 3);
}

// ---- Card ---------------------------------------------------------------------------------------------

HelpCard::HelpCard(QWidget* parent, int bodyWidth) : QWidget(parent) {
    setObjectName("HelpCard");
    setStyleSheet("#HelpCard, #HelpBody, #HelpArrow { background: transparent; }");
    // Lets clicks and drags pass through to the widgets beneath, so a card lying over the canvas
    // does not block the action it describes. addButton turns this off again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    body = new QWidget(this);
    body->setObjectName("HelpBody");
    body->setMaximumWidth(bodyWidth);
    body->setMinimumWidth(bodyWidth);  // word-wrapped labels size themselves to the card's width
    bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(8);
    outer->addWidget(body);
}

HelpCard* HelpCard::addTitle(const QString& text, int pointSize) {
    bodyLayout->addWidget(helpLabel(text, Theme::text, pointSize, body, true));
    return this;
}

HelpCard* HelpCard::addLabel(const QString& text, const QColor& colour, int pointSize, bool bold) {
    bodyLayout->addWidget(helpLabel(text, colour, pointSize, body, bold));
    return this;
}

HelpCard* HelpCard::addBullet(const QString& text) {
    // Returns the card, as the other add methods do, so that calls can be chained. Content appears
    // in the order of the calls.
    return addLabel("•  " + text, Theme::text2, 8);
}

HelpCard* HelpCard::addIconRow(IconKind kind, const QString& text) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* icon = new QLabel(body);
    icon->setPixmap(Icons::icon(kind, Theme::text2).pixmap(16, 16));
    icon->setFixedWidth(20);
    row->addWidget(icon);
    // The stretch of 1 gives the text all the width left over by the fixed icon column.
    row->addWidget(helpLabel(text, Theme::text2, 9, body), 1);
    bodyLayout->addLayout(row);
    return this;
}

HelpCard* HelpCard::addButton(const QString& text, std::function<void()> callback, bool centred, bool large) {
    auto* button = new QPushButton(text, body);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QPushButton { background: %1; color: black; border: none; border-radius: 6px; "
                                  "padding: %3; font-weight: 600; }QPushButton:hover { background: %2; }")
                              .arg(Theme::accent.name(), Theme::accentHover.name(), large ? "8px 22px" : "5px 14px"));
    QObject::connect(button, &QPushButton::clicked, button, [callback] { callback(); });
    bodyLayout->addWidget(button, 0, centred ? Qt::AlignHCenter : Qt::AlignLeft);
    // A child of a widget that ignores the mouse gets no clicks either, so the whole card has to
    // accept them once it holds a button.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return this;
}

HelpCard* HelpCard::addArrow(int direction) {
    auto* arrow = new HelpArrow(direction, this);
    const bool vertical = direction >= 2;
    // Up and down arrows stack the card vertically, the others horizontally. Left and up arrows go
    // before the body and right and down arrows after it, so the arrow sits on the side it points
    // to. The single layout direction suits one arrow per card.
    outer->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    const Qt::Alignment centre = vertical ? Qt::AlignHCenter : Qt::AlignVCenter;
    if (direction == 0 || direction == 2)
        outer->insertWidget(0, arrow, 0, centre);
    else
        outer->addWidget(arrow, 0, centre);
    return this;
}

HelpCard* HelpCard::addLine() {
    auto* line = new QWidget(body);
    line->setFixedHeight(1);
    // HexArgb keeps the alpha in the colour's name; the default form would drop it and give an
    // opaque line.
    line->setStyleSheet(QString("background: %1;").arg(withAlpha(Theme::border, 0.3).name(QColor::HexArgb)));
    line->setAttribute(Qt::WA_StyledBackground);
    bodyLayout->addWidget(line);
    return this;
}

void HelpCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted from the body's rectangle rather than the card's, which leaves the arrow without a
    // background. The half-pixel inset puts the 1 pixel outline on whole pixels: with the body at
    // x = 48, the pen is centred on 48.5 and covers 48 to 49.
    const QRectF r = QRectF(body->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    // Three faint rounded rectangles overlap and add up to a soft shadow, darkest near the body
    // and reaching further below it than above.
    painter.setBrush(QColor(0, 0, 0, 14));
    painter.drawRoundedRect(r.adjusted(-6, -2, 6, 10), 16, 16);
    painter.drawRoundedRect(r.adjusted(-4, 0, 4, 8), 14, 14);
    painter.drawRoundedRect(r.adjusted(-2, 2, 2, 6), 12, 12);
    painter.setBrush(withAlpha(Theme::surface, 0.95));
    painter.setPen(QPen(withAlpha(Theme::accent, 0.3), 1));
    painter.drawRoundedRect(r, 10, 10);
}

// ---- Guide --------------------------------------------------------------------------------------------

HelpGuide::HelpGuide(QStackedWidget* stack, NodeEditorView* nodeEditor, const HelpGuidePanels& panels,
                     QObject* parent)
    : QObject(parent), stack(stack), nodeEditor(nodeEditor), panels(panels) {
    completed = QSettings().value("help/completed", false).toBool();
    timer = new QTimer(this);
    timer->setInterval(kTickMs);
    connect(timer, &QTimer::timeout, this, &HelpGuide::tick);
}

void HelpGuide::startTimer() {
    enabled = true;
    // No step has the value -1, so the first tick sees a change and builds its cards, and a tick
    // count of 0 makes that tick evaluate at once. The signal is sent even when the guide was
    // already on, as can happen through restart.
    current = -1;
    tickCount = 0;
    timer->start();
    emit enabledChanged(true);
}

void HelpGuide::autoStart() {
    QSettings settings;
    if (settings.contains("help/autostarted")) return;
    // The mark is written before the other conditions are checked, so the automatic start is tried
    // once per settings store, even if the guide turns out to be completed or already on.
    settings.setValue("help/autostarted", true);
    if (!completed && !enabled) startTimer();
}

void HelpGuide::setEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    current = -1;
    tickCount = 0;
    // Turning on a completed guide changes the state and sends the signal but shows no cards;
    // restart is the way to run it again. The progress flags are kept, so switching off and on
    // resumes at the same step if the graph is unchanged.
    if (on && !completed) {
        timer->start();
    } else {
        timer->stop();
        clearCards();
    }
    emit enabledChanged(on);
}

void HelpGuide::restart() {
    modeChanged = strengthChanged = actionsSeen = shareSeen = false;
    // With no Blend remembered, the next one found counts as new, and currentStep takes fresh
    // baselines for its Mode and strength.
    blendId.clear();
    // Has to come before startTimer, since tick returns at once while completed is set.
    setCompleted(false);
    startTimer();
}

void HelpGuide::setCompleted(bool on) {
    completed = on;
    QSettings().setValue("help/completed", on);
    // Clearing the mark only stores it and starts nothing. Setting it also stops the timer and
    // removes the cards, but leaves enabled as it was.
    if (!on) return;
    timer->stop();
    clearCards();
}

void HelpGuide::clearCards() {
    // Deletion is deferred because this can run inside a click on one of the card's own buttons:
    // the last card's button calls setCompleted(true), and the button must outlive its handler.
    if (stepCardWidget) stepCardWidget->deleteLater();
    if (pointerCardWidget) pointerCardWidget->deleteLater();
    target.clear();
}

void HelpGuide::tick() {
    if (!enabled || completed) return;
    // Cards are children of the stack, not of the editor, so they have to be hidden by hand when
    // the editor is out of sight or the overlay covers it. Returning here also holds the tick
    // count, so no step is evaluated meanwhile.
    if ((overlay && overlay->isVisible()) || !nodeEditor->isVisible()) {
        if (stepCardWidget) stepCardWidget->hide();
        if (pointerCardWidget) pointerCardWidget->hide();
        return;
    }
    // isHidden is true after an explicit hide(), while isVisible would also be false because of a
    // hidden parent. The pointer card needs no such step, as updatePointerCard shows it again.
    if (stepCardWidget && stepCardWidget->isHidden()) {
        stepCardWidget->show();
        stepCardWidget->raise();
    }
    const int previousCount = tickCount++;
    // A new size forces an evaluation at once and rebuilds the step card even for the same step,
    // because its position is computed from the stack's size.
    const bool resized = stack->size() != lastStackSize;
    if (previousCount % kEvaluateEveryTicks == 0 || resized) {
        const int step = currentStep();
        if (step != current || resized) {
            const int previous = current;
            current = step;
            lastStackSize = stack->size();
            // The old card must be scheduled for deletion first, since showCards starts by
            // overwriting the pointer.
            if (stepCardWidget) stepCardWidget->deleteLater();
            showCards(step);
            // Only a real change of step switches the browser tab and asks for the sidebar; a
            // resize does not, so the user's own choice of tab is left alone.
            if (step != previous && (step == Welcome || step == AddSecondSource || step == AddEffect)) {
                if (panels.setBrowserTab) panels.setBrowserTab(step == AddEffect ? 1 : 0);
                emit sidebarNeeded();
            }
        }
        // Refreshed on each evaluation, not only on a new step, because starting or dropping a
        // connection changes the text and the target within one step.
        updateArrowTarget(step);
        // Repeated on each evaluation so that the card keeps up when the parameter's row moves.
        if ((step == BlendMode || step == BlendStrength) && stepCardWidget) placeBesideParameter(step);
    }
    updatePointerCard();
}

// Returns the first stage whose condition is not yet met, so the order of the tests is the order
// of the tutorial. One source alone gives AddEffect, a source and an effect without a link give
// Connect, and once linked they give AddSecondSource.
int HelpGuide::currentStep() {
    // A timer's read: the published copies, never a wait for the engine.
    EngineBridge& bridge = EngineBridge::instance();
    const QList<GraphNode> nodes = bridge.publishedGraphNodes();
    int sources = 0, shaders = 0;
    QString candidate;
    for (const GraphNode& node : nodes) {
        node.isShader ? ++shaders : ++sources;
        // The first Blend in the published list is the one the guide follows; further ones are
        // ignored.
        if (candidate.isEmpty() && isBlend(node)) candidate = node.id;
    }
    if (sources == 0) return Welcome;
    if (shaders == 0) return AddEffect;
    if (bridge.publishedConnections().isEmpty()) return Connect;
    if (sources < 2) return AddSecondSource;
    if (candidate.isEmpty()) return CreateBlend;
    // Values of another node say nothing about this one, so the baselines go back to their unset
    // mark of -1. The changed flags are not reset here, and steps already done stay done.
    if (candidate != blendId) {
        blendId = candidate;
        modeBaseline = -1;
        strengthBaseline = -1.0f;
    }
    // Example: Mode is first seen as 0 and then becomes 3, so modeChanged is set and stays set
    // even if the user goes back to 0. If the strength was 1.0 at that point, moving it to 0.8
    // differs by more than 0.001 and sets strengthChanged. Before the Mode change, the same move
    // would only have shifted the baseline.
    for (const ParameterInfo& parameter : bridge.publishedParameters(blendId)) {
        if (parameter.name == "Mode") {
            if (modeBaseline < 0)
                modeBaseline = parameter.intValue;
            else if (parameter.intValue != modeBaseline)
                modeChanged = true;
        } else if (parameter.name == "Main Input Strength") {
            // Until the Mode has changed the baseline follows the value: a strength set first does not count.
            if (strengthBaseline < 0 || !modeChanged)
                strengthBaseline = parameter.value;
            else if (std::abs(parameter.value - strengthBaseline) > 0.001f)
                strengthChanged = true;
        }
    }
    const bool selected = nodeEditor->selectedIds().contains(blendId);
    if (selected && !modeChanged) return BlendMode;
    if (selected && !strengthChanged) return BlendStrength;
    // While the Blend is not selected its settings are not on show, so the user is sent back to
    // open them as long as either change is outstanding.
    if (!selected && (!modeChanged || !strengthChanged)) return OpenSettings;
    // From here on the graph plays no part: these flags are set by the buttons on the two cards,
    // and the card changes at the next evaluation, up to about 0.2 seconds later.
    if (!actionsSeen) return CommonActions;
    if (!shareSeen) return Share;
    return ThankYou;
}

void HelpGuide::updateArrowTarget(int step) {
    // An empty target means no pointer card, so steps without a branch below lose theirs at the
    // next updatePointerCard. Side uses the arrow's directions: 0 puts the card to the right of
    // the node, 1 to its left and 2 below it.
    target.clear();
    text.clear();
    side = 0;
    const bool dragging = !nodeEditor->connectionDragSource().isEmpty();
    const QList<GraphNode> nodes = EngineBridge::instance().publishedGraphNodes();
    if (step == Connect) {
        for (const GraphNode& node : nodes) {
            // Points at the first source to start from and, once a drag is under way, at the first
            // effect that is not a Blend.
            if (target.isEmpty() && (dragging ? node.isShader && !isBlend(node) : !node.isShader)) target = node.id;
        }
        if (dragging) {
            title = "Complete the connection";
            text = "Drag to the hollow pin on your Effect.";
            side = 1;
        } else {
            title = "Let's connect our Source to the Effect.";
            text = "Click and drag from the filled pin on the right side of the Source\nto the hollow pin on the left "
                   "side of the Effect.";
        }
    } else if (step == CreateBlend) {
        const QList<GraphConnection> links = EngineBridge::instance().publishedConnections();
        QStringList candidates;
        for (const GraphNode& node : nodes) {
            bool starts = false;
            for (const GraphConnection& link : links) starts = starts || link.from == node.id;
            // Candidates are nodes that are not a Blend and have no outgoing connection, in other
            // words loose ends. With nodes A, B and C and a link from A to B, they are B and C:
            // the card starts at B and moves to C during the drag.
            if (!isBlend(node) && !starts) candidates << node.id;
        }
        if (dragging) {
            title = "Drop it on this output pin to create a Blend.";
            if (candidates.size() >= 2) target = candidates[1];
        } else {
            title = "Create a Blend";
            text = "You can blend two nodes together by connecting their output pins.\n\nDrag from this output pin to "
                   "the output pin on the other node.";
            if (!candidates.isEmpty()) target = candidates[0];
        }
    } else if (step == OpenSettings) {
        target = blendId;
        title = "Open the Effect Settings";
        text = "Click inside the Blend node or its preview to open its Settings pane.";
        side = 2;
    }
}

// Lines the step card up with the row of the parameter it talks about, against the right edge of
// the stack. It uses stepCardWidget without a check, so the caller makes sure there is one.
void HelpGuide::placeBesideParameter(int step) {
    const QString name = step == BlendMode ? "Mode" : "Main Input Strength";
    QRect row;
    for (const ParameterInfo& parameter : EngineBridge::instance().publishedParameters(blendId))
        if (parameter.name == name && panels.parameterRowRect) row = panels.parameterRowRect(parameter.paramId);
    HelpCard* card = stepCardWidget;
    const int h = card->height();
    // Without a rectangle for the row, the card is centred at a third of the stack's height. A
    // known rectangle is in global coordinates and has to be mapped into the stack.
    int y = row.isEmpty() ? stack->height() / 3 : stack->mapFromGlobal(row.center()).y();
    const int low = h / 2 + 8;
    // std::clamp needs low <= high, which the max ensures when the stack is too short for the
    // card. For a card 200 high in a stack of 600, the centre stays between 108 and 492, leaving 8
    // pixels free at either end.
    const int high = std::max(low, stack->height() - h / 2 - 8);
    y = std::clamp(y, low, high);
    card->move(stack->width() - card->width() - 8, y - h / 2);
}

void HelpGuide::updatePointerCard() {
    if (target.isEmpty()) {
        if (pointerCardWidget) pointerCardWidget->deleteLater();
        // Cleared at once, as the deferred deletion happens later and a new target may need a
        // fresh card before then.
        pointerCardWidget = nullptr;
        return;
    }
    const QRect inViewport = nodeEditor->nodeViewportRect(target);
    if (inViewport.isEmpty()) {
        // The target still stands but has no rectangle to point at, so the card is hidden and kept
        // rather than deleted.
        if (pointerCardWidget) pointerCardWidget->hide();
        return;
    }
    // The node's rectangle is relative to the editor's viewport while the card is a child of the
    // stack, hence the mapping.
    const QRect r(nodeEditor->viewport()->mapTo(stack, inViewport.topLeft()), inViewport.size());
    int chosen = side;
    const int w = pointerCardWidget ? pointerCardWidget->width() : kPointerWidthGuess;
    const bool crossesRight = stack->width() < r.right() + w + 8;
    const bool fitsLeft = r.left() - w - 8 >= 0;
    // Flips to the other side when the preferred one has no room. With a stack 1000 wide, a node
    // from 500 to 700 and a card of 370, the right side would need 1078, while the left leaves 500
    // - 370 - 8 = 122, so the card goes left. If neither side fits, the choice stays and the clamp
    // below shifts the card.
    if (chosen == 0 && crossesRight && fitsLeft) chosen = 1;
    else if (chosen == 1 && !fitsLeft && !crossesRight) chosen = 0;

    // The card is rebuilt only when its node, title or side changes; otherwise it is just moved,
    // which keeps the arrow's animation alive. The text needs no place in the key, because each
    // title comes with its own fixed text.
    const QString key = target + title + QString::number(chosen);
    if (!pointerCardWidget || pointerCardWidget->property("key").toString() != key) {
        if (pointerCardWidget) pointerCardWidget->deleteLater();
        auto* card = new HelpCard(stack, 320);
        card->setProperty("key", key);
        card->addTitle(title, 11);
        if (!text.isEmpty()) card->addLabel(text, Theme::text2, 9);
        card->addArrow(chosen);
        card->adjustSize();
        card->show();
        card->raise();
        pointerCardWidget = card;
    }
    HelpCard* card = pointerCardWidget;
    QPoint at = chosen == 0   ? QPoint(r.right() + 8, r.center().y() - card->height() / 2)
                : chosen == 1 ? QPoint(r.left() - card->width() - 8, r.center().y() - card->height() / 2)
                              : QPoint(r.center().x() - card->width() / 2, r.bottom() + 8);
    // Keeps the card 8 pixels inside the stack. The inner max stops the upper limit from falling
    // below 8 when the card is larger than the stack, in which case the left or top edge wins.
    at.setX(std::clamp(at.x(), 8, std::max(8, stack->width() - card->width() - 8)));
    at.setY(std::clamp(at.y(), 8, std::max(8, stack->height() - card->height() - 8)));
    card->move(at);
    card->show();
    card->raise();
}

void HelpGuide::showCards(int step) {
    // Drops the old pointer without deleting the card, which tick has already scheduled. It stays
    // null for a step that has no step card.
    stepCardWidget = nullptr;
    // This is the width of the body; a sideways arrow adds 48 more, its own 40 and the spacing of
    // 8.
    const int width = step == CommonActions ? 360 : step == Share ? 400 : step == ThankYou ? 440 : 320;
    auto* card = new HelpCard(stack, width);
    Placement placement = Left;
    switch (step) {
    case Welcome:
        card->addTitle("Welcome to Halcyra!", 11)
            ->addLabel("Thank you so much for being here.\n\nTo skip this tutorial, click the ? icon in the bottom "
                       "right.\n\nEverything in Halcyra starts with a Source. A Source can be a live generated scene "
                       "(\"effect\"), video file, webcam feed, and more.\n\nTo start, click and drag a Source from "
                       "the sidebar over to the canvas.",
                       Theme::text2, 9)
            ->addArrow(0);
        break;
    case AddEffect:
        card->addTitle("Add an Effect", 11)
            ->addLabel("Grab any Effect you see in the sidebar and drag it to the canvas. If you're not sure, try "
                       "Kaleidoscope or Pixelate.",
                       Theme::text2, 9)
            ->addArrow(0);
        break;
    case AddSecondSource:
        card->addTitle("Adding another Source", 11)
            ->addLabel("Add a second Source to the canvas.\n\nYou can also use a Webcam or video from the Library.",
                       Theme::text2, 9)
            ->addArrow(0);
        break;
    case BlendMode:
        card->addTitle("Blend Settings", 11)
            ->addLabel("First, select a different Mode to change how the images blend.", Theme::text2, 9)
            ->addArrow(1);
        placement = BesideInspector;
        break;
    case BlendStrength:
        card->addTitle("Blend Settings", 11)
            ->addLabel("Now, use the Main Input Strength slider to change the opacity of the blend.\n\nYou can click "
                       "on other nodes to change their settings, too.",
                       Theme::text2, 9)
            ->addArrow(1);
        placement = BesideInspector;
        break;
    case CommonActions:
        card->addTitle("Common Actions", 11)
            ->addIconRow(Undo, "Undoes the last action")
            ->addIconRow(Redo, "Redoes the last action")
            ->addIconRow(Camera, "Saves a screenshot of the selected node or the output")
            ->addIconRow(Help, "Turns this tutorial on/off")
            ->addIconRow(ClearAll, "Clears the canvas, deleting all nodes and connections")
            ->addIconRow(Fit, "Scales the canvas to fit the content")
            ->addButton("Okay!", [this] { actionsSeen = true; }, true, false);
        placement = BottomRight;
        break;
    case Share:
        card->addTitle("Share Your Creation", 11)
            ->addLabel("You can share your node setup with others!", Theme::text2, 9)
            ->addBullet("Right-click any node and select \"Share Strand…\"")
            ->addBullet("Add a title and description for your creation")
            ->addBullet("The preview image is captured automatically from your output")
            ->addBullet("Click Share to upload and get a link you can share anywhere!")
            ->addLabel("Others can open your strand directly in Halcyra from the link.", Theme::text3, 8)
            ->addButton("Got it!", [this] { shareSeen = true; }, false, false);
        placement = Centre;
        break;
    case ThankYou:
        card->addLabel("Thank you for being a part of Halcyra!", Theme::text, 16, true)
            ->addLabel("I really appreciate you taking the time to try out this app. The goal of Halcyra is to make "
                       "live video available for everyone, the best way for me to do that is to listen to you!",
                       Theme::text2, 10)
            ->addLabel("I hope you can continue playing around and make something cool. Try using a Webcam, videos "
                       "from the Library, or ones you've filmed yourself.",
                       Theme::text2, 10)
            ->addLabel("Once you're done, I'd love if you could share your thoughts. Use Help > Send Feedback… in the "
                       "menu, post on the Halcyra community forum, or send me a direct message.\n\nWhat was cool? What "
                       "was confusing? What was broken? What was missing? Everything helps!",
                       Theme::text3, 9)
            ->addTitle("I love you all", 11)
            ->addLine()
            ->addButton("Let me in!", [this] { setCompleted(true); }, true, true);
        placement = Centre;
        break;
    default:
        // Connect, CreateBlend and OpenSettings end up here, as their advice is given by the
        // pointer card. The unused card was never shown, so it can be deleted directly.
        delete card;
        return;
    }
    // The final size has to be known before placing, since each position below is worked out from
    // the card's width and height.
    card->adjustSize();
    card->show();
    card->raise();
    const QSize s = stack->size(), c = card->size();
    // Left centres the card on x = 200 but not closer than 8 to the edge: a card 368 wide lands at
    // 200 - 184 = 16. BottomRight leaves 64 pixels free beneath the card.
    if (placement == Left)
        card->move(std::max(200 - c.width() / 2, 8), s.height() / 2 - c.height() / 2);
    else if (placement == BottomRight)
        card->move(s.width() - c.width() - 16, s.height() - c.height() - 64);
    else if (placement == Centre)
        card->move((s.width() - c.width()) / 2, (s.height() - c.height()) / 2);
    stepCardWidget = card;
}
