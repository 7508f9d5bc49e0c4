// Stage mode in the program's own main window: the chain order and the monitor rule, the stage view's
// strips, solo, bypass, monitor picture, output windows and drops, the compact controls' sends, the
// channel strip's grid and payload, the window's stage keys, and the frame pads' drags. Solid colours
// come from the engine's own graph: a plasma lightened fully is white, darkened fully is black.
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/MainWindow.h"
#include "app/ParamSelection.h"
#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/Toast.h"
#include "app/stage/ChannelStrip.h"
#include "app/stage/CompactParameterControl.h"
#include "app/stage/FramePads.h"
#include "app/stage/StageChains.h"
#include "app/stage/StageView.h"
#include "app/editor/NodeEditorView.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

using namespace halcyra::uitest;

namespace {

constexpr int kMarbleCavesSource = 93;  // its "Offset" spans -10..10

ParameterInfo engineRecord(const QString& nodeId, const QString& paramId) {
    for (const ParameterInfo& parameter : bridge().parameters(nodeId))
        if (parameter.paramId == paramId) return parameter;
    return {};
}

// Graph records for the pure chain rules: sources "S..." and effects "...", connections "from>to".
QList<GraphNode> nodes(const QStringList& ids) {
    QList<GraphNode> list;
    for (const QString& id : ids) {
        GraphNode node;
        node.id = id;
        node.name = id.toLower();
        node.isShader = !id.startsWith('S');
        list.append(node);
    }
    return list;
}

QList<GraphConnection> links(const QStringList& pairs) {
    QList<GraphConnection> list;
    for (const QString& pair : pairs) {
        GraphConnection link;
        link.from = pair.section('>', 0, 0);
        link.to = pair.section('>', 1, 1);
        list.append(link);
    }
    return list;
}

QStringList ids(const QList<StageChannel>& channels) {
    QStringList list;
    for (const StageChannel& channel : channels) list.append(channel.node.id);
    return list;
}

// The widget a key press is meant for, as the window's key handling sees it.
QWidget* keyTarget(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : window;
}

// A strip dragged over the stage to `at` (stage coordinates) and, with `drops`, let go there, as the
// window system delivers a drag: whether the stage took the last event.
bool dragStrip(StageView* stage, const QByteArray& id, QPoint at, bool drops) {
    QMimeData mime;
    mime.setData(ChannelStrip::kMimeType, id);
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(stage, &enter);
    if (!drops) {
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(stage, &move);
        return move.isAccepted();
    }
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(stage, &drop);
    return drop.isAccepted();
}

}  // namespace

class StageModeTest : public QObject {
    Q_OBJECT
    MainWindow* window = nullptr;
    StageView* stage = nullptr;  // the window's stage page
    // Three chains: plasma into white, plasma into black, plasma into a lighter plasma.
    QString plasma1, white, plasma2, black, plasma3, lighter;

    // Stage mode on or off through the toolbar's button, as a performer switches it.
    bool setStageMode(bool on) {
        if (window->stageModeButton()->isChecked() != on) window->stageModeButton()->click();
        return QTest::qWaitFor([&] { return stage->isVisible() == on; }, 5000);
    }

    // Each source followed by its effect, the sources in the snapshot's order.
    QStringList chainOrder() const {
        const QHash<QString, QString> effectOf{{plasma1, white}, {plasma2, black}, {plasma3, lighter}};
        QStringList order;
        for (const GraphNode& node : bridge().graphNodes())
            if (!node.isShader) order << node.id << effectOf.value(node.id);
        return order;
    }

    static QString nameOf(const QString& id) {
        for (const GraphNode& node : bridge().graphNodes())
            if (node.id == id) return node.name;
        return {};
    }

    static bool waitForFrames(StageWidget* view, uint64_t count = 3) {
        const uint64_t target = view->shownFrames() + count;
        return QTest::qWaitFor([&] { return view->shownFrames() >= target; }, 10000);
    }

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, Prefs::string("appearance.theme"));
        QVERIFY((window = openMainWindow(QSize(1400, 900))));
        QVERIFY((stage = window->findChild<StageView*>()));
        bridge().setResolution(0);  // small frames keep the software renderer quick
    }

    void cleanupTestCase() { delete window; }

    // Runs first, on the empty graph; then builds the three chains the later cases use.
    void anEmptyGraphOffersTheWayBack() {
        QSignalSpy exits(stage, &StageView::exitRequested);
        QVERIFY(setStageMode(true));
        QVERIFY(stage->emptyPage()->isVisible());
        QVERIFY(!stage->mainPage()->isVisible());
        QVERIFY(stage->monitorNodeId().isEmpty());
        stage->exitButton()->click();
        QCOMPARE(exits.count(), 1);
        QVERIFY(!stage->isVisible());  // back in the node editor
        QVERIFY(!window->stageModeButton()->isChecked());
        plasma1 = bridge().addShaderSource(kPlasmaSource);
        white = addFilter(kLighten, plasma1, 1.0f);
        plasma2 = bridge().addShaderSource(kPlasmaSource);
        black = addFilter(kDarken, plasma2, 1.0f);
        plasma3 = bridge().addShaderSource(kPlasmaSource);
        lighter = addFilter(kLighten, plasma3, 0.3f);
        QVERIFY(!white.isEmpty() && !black.isEmpty() && !lighter.isEmpty());
    }

    void chainsOrderAndMonitorRule() {
        struct Case {
            const char* name;
            QStringList nodes;  // snapshot order: effects first, then sources
            QStringList links;
            QStringList order;
            QStringList expected;
            QString monitor;  // with nothing soloed or chosen
        };
        const Case cases[] = {
            {"straight chain", {"A", "B", "S"}, {"S>A", "A>B"}, {}, {"S", "A", "B"}, "B"},
            {"two sources into one mixer", {"M", "S1", "S2"}, {"S1>M", "S2>M"}, {}, {"S1", "M", "S2"}, "M"},
            {"longer path takes the node", {"M", "E", "S1", "S2"}, {"S1>M", "S2>E", "E>M"}, {},
             {"S1", "S2", "E", "M"}, "M"},
            {"unfed effect is the first root", {"A", "F", "S"}, {"S>A"}, {}, {"F", "S", "A"}, "A"},
            {"saved order first, the rest after", {"SA", "SB", "SC"}, {}, {"SB", "GONE", "SA"}, {"SB", "SA", "SC"},
             "SB"},
            {"equal depths: first in display order", {"A", "B", "S1", "S2"}, {"S1>A", "S2>B"}, {"S2", "B"},
             {"S2", "B", "S1", "A"}, "B"},
            {"a cycle ends and its unreached nodes stay at 0", {"A", "B", "C", "D", "S"},
             {"S>A", "A>B", "B>A", "C>D", "D>C"}, {}, {"C", "D", "S", "A", "B"}, "B"},
            {"empty graph", {}, {}, {}, {}, ""},
        };
        for (const Case& c : cases) {
            const QList<StageChannel> channels = stageChains::derive(nodes(c.nodes), links(c.links), c.order);
            QVERIFY2(ids(channels) == c.expected, c.name);
            QVERIFY2(stageChains::monitorNode(channels, {}, {}) == c.monitor, c.name);
        }

        // M moved to the later chain with depth 2; only M is an output.
        const QList<StageChannel> moved =
            stageChains::derive(nodes({"M", "E", "S1", "S2"}), links({"S1>M", "S2>E", "E>M"}), {});
        QCOMPARE(moved.last().chain, 1);
        QCOMPARE(moved.last().depth, 2);
        QCOMPARE(std::count_if(moved.begin(), moved.end(), [](const StageChannel& c) { return c.isOutput; }), 1);

        // Solo beats the choice, the choice beats the rule, deleted nodes are skipped.
        QCOMPARE(stageChains::monitorNode(moved, "E", "S1"), QString("E"));
        QCOMPARE(stageChains::monitorNode(moved, "GONE", "S1"), QString("S1"));
        QCOMPARE(stageChains::monitorNode(moved, "GONE", "GONE"), QString("M"));

        const QList<StageChannel> three = stageChains::derive(nodes({"SA", "SB", "SC"}), {}, {});
        QCOMPARE(*stageChains::reorder(three, "SA", 2), QStringList({"SB", "SA", "SC"}));
        QCOMPARE(*stageChains::reorder(three, "SA", 3), QStringList({"SB", "SC", "SA"}));
        QCOMPARE(*stageChains::reorder(three, "SC", -4), QStringList({"SC", "SA", "SB"}));
        QVERIFY(!stageChains::reorder(three, "nope", 0));
    }

    void stageViewStripsSoloBypassAndMonitor() {
        QSignalSpy exits(stage, &StageView::exitRequested);
        // What the node editor holds while it shows: the stage gives back just as much when it goes.
        QTRY_COMPARE(window->nodeEditorView()->cards().size(), 6);
        QHash<QString, int> editorShares;
        for (const QString& id : {plasma1, white, plasma2, black, plasma3, lighter})
            editorShares.insert(id, bridge().frameShareCount(id));
        QVERIFY(setStageMode(true));
        QVERIFY(stage->mainPage()->isVisible());
        QCOMPARE(ids(stage->channelList()), chainOrder());
        QCOMPARE(stage->stripMap().size(), 6);
        QVERIFY(!stage->stripMap().value(plasma1)->bypassButton());
        QVERIFY(stage->stripMap().value(white)->bypassButton());
        QCOMPARE(stage->stripMap().value(white)->preview()->repaintTimer().interval(), 100);
        QVERIFY(!stage->resetButton()->isVisible());

        // Automatic: the first of the equally deep outputs, the white one.
        StageWidget* monitor = stage->monitor();
        const QString automatic = chainOrder()[1];
        QCOMPARE(stage->monitorNodeId(), automatic);
        QCOMPARE(stage->overlayLabel()->text(), nameOf(automatic));
        stage->setMonitorChoice(white);
        QVERIFY(waitForFrames(monitor));
        QVERIFY(near(monitor->grabFramebuffer().pixel(monitor->width() / 2, monitor->height() / 2), 255));
        stage->setMonitorChoice(QString());
        QVERIFY(stage->monitorButton()->text().startsWith(QString("▣  Auto")));

        // Solo the black node: the monitor and the badge follow; soloing again clears it.
        stage->stripMap().value(black)->soloButton()->click();
        QCOMPARE(stage->monitorNodeId(), black);
        QVERIFY(stage->soloBadge()->isVisible());
        QCOMPARE(stage->soloBadge()->text(), "●  SOLO: " + nameOf(black));
        QVERIFY(stage->stripMap().value(black)->soloButton()->isChecked());
        QVERIFY(waitForFrames(monitor));
        QVERIFY(near(monitor->grabFramebuffer().pixel(monitor->width() / 2, monitor->height() / 2), 0));
        stage->stripMap().value(white)->soloButton()->click();
        QVERIFY(!stage->stripMap().value(black)->soloButton()->isChecked());
        QCOMPARE(stage->monitorNodeId(), white);
        stage->soloBadge()->click();
        QCOMPARE(stage->monitorNodeId(), automatic);
        QVERIFY(stage->solo().isEmpty());
        QVERIFY(!stage->soloBadge()->isVisible());
        stage->setMonitorChoice(lighter);
        QCOMPARE(stage->monitorNodeId(), lighter);
        QCOMPARE(stage->monitorButton()->text(), "▣  " + nameOf(lighter) + "  ⌄");

        // Three chains playing, for review.
        QVERIFY(waitForFrames(monitor));
        QTest::qWait(300);
        halcyra::uitest::saveForReview(window->grab().toImage(), "stage-mode-three-chains");

        // Bypass reaches the engine; the white node then passes its plasma through.
        stage->setMonitorChoice(white);
        QToolButton* bypass = stage->stripMap().value(white)->bypassButton();
        bypass->click();
        QVERIFY(bridge().isShaderBypassed(white));
        QVERIFY(waitForFrames(monitor, 5));
        const QImage bypassed = monitor->grabFramebuffer();
        int notWhite = 0;
        for (int x = 0; x < bypassed.width(); x += 8) notWhite += !near(bypassed.pixel(x, bypassed.height() / 2), 255, 20);
        QVERIFY2(notWhite > 0, "a bypassed Lighten still shows white");
        stage->refresh();  // the periodic refresh reads the state without sending it back
        QVERIFY(bypass->isChecked());
        halcyra::uitest::saveForReview(window->grab().toImage(), "stage-mode-bypassed");
        bypass->click();
        QVERIFY(!bridge().isShaderBypassed(white));

        // The 250 ms refresh (read off the GUI thread) brings values the engine changed into the controls.
        const ParameterInfo amount = parameterNamed(lighter, "Amount");
        bridge().setParameterValue(amount.paramId, 0.42f);
        CompactParameterControl* control = stage->stripMap().value(lighter)->controls.value(amount.paramId);
        QVERIFY(control);
        QTRY_COMPARE_WITH_TIMEOUT(control->valueLabel()->text(), QString("0.42"), 3000);
        bridge().setParameterValue(amount.paramId, 0.3f);

        // An output window popped out of the monitor is listed by name; its row's close button closes it.
        NodeEditorView* editor = window->nodeEditorView();
        stage->setMonitorChoice(black);
        stage->popOutButton()->click();
        QCOMPARE(editor->openPreviewIds(), QStringList{black});
        stage->refresh();
        QVERIFY(stage->windowsBox()->isVisible());
        const QList<QLabel*> labels = stage->windowsBox()->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->text(), QString("WINDOWS"));
        QCOMPARE(labels[1]->text(), nameOf(black));
        stage->windowsBox()->findChild<QToolButton*>()->click();
        QVERIFY(editor->openPreviewIds().isEmpty());
        QTRY_VERIFY(!editor->previewWindow(black));  // closed for good
        stage->refresh();
        QVERIFY(!stage->windowsBox()->isVisible());
        stage->setMonitorChoice(QString());

        // Leaving forgets solo and choice and lets every frame go.
        stage->toggleSolo(black);
        stage->setMonitorChoice(lighter);
        QVERIFY(setStageMode(false));
        QVERIFY(stage->solo().isEmpty() && stage->monitorSelection().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto it = editorShares.cbegin(); it != editorShares.cend(); ++it)
            QVERIFY2(bridge().frameShareCount(it.key()) == it.value(),
                     qPrintable(QString("%1 held %2 times, %3 before").arg(nameOf(it.key())).arg(bridge().frameShareCount(it.key())).arg(it.value())));
        QCOMPARE(exits.count(), 0);
    }

    void dropsReorderAndReset() {
        QVERIFY(setStageMode(true));
        QTest::qWait(100);
        stage->scrollArea()->verticalScrollBar()->setValue(0);
        QWidget* content = stage->stripContent();
        const QStringList derived = chainOrder();
        const QRect first = stage->stripMap().value(derived.first())->geometry();
        const QPoint overFirstTop = content->mapTo(stage, QPoint(50, first.top() + 2));

        // The indicator sits 6 px above the strip the drop would land before.
        QVERIFY(dragStrip(stage, lighter.toUtf8(), overFirstTop, false));
        QVERIFY(stage->dropIndicator()->isVisible());
        QCOMPARE(stage->dropIndicator()->geometry().top(), first.top() - 6);

        QVERIFY(!dragStrip(stage, "no-such-node", overFirstTop, true));
        QVERIFY(!stage->dropIndicator()->isVisible());
        QVERIFY(stage->savedOrder().isEmpty());

        QVERIFY(dragStrip(stage, lighter.toUtf8(), overFirstTop, true));
        QStringList expected = derived;
        expected.move(expected.indexOf(lighter), 0);
        QCOMPARE(ids(stage->channelList()), expected);
        QCOMPARE(QSettings().value("stage/order").toStringList(), expected);
        QVERIFY(stage->resetButton()->isVisible());

        stage->resetButton()->click();
        QVERIFY(stage->savedOrder().isEmpty());
        QVERIFY(!QSettings().contains("stage/order"));
        QVERIFY(!stage->resetButton()->isVisible());
        QCOMPARE(ids(stage->channelList()), derived);

        // The filter shows favourites only and remembers it.
        stage->filterButton()->click();
        QVERIFY(!stage->showsAll());
        QCOMPARE(stage->filterLabelWidget()->text(), QString("Favorites Only"));
        QCOMPARE(QSettings().value("stage/showAll").toBool(), false);
        QVERIFY(stage->visibleParameters().isEmpty());  // nothing is a favourite
        stage->filterButton()->click();
        QVERIFY(stage->showsAll());

        // The monitor keeps the output's shape, 16 : 9 without one.
        QCOMPARE(AspectBox::fittedRect({800, 600}, {1080, 1920}), QRect(231, 0, 337, 600));
        QCOMPARE(AspectBox::fittedRect({800, 600}, {0, 0}), QRect(0, 75, 800, 450));

        // The strip's payload: the id's bytes and nothing else.
        std::unique_ptr<QMimeData> payload(ChannelStrip::dragPayload("abc-123"));
        QCOMPARE(payload->formats(), QStringList({"application/x-halcyra-strip"}));
        QCOMPARE(payload->data("application/x-halcyra-strip"), QByteArray("abc-123"));
        QVERIFY(setStageMode(false));
    }

    void compactControlsSendWhatTheyShow() {
        ParameterInfo base = parameterNamed(lighter, "Amount");
        QVERIFY(!base.paramId.isEmpty());
        auto sent = [&] { return engineRecord(lighter, base.paramId); };

        // The whole numbers go to a knob whose engine range holds every case (-10..10), as the
        // engine keeps each knob within its own range; a generator left out of the chains.
        const QString caves = bridge().addShaderSource(kMarbleCavesSource);
        const ParameterInfo offset = parameterNamed(caves, "Offset");
        QVERIFY(!offset.paramId.isEmpty());
        auto sentWhole = [&] { return engineRecord(caves, offset.paramId); };

        // Int 0..10 at 10: plus off, minus on and sends 9.
        ParameterInfo whole = offset;
        whole.type = 1;
        whole.minimum = 0;
        whole.maximum = 10;
        whole.intValue = 10;
        CompactParameterControl integer(whole);
        QVERIFY(!integer.plusButton()->isEnabled());
        QVERIFY(integer.minusButton()->isEnabled());
        integer.minusButton()->click();
        QCOMPARE(sentWhole().intValue, 9);
        QVERIFY(integer.plusButton()->isEnabled());

        // Truncated bounds and rounding half away from zero, before the clamp.
        struct IntCase {
            float minimum, maximum, slider;
            int expected;
        };
        for (const IntCase& c : {IntCase{0.5f, 9.7f, 20.0f, 9}, IntCase{0.5f, 9.7f, -3.0f, 0},
                                 IntCase{-5.0f, 5.0f, 2.5f, 3}, IntCase{-5.0f, 5.0f, -2.5f, -3}}) {
            ParameterInfo record = whole;
            record.minimum = c.minimum;
            record.maximum = c.maximum;
            CompactParameterControl control(record);
            emit control.valueSlider()->valueChanged(c.slider);
            QCOMPARE(sentWhole().intValue, c.expected);
            QCOMPARE(control.valueLabel()->text(), QString::number(c.expected));
        }
        bridge().removeConnectable(caves);
        QTRY_VERIFY(nameOf(caves).isEmpty());  // gone from the snapshot the later cases read

        // A float under an oscillator: the slider is locked, the label follows.
        ParameterInfo moving = base;
        moving.hasOscillator = true;
        moving.oscillatorEnabled = true;
        moving.value = 0.25f;
        CompactParameterControl oscillating(moving);
        QVERIFY(!oscillating.valueSlider()->isEnabled());
        QCOMPARE(oscillating.valueLabel()->text(), QString("0.25"));
        moving.value = 0.75f;
        oscillating.refresh(moving);
        QCOMPARE(oscillating.valueLabel()->text(), QString("0.75"));
        QCOMPARE(oscillating.oscillatorPanel()->isHidden(), false);
        oscillating.maximumSlider()->setValue(0.6f);
        emit oscillating.maximumSlider()->valueChanged(0.6f);
        QCOMPARE(sent().oscillatorMax, 0.6f);
        oscillating.oscillateButton()->click();  // stops it
        QVERIFY(oscillating.oscillatorPanel()->isHidden());
        QCOMPARE(oscillating.oscillateButton()->toolTip(), QString("Oscillate"));
        QVERIFY(!sent().oscillatorEnabled);

        // Options: a picker and never an Oscillate button.
        ParameterInfo choice = whole;
        choice.options = {"One", "Two", "Three"};
        choice.hasOscillator = true;
        choice.intValue = 1;
        CompactParameterControl picker(choice);
        QVERIFY(picker.optionPicker());
        QVERIFY(!picker.oscillateButton());
        QCOMPARE(picker.optionPicker()->currentIndex(), 1);

        // A switch sends its state.
        ParameterInfo flag = base;
        flag.type = 2;
        CompactParameterControl toggle(flag);
        emit toggle.valueToggle()->toggled(true);
        QVERIFY(sent().boolValue);
        emit toggle.valueToggle()->toggled(false);
        QVERIFY(!sent().boolValue);

        // Text keeps what the user is typing while it has the focus.
        ParameterInfo words = base;
        words.type = 5;
        words.stringValue = "engine";
        CompactParameterControl text(words);
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        QCOMPARE(text.textEdit()->text(), QString("engine"));
        QVERIFY(halcyra::uitest::activate(&text));  // a busy X server makes it active late
        text.textEdit()->setFocus();
        QTRY_VERIFY(text.textEdit()->hasFocus());
        text.textEdit()->setText("unfinish");
        words.stringValue = "older";
        text.refresh(words);
        QCOMPARE(text.textEdit()->text(), QString("unfinish"));
        QVERIFY(!text.removeButton());

        // The star toggles the favourite once and says so once.
        const bool wasFavourite = sent().favorited;
        CompactParameterControl starred(base);
        QSignalSpy changed(&starred, &CompactParameterControl::favoritesChanged);
        starred.removeButton()->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sent().favorited, !wasFavourite);
        bridge().toggleParameterFavorite(base.paramId);
    }

    void stripGridFilterAndBypassState() {
        StageChannel source{bridge().graphNodes().last(), 0, 0, false};
        QVERIFY(!source.node.isShader);
        ChannelStrip strip(stage, source, nullptr);
        strip.refreshParameters(false);
        QVERIFY(!strip.emptyLabel()->isHidden());  // no favourites yet
        strip.refreshParameters(true);
        QVERIFY(strip.emptyLabel()->isHidden());
        QVERIFY(!strip.bypassButton());

        QList<ParameterInfo> five;
        for (int i = 0; i < 5; ++i) {
            ParameterInfo record;
            record.paramId = QString("p%1").arg(i);
            record.name = record.paramId;
            five.append(record);
        }
        strip.rebuildControls(five);
        const int expected[5][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}};
        for (int i = 0; i < 5; ++i) {
            int row, column, rowSpan, columnSpan;
            strip.parameterGrid()->getItemPosition(
                strip.parameterGrid()->indexOf(strip.controls.value(five[i].paramId)), &row, &column, &rowSpan,
                &columnSpan);
            QCOMPARE(row, expected[i][0]);
            QCOMPARE(column, expected[i][1]);
        }

        // A favourite appears in favourites-only mode: the grid is rebuilt for it.
        const ParameterInfo amount = parameterNamed(white, "Amount");
        bridge().toggleParameterFavorite(amount.paramId);
        StageChannel whiteChannel;
        whiteChannel.node.id = white;
        whiteChannel.node.isShader = true;
        ChannelStrip effect(stage, whiteChannel, nullptr);
        effect.refreshParameters(false);
        QCOMPARE(effect.parameters.size(), 1);
        QVERIFY(effect.controls.contains(amount.paramId));
        QVERIFY(effect.emptyLabel()->isHidden());
        bridge().toggleParameterFavorite(amount.paramId);
        effect.refreshParameters(false);
        QVERIFY(effect.controls.isEmpty());
    }

    // A parameter name too long for its column ends in "…" and tells the whole name in its tooltip;
    // a name that fits shows whole, without one; a switch keeps its whole track beside a cut name; a
    // wider strip shows the long names whole again.
    void stripLabelsEndInAnEllipsis() {
        StageChannel channel;
        channel.node = bridge().graphNodes().first();
        ChannelStrip strip(stage, channel, nullptr);
        ParameterInfo cut;
        cut.paramId = "long";
        cut.name = "Mirror Type Crossfade Distance";
        ParameterInfo fits = cut;
        fits.paramId = "short";
        fits.name = "Mix";
        ParameterInfo flag = cut;
        flag.paramId = "flag";
        flag.name = "Vertical Blur Direction";
        flag.type = 2;
        strip.applyParameters(true, {cut, fits, flag}, false);
        strip.resize(350, strip.sizeHint().height());
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        auto caption = [&strip](const QString& id) {
            return strip.controls.value(id)->findChild<QLabel*>("ParameterName");
        };

        const QString ellipsis(QChar(0x2026));
        QTRY_VERIFY(caption("long")->text().endsWith(ellipsis));
        const QString shown = caption("long")->text().chopped(1);
        QVERIFY2(shown.size() >= 4 && cut.name.startsWith(shown), qPrintable(shown));
        QCOMPARE(caption("long")->toolTip(), cut.name);
        QCOMPARE(caption("short")->text(), fits.name);
        QVERIFY(caption("short")->toolTip().isEmpty());
        CompactParameterControl* flagControl = strip.controls.value("flag");
        DSToggle* toggle = flagControl->valueToggle();
        QVERIFY2(toggle->shownLabel().endsWith(ellipsis), qPrintable(toggle->shownLabel()));
        QVERIFY(flag.name.startsWith(toggle->shownLabel().chopped(1)));
        QVERIFY(toggle->geometry().right() < flagControl->width());
        QCOMPARE(toggle->toolTip(), flag.name);
        halcyra::uitest::saveForReview(strip.grab().toImage(), "stage-strip-long-names");

        strip.resize(1200, strip.height());
        QTRY_COMPARE(caption("long")->text(), cut.name);
        QVERIFY(caption("long")->toolTip().isEmpty());
        QTRY_COMPARE(toggle->shownLabel(), flag.name);
    }

    void framePadsDragWithinTheirLimits() {
        struct SizeCase {
            int width, height;
        };
        PositionPad position(QString{});
        CropPad crop;
        PlacePad place;
        for (PadBase* pad : std::initializer_list<PadBase*>{&position, &crop, &place}) {
            QCOMPARE(pad->heightForWidth(320), 180);
            QCOMPARE(pad->sizeHint(), QSize(240, 135));
            QCOMPARE(pad->minimumSizeHint(), QSize(64, 36));
            QCOMPARE(pad->format().samples(), 4);
            QCOMPARE(pad->repaintTimer().interval(), 33);
        }

        // Position: a press left of the pad lands on its edge; a right press does nothing.
        position.resize(200, 100);
        QSignalSpy moved(&position, &PositionPad::moved);
        QTest::mousePress(&position, Qt::RightButton, {}, QPoint(50, 50));
        QCOMPARE(moved.count(), 0);
        QTest::mousePress(&position, Qt::LeftButton, {}, QPoint(-20, 50));
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.last()[0].toFloat(), 0.0f);
        QCOMPARE(moved.last()[1].toFloat(), 0.5f);
        position.setPosition(0.9f, 0.9f);
        QCOMPARE(position.position(), QPointF(0.0, 0.5));
        QTest::mouseRelease(&position, Qt::LeftButton, {}, QPoint(-20, 50));

        // Crop on a 200 x 100 pad from (0.25 .. 0.75) both ways: press, move by (dx, dy), compare.
        crop.resize(200, 100);
        struct CropCase {
            const char* name;
            QPoint press, by;
            int handle;
            CropPad::Crop expected;
        };
        const CropCase cropCases[] = {
            {"left edge past the right one", {50, 50}, {500, 0}, CropPad::Left, {0.73f, 0.75f, 0.25f, 0.75f}},
            {"10 px outside the left edge", {40, 50}, {-500, 0}, CropPad::Left, {0.0f, 0.75f, 0.25f, 0.75f}},
            {"move far right", {100, 50}, {1000, 0}, CropPad::Move, {0.5f, 1.0f, 0.25f, 0.75f}},
            {"far outside moves", {195, 5}, {-1000, -1000}, CropPad::Move, {0.0f, 0.5f, 0.0f, 0.5f}},
            {"bottom-right corner past the top-left", {150, 75}, {-1000, -1000}, CropPad::BottomRight,
             {0.25f, 0.27f, 0.25f, 0.27f}},
            {"top edge up and out", {100, 25}, {0, -500}, CropPad::Top, {0.25f, 0.75f, 0.0f, 0.75f}},
        };
        QSignalSpy cropped(&crop, &CropPad::cropChanged);
        for (const CropCase& c : cropCases) {
            crop.setCrop(0.25f, 0.75f, 0.25f, 0.75f);
            QTest::mousePress(&crop, Qt::LeftButton, {}, c.press);
            QVERIFY2(crop.draggedHandle() == c.handle, c.name);
            crop.setCrop(0.1f, 0.2f, 0.1f, 0.2f);  // ignored during the drag
            QTest::mouseMove(&crop, c.press + c.by);
            QTest::mouseRelease(&crop, Qt::LeftButton, {}, c.press + c.by);
            const QList<QVariant> last = cropped.last();
            const float values[4] = {c.expected.minX, c.expected.maxX, c.expected.minY, c.expected.maxY};
            for (int i = 0; i < 4; ++i) QVERIFY2(qAbs(last[i].toFloat() - values[i]) < 1e-5f, c.name);
        }

        // Place on a 200 x 100 pad at (0.25, 0.25) x 0.5 of a full crop.
        place.resize(200, 100);
        struct PlaceCase {
            const char* name;
            QPoint press, by;
            float cropWidth;
            PlacePad::Placement expected;
        };
        const PlaceCase placeCases[] = {
            {"bottom-right far inwards", {150, 75}, {-1000, -1000}, 1.0f, {0.25f, 0.25f, 0.05f}},
            {"bottom-right far outwards", {150, 75}, {5000, 5000}, 1.0f, {0.25f, 0.25f, 5.0f}},
            {"top-left keeps the bottom-right corner", {50, 25}, {20, 10}, 1.0f, {0.35f, 0.35f, 0.4f}},
            {"move clamps to -2..2", {100, 50}, {-5000, 5000}, 1.0f, {-2.0f, 2.0f, 0.5f}},
            {"a zero-wide crop divides by 0.001", {50, 75}, {0, 10}, 0.0f, {0.2499f, 0.25f, 0.6f}},
        };
        QSignalSpy placed(&place, &PlacePad::placementChanged);
        for (const PlaceCase& c : placeCases) {
            place.setPlacement(0.25f, 0.25f, 0.5f, c.cropWidth, 1.0f);
            QTest::mousePress(&place, Qt::LeftButton, {}, c.press);
            QTest::mouseMove(&place, c.press + c.by);
            QTest::mouseRelease(&place, Qt::LeftButton, {}, c.press + c.by);
            const QList<QVariant> last = placed.last();
            const float values[3] = {c.expected.x, c.expected.y, c.expected.scale};
            for (int i = 0; i < 3; ++i)
                QVERIFY2(qAbs(last[i].toFloat() - values[i]) < 1e-4f,
                         qPrintable(QString("%1: %2 is %3").arg(c.name).arg(i).arg(last[i].toFloat())));
        }
        place.setPlacement(0.25f, 0.25f, 0.5f, 0.0f, 1.0f);
        QCOMPARE(place.placeRect().width(), 0.0);

        // One retain per node, however often the same node is set (the node editor holds its own).
        const int editorShares = bridge().frameShareCount(white);
        crop.setNode(white);
        crop.setNode(white);
        QCOMPARE(bridge().frameShareCount(white), editorShares + 1);
    }

    void framePadsShowTheNode() {
        const int editorShares = bridge().frameShareCount(white);
        QWidget panel;
        auto* position = new PositionPad(lighter, &panel);
        auto* crop = new CropPad(&panel);
        auto* place = new PlacePad(&panel);
        crop->setNode(white);
        place->setNode(lighter);
        crop->setCrop(0.1f, 0.6f, 0.2f, 0.9f);
        place->setPlacement(0.2f, 0.1f, 0.6f, 1.0f, 1.0f);
        position->setPosition(0.3f, 0.6f);
        int x = 0;
        for (QWidget* pad : std::initializer_list<QWidget*>{position, crop, place}) {
            pad->setGeometry(x, 0, 320, 180);
            x += 330;
        }
        panel.resize(x, 180);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::qWait(800);
        const QImage cropped = crop->grabFramebuffer();
        QVERIFY(near(cropped.pixel(100, 100), 255, 10));                      // inside the crop: white
        QVERIFY(qRed(cropped.pixel(280, 40)) < 140);                          // the veil outside it
        // Each pad's own picture side by side (a grab of the parent would show stale multisampled frames).
        QImage sheet(x, 180, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::black);
        QPainter painter(&sheet);
        for (QOpenGLWidget* pad : std::initializer_list<QOpenGLWidget*>{position, crop, place})
            painter.drawImage(pad->pos(), pad->grabFramebuffer());
        painter.end();
        halcyra::uitest::saveForReview(sheet, "frame-pads");
        delete crop;
        QCOMPARE(bridge().frameShareCount(white), editorShares);
    }

    void windowKeysOnTheStage() {
        QVERIFY(activate(window));
        QVERIFY(setStageMode(true));
        // A window too short for every strip: the last one is out of sight until the keys reach it.
        const QSize size = window->size();
        window->resize(size.width(), 560);
        QScrollBar* scroll = stage->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        scroll->setValue(0);
        const QList<ParameterInfo> visible = stage->visibleParameters();
        QVERIFY(visible.size() >= 3);
        ParamSelection::instance().select(QString());

        // Tab wraps through the strips' parameters in screen order.
        QTest::keyClick(keyTarget(window), Qt::Key_Tab);
        QCOMPARE(ParamSelection::instance().selectedId(), visible.first().paramId);
        QTest::keyClick(keyTarget(window), Qt::Key_Tab);
        QCOMPARE(ParamSelection::instance().selectedId(), visible[1].paramId);
        QTest::keyClick(keyTarget(window), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(keyTarget(window), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(ParamSelection::instance().selectedId(), visible.last().paramId);
        QTRY_VERIFY(scroll->value() > 0);  // scrolled to the last strip
        window->resize(size);

        // Up on a 0..1 float: 0.01, then 0.1 with Shift, 0.001 with Alt, and a clamp at the top.
        const ParameterInfo amount = parameterNamed(lighter, "Amount");
        QCOMPARE(amount.minimum, 0.0f);
        QCOMPARE(amount.maximum, 1.0f);
        bridge().setParameterValue(amount.paramId, 0.5f);
        QTest::qWait(700);  // past the repeat window of any earlier nudge
        stage->refresh();
        ParamSelection::instance().select(amount.paramId);
        struct Nudge {
            Qt::KeyboardModifiers modifiers;
            float expected;
        };
        for (const Nudge& nudge : {Nudge{Qt::NoModifier, 0.51f}, Nudge{Qt::ShiftModifier, 0.61f},
                                   Nudge{Qt::AltModifier, 0.611f}, Nudge{Qt::ShiftModifier, 0.711f},
                                   Nudge{Qt::ShiftModifier, 0.811f}, Nudge{Qt::ShiftModifier, 0.911f},
                                   Nudge{Qt::ShiftModifier, 1.0f}, Nudge{Qt::NoModifier, 1.0f}}) {
            QTest::keyClick(keyTarget(window), Qt::Key_Up, nudge.modifiers);
            QVERIFY(qAbs(engineRecord(lighter, amount.paramId).value - nudge.expected) < 1e-4f);
        }
        bridge().setParameterValue(amount.paramId, 0.3f);

        // C copies the monitored output at the output size.
        QGuiApplication::clipboard()->clear();
        stage->setMonitorChoice(white);
        QVERIFY(waitForFrames(stage->monitor()));
        QTest::keyClick(keyTarget(window), Qt::Key_C);
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), bridge().outputSize());
        QVERIFY(near(copied.pixel(copied.width() / 2, copied.height() / 2), 255));
        QCOMPARE(window->toast()->message(), QString("Copied the output"));

        // S saves it into the screenshot folder and says where.
        QTemporaryDir shots;
        Prefs::setString("screenshots.folder", shots.path());
        QTest::keyClick(keyTarget(window), Qt::Key_S);
        QCOMPARE(QDir(shots.path()).entryList(QDir::Files).size(), 1);
        QCOMPARE(window->toast()->message(), "Screenshot saved to " + QDir::toNativeSeparators(shots.path()));
        QVERIFY(setStageMode(false));
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<StageModeTest>(argc, argv);
}
#include "StageModeTest.moc"
