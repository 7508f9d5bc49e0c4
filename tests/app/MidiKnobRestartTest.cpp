// A learned MIDI knob in the program's own main window lives through a restart of the JACK server: the
// knob is learned from the inspector's MIDI panel, the server stops and starts again, the controller's
// port comes back after the program is on the new server, and the knob moves the parameter's slider
// again. The test runs a JACK server of its own, never the shared one of the suite.
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/DSSlider.h"
#include "app/MainWindow.h"
#include "app/editor/NodeEditorView.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/MidiPanel.h"
#include "app/inspector/ParameterRow.h"
#include "tests/app/JackMidiSupport.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

using namespace halcyra::uitest;

namespace {

constexpr int kHsb = 1;  // "Saturation" runs 0 to 2

bool hasOnlyInput(const QString& name) {
    const QList<MidiInputInfo> inputs = bridge().midiInputs();
    return inputs.size() == 1 && inputs[0].open && inputs[0].name == name;
}

}  // namespace

class MidiKnobRestartTest : public QObject {
    Q_OBJECT
    JackServer* jack = nullptr;
    MainWindow* window = nullptr;

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        jack = new JackServer("halcyra-knob");  // before the engine looks for a MIDI system
        HALCYRA_QNEEDS_SERVICE("jack", jack->start(), "jackd could not be started");
    }

    void cleanupTestCase() {
        delete window;
        delete jack;
    }

    void aLearnedKnobMovesItsSliderAfterAServerRestart() {
        // The controller is plugged in when the program starts.
        auto controller = std::make_unique<Controller>("halcyra-knob");
        QVERIFY((window = openMainWindow(QSize(1400, 900))));
        QTRY_VERIFY_WITH_TIMEOUT(hasOnlyInput("halcyra-knob/controls"), 10000);

        // An HSB effect from the browser, selected on the canvas: its Saturation row in the inspector.
        QVERIFY(doubleClickTile(window, QString("shader:%1").arg(kHsb)));
        QTRY_COMPARE(bridge().graphNodes().size(), qsizetype(1));
        const QString effect = bridge().graphNodes().first().id;
        window->findChild<BrowserPanel*>()->setTab(2);  // no live tiles: the software renderer keeps up
        NodeEditorView* editor = window->nodeEditorView();
        QTRY_VERIFY(editor->cards().contains(effect));
        editor->scene()->clearSelection();
        editor->cards().value(effect)->setSelected(true);
        const QString saturation = parameterNamed(effect, "Saturation").paramId;
        QVERIFY(!saturation.isEmpty());
        InspectorPanel* inspector = window->inspectorPanel();
        QTRY_VERIFY(inspector->isVisible() && inspector->rows().contains(saturation));
        ParameterRow* row = inspector->rows().value(saturation);
        DSSlider* slider = row->sliderControl();
        QVERIFY(slider);

        // MIDI, then the knob: learned and shown.
        row->midiAttachButton()->click();
        auto* panel = dynamic_cast<MidiPanel*>(row->midiPanelWidget());
        QVERIFY(panel && panel->isLearning());
        controller->turn(7, 64);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isBound(), 5000);
        QCOMPARE(panel->bindingDescriptor(), QString("0:halcyra-knob/controls:176:1:7:$"));
        // Sent until the slider shows it: a JACK server on a busy machine drops the messages of a cycle
        // that a client did not finish in time, and one sent while a connection is made may be lost.
        auto turnUntilShown = [&](int value) {
            const float expected = 2.0f * value / 127.0f;
            return QTest::qWaitFor(
                [&] {
                    controller->turn(7, value);
                    return QTest::qWaitFor([&] { return slider->value() == expected; }, 300);
                },
                15000);
        };
        QVERIFY2(turnUntilShown(127), qPrintable(QString("the slider shows %1, not 2").arg(slider->value())));

        // The server stops under the running program: the input shows closed, the window stays.
        jack->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!bridge().midiInputs().isEmpty() && !bridge().midiInputs()[0].open, 20000);
        controller.reset();  // its client died with the server
        QVERIFY(bridge().isRunning());

        // A server again: the program is back on it before the controller is (no inputs yet; the
        // controller's client lives in the program's process and, like the program's, is made on the
        // new server only once the program has closed its clients of the lost one) ...
        QVERIFY(jack->start());
        QTRY_VERIFY_WITH_TIMEOUT(bridge().midiInputs().isEmpty(), 30000);
        // ... then the controller's port comes back and is opened by its name.
        controller = std::make_unique<Controller>("halcyra-knob");
        QTRY_VERIFY_WITH_TIMEOUT(hasOnlyInput("halcyra-knob/controls"), 30000);

        // The knob moves the slider in the window again.
        for (int value : {0, 127}) {
            QVERIFY2(turnUntilShown(value),
                     qPrintable(QString("the slider shows %1, not %2").arg(slider->value()).arg(2.0f * value / 127.0f)));
        }
        QCOMPARE(inspector->rows().value(saturation), row);  // the same row, moved by the engine's value
        halcyra::uitest::saveForReview(inspector->grab().toImage(), "midi-knob-after-restart");
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<MidiKnobRestartTest>(argc, argv, "midnight");
}

#include "MidiKnobRestartTest.moc"
