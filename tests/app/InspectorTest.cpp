// The inspector on the real engine: its three faces, the fast path, the 100 ms refresh that updates in
// place and rebuilds only when the set of rows changes, the grouping of rows and position pads, the
// sections, and pictures of the panel for a generator, a filter, a mixer and a multi-selection.
#include <QtGui/qopenglcontext_platform.h>

#include <QLabel>
#include <QOpenGLContext>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Theme.h"
#include "app/inspector/InspectorPads.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/InspectorSections.h"
#include "app/inspector/ParameterRow.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace {

// These numbers are the type arguments of the bridge's two creating calls. The first four go to
// addShaderSource, which takes nothing else; the other five go to addShader, which also takes the
// id of an input node.
constexpr int kPlasma = 12;
constexpr int kSimpleShape = 64;   // "X Position" and "Y Position" over 0..1
constexpr int kSimpleBars = 65;    // one parameter of every plain type
constexpr int kElectricEels = 78;  // "Orb X" and "Orb Y" over -2..2
constexpr int kMirror = 5;
constexpr int kBounce = 58;
constexpr int kBlend = 80;
constexpr int kFeedback = 7;
constexpr int kMask = 182;

// One engine serves the whole run, so a node added in one test function is still in the graph for
// the next unless it is removed.
EngineBridge& bridge() {
    return EngineBridge::instance();
}

// Asks the bridge for a fresh list on each call, so QTRY_COMPARE around it polls until the engine
// has taken a change. An unknown name gives a default-constructed ParameterInfo and does not fail
// here.
ParameterInfo parameterNamed(const QString& nodeId, const QString& name) {
    for (const ParameterInfo& p : bridge().parameters(nodeId))
        if (p.name == name) return p;
    return {};
}

// Builds a parameter that no engine node owns, for tests of pure grouping. The id is derived from
// the name ("Speed" gets "Speed_id"), so distinct names in a list give distinct ids.
ParameterInfo made(const QString& name, float minimum = 0, float maximum = 1, int type = 0) {
    ParameterInfo p;
    p.paramId = name + "_id";
    p.name = name;
    p.minimum = minimum;
    p.maximum = maximum;
    p.type = type;
    return p;
}

QStringList namesOf(const QList<ParameterInfo>& list) {
    QStringList names;
    for (const ParameterInfo& p : list) names.append(p.name);
    return names;
}

// Searches all descendants, hidden ones too, and returns the first exact match or null. The text
// must agree to the last character, including the single "…" character.
QPushButton* buttonNamed(QWidget* in, const QString& text) {
    for (QPushButton* button : in->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// A shown panel of a size the main window gives it.
struct ShownPanel {
    // Has no parent, so it is a top-level window that lives exactly as long as the ShownPanel on a
    // test's stack.
    InspectorPanel panel;
    ShownPanel() {
        panel.resize(320, 900);
        panel.show();
    }
    void save(const QString& name) {
        QTest::qWait(300);  // a few preview frames
        halcyra::uitest::saveForReview(panel.grab().toImage(), name);
    }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, between one initTestCase and one
// cleanupTestCase. All of them share the engine started there. Q_OBJECT in a .cpp file is also why
// the .moc file is included at the end.
class InspectorTest : public QObject {
    Q_OBJECT
private:
    // The one source shared by the tests, created in initTestCase and used as the input of the
    // effects they add. No test function removes it, because later ones still need it.
    QString plasma;

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, "midnight");
        // Both steps can give null: there may be no global share context, and the native interface
        // is null when the context is not a GLX one. The QVERIFY then fails initTestCase, and Qt
        // Test runs none of the test functions.
        QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        auto* glx = shared ? shared->nativeInterface<QNativeInterface::QGLXContext>() : nullptr;
        QVERIFY(glx);
        QVERIFY(bridge().start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR));
        plasma = bridge().addShaderSource(kPlasma);
        QVERIFY(!plasma.isEmpty());
    }
    void cleanupTestCase() { bridge().stop(); }

    void facesFollowTheSelection() {
        ShownPanel shown;
        InspectorPanel& panel = shown.panel;
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.emptyStateLabel()->isVisible());
        QCOMPARE(panel.emptyStateLabel()->text(), QString("Select a node to see its parameters"));
        // An id that is not in the graph leaves the empty face up and the refresh timer stopped,
        // as if nothing had been selected.
        panel.showNodes({"no-such-node"});
        QVERIFY(panel.emptyStateLabel()->isVisible());
        QVERIFY(!panel.pollTimer().isActive());

        const QString bars = bridge().addShaderSource(kSimpleBars);
        const QString mirror = bridge().addShader(kMirror, plasma);
        // The mirror is passed last, so finding its label first below shows that the panel orders
        // the nodes itself and does not keep the caller's order.
        panel.showNodes({plasma, bars, mirror});
        QCOMPARE(panel.titleLabel()->text(), QString("3 nodes selected"));
        QVERIFY(panel.resetAllButton()->isHidden());
        QVERIFY(!panel.pollTimer().isActive());
        // The dot in the text marks the labels that stand for nodes; the title and other labels in
        // the content are left out of the count.
        QList<QLabel*> labels;
        for (QLabel* label : panel.contentWidget()->findChildren<QLabel*>())
            if (label->text().contains("●")) labels.append(label);
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels.first()->toolTip(), QString("Effect"));  // effects before sources
        shown.save("inspector-three-selected");

        // The label's release is delivered before the node is asked for.
        QSignalSpy requested(&panel, &InspectorPanel::nodeRequested);
        QTest::mouseClick(labels.first(), Qt::LeftButton);
        // Still zero when mouseClick returns; only the event loop that QTRY_COMPARE runs lets the
        // request through.
        QCOMPARE(requested.count(), 0);
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toString(), mirror);

        // The same node after a multi-selection builds a page; asking again keeps it.
        panel.showNodes({bars});
        QCOMPARE(panel.shownNodeId(), bars);
        // Pointer and counter are both kept because a rebuilt block could be allocated at the old
        // address; the counter would still tell the two apart.
        QWidget* rowsBlock = panel.rowsContainer();
        const int builds = panel.rowBuilds();
        panel.showNodes({bars});
        QCOMPARE(panel.rowsContainer(), rowsBlock);
        QCOMPARE(panel.rowBuilds(), builds);
        QVERIFY(panel.pollTimer().isActive());
        // Hiding stops the refresh at once and showing starts it again, with the same node still
        // selected, so a hidden panel does not poll.
        panel.hide();
        QVERIFY(!panel.pollTimer().isActive());
        panel.show();
        QVERIFY(panel.pollTimer().isActive());
        bridge().removeConnectable(bars);
        bridge().removeConnectable(mirror);
    }

    void refreshUpdatesValuesInPlaceAndRebuildsOnlyForNewRows() {
        ShownPanel shown;
        InspectorPanel& panel = shown.panel;
        const QString bars = bridge().addShaderSource(kSimpleBars);
        panel.showNodes({bars});
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.rows().size(), 5);
        const QStringList order = namesOf(panel.visibleParameters());
        QCOMPARE(order, QStringList({"Vertical", "Bar Count", "Bar Width", "Bar Spacing", "FillColor"}));
        shown.save("inspector-generator");

        const int builds = panel.rowBuilds();
        // A copy taken before anything is written, so width.value still holds the value of a fresh
        // node. The reset further down is compared with it.
        const ParameterInfo width = parameterNamed(bars, "Bar Width");
        // Written straight to the engine, without the panel knowing, so only its periodic refresh
        // can bring the number into the row. The editor shows two decimals: 321 becomes "321.00".
        bridge().setParameterValue(width.paramId, 321.0f);
        QTRY_COMPARE(panel.rows().value(width.paramId)->valueEditor()->text(), QString("321.00"));
        QCOMPARE(panel.rowBuilds(), builds);

        // Keyboard and tour hooks.
        QVERIFY(panel.typeIntoParameter(width.paramId, "4"));
        QCOMPARE(panel.rows().value(width.paramId)->valueEditor()->text(), QString("4"));
        // False covers two cases: an existing parameter whose row takes no typed number, here
        // "Vertical", and an id the page does not know.
        QVERIFY(!panel.typeIntoParameter(parameterNamed(bars, "Vertical").paramId, "4"));
        QVERIFY(!panel.typeIntoParameter("unknown", "4"));
        QVERIFY(!panel.parameterRowRect(width.paramId).isNull());
        QVERIFY(panel.parameterRowRect("unknown").isNull());

        // "Reset all parameters" brings the defaults back within a refresh.
        QSignalSpy mayChange(&panel, &InspectorPanel::graphMayChange);
        panel.resetAllButton()->click();
        // One click gives one signal, however many parameters were reset.
        QCOMPARE(mayChange.count(), 1);
        QTRY_COMPARE(panel.rows().value(width.paramId)->sliderControl()->value(), width.value);

        // An empty list while rows are shown is taken as transient: the page stays.
        bridge().removeConnectable(bars);
        // Waits until the engine has really dropped the node. The refresh is then called by hand,
        // so the check surely runs on an empty list and does not depend on the timer.
        QTRY_VERIFY(bridge().parameters(bars).isEmpty());
        panel.refresh();
        QCOMPARE(panel.rows().size(), 5);
        QCOMPARE(panel.rowBuilds(), builds);
    }

    void unhiddenParameterGetsItsRowWithinARefresh() {
        ShownPanel shown;
        InspectorPanel& panel = shown.panel;
        const QString second = bridge().addShaderSource(kPlasma);
        const QString blend = bridge().addShader(kBlend, plasma);
        QVERIFY(!blend.isEmpty());
        panel.showNodes({blend});
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // A Blend hides the strength rows of its unconnected layers as the engine first draws it (the
        // page first shows the copy published with the edit, from before that frame): the page has
        // settled once it has none of those rows.
        auto hasSettled = [&] {
            // Stays false while the engine reports no hidden parameter at all, as before its first
            // frame. No hidden parameter means not settled; one hidden but still with a row means
            // not settled; one hidden and without a row means settled.
            bool hides = false;
            for (const ParameterInfo& p : bridge().parameters(blend)) {
                if (!p.hidden) continue;
                if (panel.rows().contains(p.paramId)) return false;
                hides = true;
            }
            return hides;
        };
        QTRY_VERIFY(hasSettled());
        // Both baselines are taken only after the page has settled, because dropping the hidden
        // rows is itself a rebuild and would spoil the "+ 1" below.
        const int rowsBefore = int(panel.rows().size());
        const int builds = panel.rowBuilds();
        // Output 0 of the second source goes into input 1 of the Blend; input 0 already has plasma
        // from addShader. An empty id would mean the connection was not made.
        QVERIFY(!bridge().makeConnection(second, blend, 0, 1).isEmpty());
        // Exactly one rebuild is expected for the new set of rows. The refreshes before and after
        // it must leave the counter alone.
        QTRY_COMPARE(panel.rowBuilds(), builds + 1);
        QVERIFY(panel.rows().size() > rowsBefore);
        // findChildren never yields a null pointer, so this also fails when buttonNamed finds
        // nothing.
        QVERIFY(panel.findChildren<QPushButton*>().contains(buttonNamed(&panel, "Edit Shader Code…")));
        shown.save("inspector-mixer");
        bridge().removeConnectable(blend);
        bridge().removeConnectable(second);
    }

    void effectActionsDependOnTheKind() {
        ShownPanel shown;
        InspectorPanel& panel = shown.panel;
        const QString mirror = bridge().addShader(kMirror, plasma);
        panel.showNodes({mirror});
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QPushButton* edit = buttonNamed(&panel, "Edit Shader Code…");
        QVERIFY(edit);
        // The badge exists on an effect's page from the start and is merely hidden, so later
        // refreshes can show it without rebuilding the page.
        QVERIFY(panel.modifiedBadge() && panel.modifiedBadge()->isHidden());
        QVERIFY(!buttonNamed(&panel, "Reset Position"));
        // The badge follows a live code edit within a refresh.
        QVERIFY(bridge().setShaderFragmentSource(mirror, bridge().shaderSource(mirror)).ok);
        // 1000 ms leaves room for about ten refreshes of 100 ms.
        QTRY_VERIFY_WITH_TIMEOUT(panel.modifiedBadge()->isVisible(), 1000);
        bridge().revertShaderSource(mirror);
        QTRY_VERIFY_WITH_TIMEOUT(panel.modifiedBadge()->isHidden(), 1000);
        QSignalSpy editRequested(&panel, &InspectorPanel::editShaderRequested);
        // This pointer was looked up before the badge came and went. Using it now relies on those
        // refreshes having kept the page's widgets.
        edit->click();
        QCOMPARE(editRequested.count(), 1);
        QCOMPARE(editRequested.first().at(0).toString(), mirror);
        shown.save("inspector-filter");

        // Other video sources than generator scenes have no code to edit; a generator scene has.
        panel.showNodes({plasma});
        QVERIFY(buttonNamed(&panel, "Edit Shader Code…"));

        const QString bounce = bridge().addShader(kBounce, plasma);
        QVERIFY(!bounce.isEmpty());
        panel.showNodes({bounce});
        QSignalSpy resetBounce(&panel, &InspectorPanel::resetBounceRequested);
        buttonNamed(&panel, "Reset Position")->click();
        QCOMPARE(resetBounce.count(), 1);
        bridge().removeConnectable(mirror);
        bridge().removeConnectable(bounce);
    }

    void groupingDecidesRowsAndPads() {
        InspectorPanel panel;  // no node: no text, icon or auxiliary blocks
        // The first member is the message QVERIFY2 prints, since a failing line number alone would
        // not tell which case of the loop broke.
        struct Case {
            const char* what;
            QList<ParameterInfo> list;
            QStringList shown;
        };
        ParameterInfo hidden = made("Hidden");
        hidden.hidden = true;
        // A pair that gets a pad keeps only its X name in the list, marking the pad's place: X, Y
        // and Speed give X and Speed. A Y over -1..1 or an X up to 2 is no pair, so both stay,
        // while an Orb pair is joined even over 0..10. Names are case-sensitive: "width" goes,
        // "Width" stays. With the transform names present, X and Y go altogether, though their
        // range is 0..1.
        const QList<Case> cases = {
            {"X and Y in 0..1", {made("X"), made("Y"), made("Speed", 0, 9)}, {"X", "Speed"}},
            {"Orb pair outside 0..1", {made("Orb X", 0, 10), made("Orb Y", 0, 10)}, {"Orb X"}},
            {"Y reaching below 0 keeps its row", {made("X"), made("Y", -1, 1)}, {"X", "Y"}},
            {"X reaching past 1", {made("X", 0, 2), made("Y")}, {"X", "Y"}},
            {"always without rows",
             {made("width"), made("height"), made("start"), made("end"), made("Width")},
             {"Width"}},
            {"internal and hidden", {made("Inside", 0, 1, 4), hidden, made("Shown")}, {"Shown"}},
            {"transform names",
             {made("Min X"), made("Max X"), made("Min Y"), made("Max Y"), made("X"), made("Y"), made("Scale", 0, 5),
              made("Mode", 0, 1, 1), made("Center"), made("Scale From Center"), made("Opacity")},
             {"Scale", "Mode", "Opacity"}},
        };
        for (const Case& c : cases) QVERIFY2(namesOf(panel.groupParameters(c.list)) == c.shown, c.what);

        // Values are not part of the signature; an oscillator, a type or an option count are.
        ParameterInfo p = made("Speed");
        const QString base = parameterSignature({p});
        // The copies below are taken after this change, so each differs from p in one field only,
        // and a new signature can come from that field alone.
        p.value = 0.7f;
        QCOMPARE(parameterSignature({p}), base);
        ParameterInfo withOscillator = p;
        withOscillator.hasOscillator = true;
        ParameterInfo withOptions = p;
        withOptions.options = {"a", "b"};
        ParameterInfo asInt = p;
        asInt.type = 1;
        for (const ParameterInfo& changed : {withOscillator, withOptions, asInt})
            QVERIFY(parameterSignature({changed}) != base);
        QCOMPARE(normalisedPosition(3, 2, 2), 0.0f);  // zero width maps to 0
        // The arguments are value, minimum and maximum: (0.25 - 0) / (0.5 - 0) = 0.5.
        QCOMPARE(normalisedPosition(0.25f, 0, 0.5f), 0.5f);
    }

    void positionPadsWriteBothCoordinates() {
        struct Held {
            QList<QPair<float, float>> positions;
        };
        // Shared ownership, because a failing QVERIFY returns early and leaves the makers
        // installed. Their lambdas then still hold a live list.
        auto held = std::make_shared<Held>();
        // Replaces the position pad with a bare widget that records each position the panel sends
        // it. This has to come before showNodes, which builds the pads with the page.
        InspectorPads::setPadMakers({[held](const QString&, QWidget* parent, InspectorPads::Moved) {
                                         InspectorPads::Pad pad;
                                         pad.widget = new QWidget(parent);
                                         pad.setPosition = [held](float x, float y) { held->positions.append({x, y}); };
                                         return pad;
                                     },
                                     {},
                                     {}});
        ShownPanel shown;
        InspectorPanel& panel = shown.panel;
        const QString shape = bridge().addShaderSource(kSimpleShape);
        panel.showNodes({shape});
        QCOMPARE(panel.positionPads().size(), 1);
        const InspectorPanel::PositionBlock& block = panel.positionPads().first();
        QCOMPARE(block.x.name, QString("X Position"));
        QVERIFY(block.invertY);
        // Neither coordinate is in rows(), although the grouping keeps the X name. The pad's block
        // holds its own row for X, which is read next.
        QVERIFY(!panel.rows().contains(block.x.paramId) && !panel.rows().contains(block.y.paramId));
        QCOMPARE(block.xRow->captionLabel()->text(), QString("X: 0.50"));
        // Only the last entry counts, since refreshes may send the pad any number of positions.
        QCOMPARE(held->positions.last(), qMakePair(0.5f, 0.5f));
        // The top-left corner: X at its minimum, Y at its maximum (y grows upwards).
        panel.movePositionBlock(0, 0.0f, 0.0f);
        QTRY_COMPARE(parameterNamed(shape, "X Position").value, 0.0f);
        QTRY_COMPARE(parameterNamed(shape, "Y Position").value, 1.0f);
        // The way back turns Y over as well: a Y of 1.0 at its maximum reaches the pad as 0.0, the
        // top edge. Otherwise the handle would jump to the bottom after a refresh.
        QTRY_COMPARE(held->positions.last(), qMakePair(0.0f, 0.0f));

        // "Orb Y" is not turned over and has no row whatever its range.
        const QString eels = bridge().addShaderSource(kElectricEels);
        panel.showNodes({eels});
        QCOMPARE(panel.positionPads().size(), 1);
        QVERIFY(!panel.positionPads().first().invertY);
        // Over -2..2 a pad position of 0 gives -2 + 0 * 4 = -2. Y is not turned over here, so the
        // same corner gives both minimums.
        panel.movePositionBlock(0, 0.0f, 0.0f);
        QTRY_COMPARE(parameterNamed(eels, "Orb X").value, -2.0f);
        QTRY_COMPARE(parameterNamed(eels, "Orb Y").value, -2.0f);
        // The makers are static and outlive this panel; left in place, later tests would build
        // their pages with the bare widgets.
        InspectorPads::setPadMakers({});
        bridge().removeConnectable(shape);
        bridge().removeConnectable(eels);
    }

    void transformSectionWritesCropAndPlacement() {
        // The eight names over real parameters whose ranges hold the values written below.
        const QString eels = bridge().addShaderSource(kElectricEels);
        // The order matters: "Mode" is the last of the eight, and list[7] below relies on it.
        const QList<std::pair<const char*, const char*>> renamed = {
            {"Min X", "Orb X"}, {"Max X", "Orb Y"}, {"Min Y", "Twist Speed"}, {"Max Y", "Camera Sway"},
            {"X", "Hue Shift"}, {"Y", "Fog Decay"}, {"Scale", "Zoom"},        {"Mode", "Layer Count"}};
        QList<ParameterInfo> list;
        for (const auto& [name, real] : renamed) {
            ParameterInfo p = parameterNamed(eels, real);
            // Only the name changes. The paramId stays that of the real parameter, so what the
            // section writes under "Min X" arrives in the engine as "Orb X".
            p.name = name;
            list.append(p);
        }
        QVERIFY(hasTransformParameters(list));
        InspectorPads::CropChanged cropped;
        InspectorPads::setPadMakers({{},
                                     [&cropped](const QString&, QWidget* parent, InspectorPads::CropChanged changed) {
                                         // Keeps the callback the section hands to its crop pad,
                                         // so the test can play the part of a user dragging the
                                         // crop frame.
                                         cropped = changed;
                                         InspectorPads::Pad pad;
                                         pad.widget = new QWidget(parent);
                                         return pad;
                                     },
                                     {}});
        GraphNode node;
        node.id = eels;
        TransformSection section(node, nullptr);
        section.updateFromParameters(list);
        // Set only if the section has asked for a crop pad by now; calling an empty function would
        // throw.
        QVERIFY(cropped);
        // The order is left, right, top, bottom in parameter terms: Min X, Max X, Min Y, Max Y, as
        // the text and the four reads below show.
        cropped(0.1f, 0.9f, 0.0f, 1.0f);
        // The text is right as soon as the callback returns, while the engine's values are waited
        // for.
        QCOMPARE(section.cropText()->text(), QString("X 0.10 – 0.90      Y 0.00 – 1.00"));
        QTRY_COMPARE(parameterNamed(eels, "Orb X").value, 0.1f);
        QTRY_COMPARE(parameterNamed(eels, "Orb Y").value, 0.9f);
        QTRY_COMPARE(parameterNamed(eels, "Twist Speed").value, 0.0f);
        QTRY_COMPARE(parameterNamed(eels, "Camera Sway").value, 1.0f);
        section.resetPlaceButton()->click();
        QTRY_COMPARE(parameterNamed(eels, "Hue Shift").value, 0.0f);
        QTRY_COMPARE(parameterNamed(eels, "Zoom").value, 1.0f);

        // "Mode" (an Int here) of 1 hides the "Place" part.
        list[7].intValue = 1;
        section.updateFromParameters(list);
        // isHidden rather than isVisible: the section itself is never shown, so isVisible would be
        // false for either mode.
        QVERIFY(section.placeView()->isHidden());
        list[7].intValue = 0;
        section.updateFromParameters(list);
        QVERIFY(!section.placeView()->isHidden());
        InspectorPads::setPadMakers({});
        bridge().removeConnectable(eels);
    }

    void optionalEffectsShowTheRowsOfTheOneSwitchedOn() {
        const QString bars = bridge().addShaderSource(kSimpleBars);
        OptionalEffectsSection section(bars, nullptr);
        section.show();
        QVERIFY(!section.effects().isEmpty());
        // Looks the toggles up anew on each call, because the section adds and removes widgets as
        // effects are switched.
        auto toggles = [&section] { return section.findChildren<DSToggle*>(); };
        // The button is known by its tooltip and counts only while not hidden, so null means there
        // is nothing to disable.
        auto disableAll = [&section] {
            for (QToolButton* button : section.findChildren<QToolButton*>())
                if (button->toolTip() == "Disable all optional effects" && !button->isHidden()) return button;
            // The cast gives both returns the type QToolButton*; a bare nullptr would have another
            // type, and the lambda's return type could not be deduced.
            return static_cast<QToolButton*>(nullptr);
        };
        QVERIFY(!disableAll());
        // Emitting the signal stands in for a click and does not change the toggle's own state.
        emit toggles().first()->toggled(true);
        // The expanded effect is told by its index field, not by its place in the list; -1 means
        // none.
        QTRY_COMPARE(section.expanded(), section.effects().first().index);
        QTRY_VERIFY(section.effects().first().enabled);
        QTRY_VERIFY(!section.rows().isEmpty());
        QTRY_VERIFY(disableAll());  // widgets added to a shown section show on the next turn
        disableAll()->click();
        // The section folds up at once, before the engine confirms that the effect is off.
        QCOMPARE(section.expanded(), -1);
        QTRY_VERIFY(!section.effects().first().enabled);
        QVERIFY(section.rows().isEmpty());
        bridge().removeConnectable(bars);
    }

    void auxiliaryWalkEndsAtCyclesAndMissingNodes() {
        // The slot is the output the link leaves from. Slot 10 is the auxiliary output that a
        // strand starts at, slot 0 the main one.
        auto link = [](const char* id, const char* from, const char* to, int slot) {
            GraphConnection c;
            c.id = id;
            c.from = from;
            c.to = to;
            c.outputSlot = slot;
            return c;
        };
        QList<GraphNode> snapshot;
        // Names the only nodes that exist for the walk. "gone" is left out, so a link to it leads
        // nowhere.
        for (const char* id : {"fb", "a", "b", "c"}) {
            GraphNode n;
            n.id = id;
            n.name = QString(id).toUpper();
            snapshot.append(n);
        }
        struct Case {
            const char* what;
            QList<GraphConnection> links;
            QStringList chain;
        };
        // The walk leaves "fb" by slot 10 only, then follows main outputs. In "chain" it takes a
        // and b and ignores c, which hangs off slot 0. In "cycle" it goes fb, a, b and stops at
        // link 3, since a was already visited. The start counts as visited too, so "back to the
        // start" ends with a.
        const QList<Case> cases = {
            {"chain", {link("1", "fb", "a", 10), link("2", "a", "b", 0), link("3", "fb", "c", 0)}, {"a", "b"}},
            {"main output is not the strand", {link("1", "fb", "a", 0)}, {}},
            {"cycle", {link("1", "fb", "a", 10), link("2", "a", "b", 0), link("3", "b", "a", 0)}, {"a", "b"}},
            {"back to the start", {link("1", "fb", "a", 10), link("2", "a", "fb", 0)}, {"a"}},
            {"missing node", {link("1", "fb", "a", 10), link("2", "a", "gone", 0)}, {"a"}},
        };
        for (const Case& c : cases) {
            const AuxChain chain = walkAuxChain("fb", c.links, snapshot);
            QStringList ids;
            for (const GraphNode& n : chain.nodes) ids.append(n.id);
            QVERIFY2(ids == c.chain, c.what);
            // Each node is paired with the link that led into it. In "cycle" the links are 1 and 2
            // for a and b; link 3, which closes the loop, is not counted.
            QCOMPARE(chain.connectionIds.size(), chain.nodes.size());
        }
    }

    void feedbackStrandAddsAndRemoves() {
        const QString feedback = bridge().addShader(kFeedback, plasma);
        QVERIFY(!feedback.isEmpty());
        ShownPanel shown;
        InspectorPanel& panel = shown.panel;
        panel.showNodes({feedback});
        AuxStrandSection* strand = panel.auxiliaryStrand();
        QVERIFY(strand);
        QVERIFY(buttonNamed(&panel, "Clear Feedback Buffer"));
        // The caption tells an empty strand from a filled one: "+ Add Filter" here, "+ Add" once
        // an effect hangs there.
        QCOMPARE(strand->addControl()->text(), QString("+ Add Filter"));
        // The edit is complete when this returns: strand(), the caption and the graph are read
        // without waiting.
        strand->appendEffect(kMirror);
        QCOMPARE(strand->strand().size(), 1);
        QCOMPARE(strand->addControl()->text(), QString("+ Add"));
        const GraphNode first = strand->strand().first();
        QPointF feedbackPos;
        for (const GraphNode& n : bridge().graphNodes())
            if (n.id == feedback) feedbackPos = n.pos;
        // The first effect is placed 320 to the right of the Feedback node, at the same height.
        QCOMPARE(first.pos, feedbackPos + QPointF(320, 0));
        bool viaAux = false;
        // Checked against the engine's own connections, not the section's list: auxiliary output
        // 10 of the Feedback into input 0 of the new effect.
        for (const GraphConnection& c : bridge().connections())
            viaAux = viaAux || (c.from == feedback && c.to == first.id && c.outputSlot == 10 && c.inputSlot == 0);
        QVERIFY(viaAux);
        strand->appendEffect(kMirror);
        QCOMPARE(strand->strand().size(), 2);
        shown.save("inspector-feedback-strand");
        // Every row keeps at least its minimum height: a page of many rows scrolls, it never squeezes.
        for (const ParameterRow* row : panel.findChildren<ParameterRow*>())
            QVERIFY2(row->height() >= row->minimumSizeHint().height(), qPrintable(row->objectName()));
        // Within 18 px of the chip's right edge: the link into that chip's node goes.
        QToolButton* chip = strand->chips().value(1);
        // 5 px from the right edge lies inside the 18 px zone, so this click removes; the click at
        // x = 2 below lies outside it and asks for the node instead.
        strand->chipClicked(1, chip->width() - 5);
        QCOMPARE(strand->strand().size(), 1);
        QSignalSpy requested(&panel, &InspectorPanel::nodeRequested);
        strand->chipClicked(0, 2);
        // Unlike the labels of a multi-selection, a chip sends its request before the call
        // returns.
        QCOMPARE(requested.count(), 1);
        bridge().removeConnectable(feedback);
    }

    void maskPresetsSetBothModes() {
        const QString mask = bridge().addShader(kMask, plasma);
        QVERIFY(!mask.isEmpty());
        ShownPanel shown;
        InspectorPanel& panel = shown.panel;
        panel.showNodes({mask});
        QVERIFY(panel.presetButtons());
        // The search is limited to the preset block, so a button with the same text elsewhere on
        // the page cannot be hit.
        buttonNamed(panel.presetButtons(), "Match Blend")->click();
        QTRY_COMPARE(parameterNamed(mask, "Source Mode").intValue, 2);
        QTRY_COMPARE(parameterNamed(mask, "Output Mode").intValue, 1);
        // The checked state follows the engine's values at a refresh: modes 2 and 1 match this
        // preset, and after "Luma" has set both to 0 they no longer do.
        QTRY_VERIFY(buttonNamed(panel.presetButtons(), "Match Blend")->isChecked());
        buttonNamed(panel.presetButtons(), "Luma")->click();
        QTRY_COMPARE(parameterNamed(mask, "Source Mode").intValue, 0);
        QTRY_COMPARE(parameterNamed(mask, "Output Mode").intValue, 0);
        QTRY_VERIFY(!buttonNamed(panel.presetButtons(), "Match Blend")->isChecked());
        bridge().removeConnectable(mask);
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<InspectorTest>(argc, argv);
}
#include "InspectorTest.moc"
