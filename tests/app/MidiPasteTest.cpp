// A MIDI knob and a copy of the effect it drives, in the program's own main window: the knob is
// learned from the inspector's MIDI panel, the effect is copied and pasted with Ctrl+C and Ctrl+V,
// and the knob keeps moving the original, and only the original, before the quit and in the real
// program launched again on the same app-data folder. The copy shows no binding. The test runs a
// JACK server of its own.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <memory>

#include "app/DSSlider.h"
#include "app/MainWindow.h"
#include "app/editor/NodeEditorView.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/MidiPanel.h"
#include "app/inspector/ParameterRow.h"
#include "tests/app/JackMidiSupport.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/ProgramSupport.h"
#include "tests/app/UiTestSupport.h"

using namespace halcyra::uitest;

namespace {

constexpr int kHsb = 1;        // "Saturation" runs 0 to 2
constexpr int kControl = 74;   // the knob
const char* const kClient = "halcyra-paste";

QString appData() {
    return qApp->property("appDataDir").toString();
}

QJsonObject savedConfig() {
    QFile file(QDir(appData()).filePath("config.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The saved value and MIDI descriptor of a Parameter, as "value descriptor".
QString saved(const QJsonObject& config, const QString& paramId) {
    const QJsonObject stored = halcyra::program::storedParameter(config, paramId);
    if (stored.isEmpty()) return "missing";
    return QString("%1 %2").arg(stored.value("value").toDouble(), 0, 'f', 3).arg(stored.value("midiDescriptor").toString());
}

// Connections of the controller's port: one per program (or engine) that listens to it.
int listeners() {
    jack_client_t* client = jack_client_open("halcyra-paste-probe", JackNoStartServer, nullptr);
    if (!client) return -1;
    int count = 0;
    if (jack_port_t* port = jack_port_by_name(client, (std::string(kClient) + ":controls").c_str())) {
        if (const char** connected = jack_port_get_all_connections(client, port)) {
            while (connected[count]) ++count;
            jack_free(connected);
        }
    }
    jack_client_close(client);
    return count;
}

QString valueText(float value) {
    return QString::number(value, 'f', 3);
}

}  // namespace

class MidiPasteTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JackServer> jack;
    std::unique_ptr<Controller> controller;

    // The Saturation row of a node, shown by a click on its card.
    ParameterRow* saturationRow(MainWindow* window, const QString& node) {
        if (!clickCard(window, node)) return nullptr;
        const QString id = parameterNamed(node, "Saturation").paramId;
        InspectorPanel* inspector = window->inspectorPanel();
        if (!QTest::qWaitFor([&] { return inspector->rows().contains(id); }, 5000)) return nullptr;
        return inspector->rows().value(id);
    }

private slots:
    void initTestCase() {
        useTemporarySettings();
        jack = std::make_unique<JackServer>(kClient);  // before the engine looks for a MIDI system
        HALCYRA_QNEEDS_SERVICE("jack", jack->start(), "jackd could not be started");
        controller = std::make_unique<Controller>(kClient);
    }

    void cleanupTestCase() {
        controller.reset();
        jack.reset();
    }

    void aPastedCopyLeavesTheKnobWithTheOriginalThroughARelaunch() {
        const QString descriptor = QString("0:%1/controls:176:1:%2:$").arg(kClient).arg(kControl);
        QString original, copy, originalSaturation, copySaturation;
        {
            std::unique_ptr<MainWindow> window(openMainWindow(QSize(1400, 900)));
            QVERIFY(window);
            QTRY_VERIFY_WITH_TIMEOUT(listeners() == 1, 30000);

            // An HSB effect from the browser; its Saturation learns the knob.
            QVERIFY(doubleClickTile(window.get(), QString("shader:%1").arg(kHsb)));
            QTRY_COMPARE(bridge().graphNodes().size(), qsizetype(1));
            original = bridge().graphNodes().first().id;
            window->findChild<BrowserPanel*>()->setTab(2);  // no live tiles: the software renderer keeps up
            ParameterRow* row = saturationRow(window.get(), original);
            QVERIFY(row);
            originalSaturation = row->parameter().paramId;
            row->midiAttachButton()->click();
            auto* panel = dynamic_cast<MidiPanel*>(row->midiPanelWidget());
            QVERIFY(panel && panel->isLearning());
            controller->turn(kControl, 64);
            QTRY_VERIFY_WITH_TIMEOUT(panel->isBound(), 5000);
            QCOMPARE(panel->bindingDescriptor(), descriptor);
            controller->turn(kControl, 127);
            QTRY_COMPARE_WITH_TIMEOUT(row->sliderControl()->value(), 2.0f, 5000);
            saveForReview(row->grab().toImage(), "midi-paste-original-row");

            // Ctrl+C, Ctrl+V on the canvas: the copy has the original's values and shows no binding.
            NodeEditorView* editor = window->nodeEditorView();
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            QTRY_COMPARE(editor->cards().size(), 2);
            copy = editor->selectedIds().value(0);
            QVERIFY(!copy.isEmpty() && copy != original);
            ParameterRow* copyRow = saturationRow(window.get(), copy);
            QVERIFY(copyRow);
            copySaturation = copyRow->parameter().paramId;
            QCOMPARE(copyRow->sliderControl()->value(), 2.0f);
            auto* copyPanel = dynamic_cast<MidiPanel*>(copyRow->midiPanelWidget());
            QVERIFY(copyPanel);
            QVERIFY2(!copyPanel->isBound(), qPrintable("the copy shows " + copyPanel->bindingDescriptor()));
            QVERIFY(!parameterNamed(copy, "Saturation").hasMidi);
            saveForReview(copyRow->grab().toImage(), "midi-paste-copy-row");

            // The knob moves the original; the copy keeps its value (messages are handled in order).
            controller->turn(kControl, 0);
            QTRY_COMPARE_WITH_TIMEOUT(parameterNamed(original, "Saturation").value, 0.0f, 5000);
            QCOMPARE(parameterNamed(copy, "Saturation").value, 2.0f);
            QVERIFY(parameterNamed(original, "Saturation").hasMidi);
        }  // quits: the engine saves and stops

        // The save holds the binding once, with the original.
        const QJsonObject config = savedConfig();
        QCOMPARE(saved(config, originalSaturation), "0.000 " + descriptor);
        QCOMPARE(saved(config, copySaturation), QString("2.000 "));
        QCOMPARE(config.value("midi").toObject(), (QJsonObject{{originalSaturation, descriptor}}));

        // The real program on the same folder: the knob, turned until its periodic save shows the
        // original moved, moves only the original.
        const int before = listeners();  // this process keeps its ports until it ends
        halcyra::program::Program program(appData());
        QVERIFY(program.waitFor("[graph] 2 nodes"));
        QTRY_VERIFY_WITH_TIMEOUT(listeners() > before, 30000);
        const QString moved = valueText(2.0f * 32 / 127) + " " + descriptor;
        const bool shown = QTest::qWaitFor(
            [&] {
                controller->turn(kControl, 32);
                return QTest::qWaitFor([&] { return saved(savedConfig(), originalSaturation) == moved; }, 1000);
            },
            150000 * halcyra::program::kTimeScale);
        QVERIFY2(shown, qPrintable("the original's save: " + saved(savedConfig(), originalSaturation)));
        QCOMPARE(saved(savedConfig(), copySaturation), QString("2.000 "));
        QCOMPARE(program.terminate(), 0);
        QCOMPARE(saved(savedConfig(), originalSaturation), moved);
        QCOMPARE(saved(savedConfig(), copySaturation), QString("2.000 "));
        QCOMPARE(savedConfig().value("midi").toObject(), (QJsonObject{{originalSaturation, descriptor}}));
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<MidiPasteTest>(argc, argv, "midnight");
}

#include "MidiPasteTest.moc"
