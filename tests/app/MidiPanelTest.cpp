// The MIDI panel on the real engine and a real MIDI port: learning from a control change, the
// binding text, removal, and the one stop a listening panel sends when it closes.
#include <QtGui/qopenglcontext_platform.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <QApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "app/Theme.h"
#include "app/inspector/MidiPanel.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace {
// RtMidi's JACK port crashes without a server, so ask the server first.
bool jackServerRuns() {
    // JackNoStartServer makes the open fail instead of launching a server, so a null client means
    // none is running. The probe client is closed at once and leaves nothing on the server.
    jack_client_t* client = jack_client_open("halcyra-panel-probe", JackNoStartServer, nullptr);
    if (client) jack_client_close(client);
    return client != nullptr;
}

// Finds the label by its object name and gives null if no child has it. The tests dereference the
// result directly, so the panel must create this child in its constructor.
QLabel* statusOf(MidiPanel& panel) {
    return panel.findChild<QLabel*>("midiStatus");
}
QToolButton* actionOf(MidiPanel& panel) {
    return panel.findChild<QToolButton*>("midiAction");
}
}  // namespace

// The tests share one running engine and one effect, both set up in initTestCase. Those that need
// real MIDI send it through the controller; the others pass descriptors or learned news in by
// hand. Bindings live in the engine and outlast a panel, so a test that learns one also removes
// it.
class MidiPanelTest : public QObject {
    Q_OBJECT

    EngineBridge& bridge = EngineBridge::instance();
    // Stays null when no JACK server runs.
    std::unique_ptr<RtMidiOut> controller;
    QString saturation, hue;

    // 0xB0 is the status byte of a control change on channel 1. In decimal it is 176, the number
    // that appears in the learned descriptor. Control and value are MIDI data bytes and must lie
    // between 0 and 127.
    void controlChange(int control, int value) {
        const unsigned char bytes[3] = {0xB0, static_cast<unsigned char>(control), static_cast<unsigned char>(value)};
        controller->sendMessage(bytes, 3);
    }
    // Asks the engine afresh on each call, so it can be polled. The -1 for an unknown id lies
    // outside Saturation's range of 0 to 2 and cannot pass for a real value.
    float valueOf(const QString& paramId) {
        for (const ParameterInfo& p : bridge.parameters(effect))
            if (p.paramId == paramId) return p.value;
        return -1.0f;
    }
    void requireController() {
        HALCYRA_QNEEDS_SERVICE("jack", controller, "no JACK server (scripts/test.sh starts one)");
    }
    QString effect;

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, "midnight");
        // The controller's port must exist before the engine's first frame step opens the ports.
        if (jackServerRuns()) {
            // The client name here and the port name below come back in the learned descriptor as
            // "halcyra-panel/controls", so changing either breaks that comparison.
            controller = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "halcyra-panel");
            controller->openVirtualPort("controls");
        }
        QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        QVERIFY(shared);
        // Gives null when the context is not a GLX one, for example on an EGL platform, so the
        // whole test needs X11 with GLX.
        auto* glx = shared->nativeInterface<QNativeInterface::QGLXContext>();
        QVERIFY(glx);
        QVERIFY(bridge.start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR));
        effect = bridge.addShader(1, QString());  // HSB: "Saturation" 0 to 2, "Hue"
        for (const ParameterInfo& p : bridge.parameters(effect)) {
            if (p.name == "Saturation") saturation = p.paramId;
            if (p.name == "Hue") hue = p.paramId;
        }
        QVERIFY(!saturation.isEmpty() && !hue.isEmpty());
        // Exactly one input is expected, so a second MIDI port on the same server would fail here.
        // Waiting also keeps a test from sending before the engine has the port open.
        if (controller) QTRY_COMPARE_WITH_TIMEOUT(bridge.midiInputs().size(), qsizetype(1), 5000);
    }
    // Runs inside qExec, while the application and the shared context the engine was started with
    // still exist.
    void cleanupTestCase() { bridge.stop(); }

    void bindingTextShowsControlAndChannel_data() {
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<QString>("label");
        QTest::newRow("control 7, channel 1") << "0:Pad:176:1:7:$"
                                              << "<b>CC 7 · Ch 1</b>";
        QTest::newRow("fewer than five parts") << "0:Pad:176"
                                               << "<b>0:Pad:176</b>";
        QTest::newRow("angle brackets stay text") << "<i>"
                                                  << "<b>&lt;i&gt;</b>";
        // Four colons split into five empty parts. That is enough for the control and channel
        // form, which then has blanks, while the three parts of "0:Pad:176" are shown whole.
        QTest::newRow("empty parts count") << "::::"
                                           << "<b>CC  · Ch </b>";
    }
    void bindingTextShowsControlAndChannel() {
        QFETCH(QString, descriptor);
        QFETCH(QString, label);
        MidiPanel panel(bridge, "Nothing-0000", true, descriptor);
        QCOMPARE(statusOf(panel)->text(), label);
        QCOMPARE(actionOf(panel)->toolTip(), QString("Remove MIDI binding"));
    }

    void statesAsAPerformerSeesThem() {
        QWidget sheet;
        sheet.setStyleSheet(QString("background: %1;").arg(Theme::surface.name()));
        auto* layout = new QVBoxLayout(&sheet);
        auto* idle = new MidiPanel(bridge, "Idle-0000", false, QString(), &sheet);
        auto* bound = new MidiPanel(bridge, "Bound-0000", true, "0:Pad:176:1:7:$", &sheet);
        auto* listening = new MidiPanel(bridge, "Listening-0000", false, QString(), &sheet);
        for (MidiPanel* panel : {idle, listening, bound}) layout->addWidget(panel);
        sheet.resize(280, 150);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        listening->startListeningOnOpen();
        QTest::qWait(20);  // the label's new width reaches the layout
        QCOMPARE(statusOf(*idle)->text(), QString("MIDI"));
        QCOMPARE(actionOf(*idle)->text(), QString("Learn"));
        QCOMPARE(actionOf(*idle)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(statusOf(*listening)->text().contains("Listening for MIDI..."));
        QCOMPARE(actionOf(*listening)->toolTip(), QString("Stop listening"));
        QCOMPARE(actionOf(*listening)->toolButtonStyle(), Qt::ToolButtonIconOnly);
        const QImage picture = sheet.grab().toImage();
        halcyra::uitest::saveForReview(picture, "midi-panel-states");
        // The purple wash is painted behind every panel.
        const QColor wash = picture.pixelColor(idle->geometry().left() + 3, idle->geometry().center().y());
        // The sheet's background is the plain surface colour, so a different pixel just inside the
        // idle panel's left edge must come from the panel's own painting.
        QVERIFY(wash != Theme::surface);
        listening->hide();  // ends the learning it started
        QVERIFY(!listening->isLearning());
    }

    void aLearnedControlIsShownMovesTheParameterAndCanBeRemoved() {
        requireController();
        MidiPanel panel(bridge, saturation);
        panel.show();
        QVERIFY(!panel.isBound());
        actionOf(panel)->click();
        QVERIFY(panel.isLearning());
        controlChange(7, 0);
        QTRY_VERIFY_WITH_TIMEOUT(panel.isBound(), 3000);
        QVERIFY(!panel.isLearning());
        QCOMPARE(statusOf(panel)->text(), QString("<b>CC 7 · Ch 1</b>"));
        QCOMPARE(panel.bindingDescriptor(), QString("0:halcyra-panel/controls:176:1:7:$"));
        halcyra::uitest::saveForReview(panel.grab().toImage(), "midi-panel-learned");

        // The ends of the MIDI range reach the ends of the parameter's range: 127 gives 2.0 and 0
        // gives 0.0.
        controlChange(7, 127);
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(saturation), 2.0f, 3000);
        controlChange(7, 0);
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(saturation), 0.0f, 3000);

        // A panel made later finds the binding in the engine's list.
        MidiPanel later(bridge, saturation);
        QVERIFY(later.isBound());

        actionOf(panel)->click();  // remove
        QVERIFY(!panel.isBound());
        QCOMPARE(statusOf(panel)->text(), QString("MIDI"));
        QVERIFY(bridge.midiAssignments().isEmpty());
        // The value was left at 0, so a surviving binding would move it to 2.0. Nothing happening
        // cannot be polled for, hence the fixed wait.
        controlChange(7, 127);
        QTest::qWait(200);
        QCOMPARE(valueOf(saturation), 0.0f);
    }

    void closingAListeningPanelSendsExactlyOneStop() {
        requireController();
        // Counts the engine's own announcements, because the closed panel's state cannot show
        // whether the engine is still learning.
        QSignalSpy learned(&bridge, &EngineBridge::midiLearned);
        auto* first = new MidiPanel(bridge, saturation);
        first->show();
        first->startListeningOnOpen();
        QVERIFY(first->isLearning());
        first->close();
        QVERIFY(!first->isLearning());
        // Control 10 differs from the 9 sent later, so a late message from this step would show up
        // as the wrong binding text.
        controlChange(10, 5);  // nobody listens now
        QTest::qWait(300);
        QCOMPARE(learned.count(), 0);

        // Another panel listens; deleting the closed one must not end that.
        MidiPanel second(bridge, hue);
        second.show();
        second.startListeningOnOpen();
        // Deleted while the second panel listens: another stop sent from the destructor would
        // leave that panel unbound and the wait below would time out.
        delete first;
        controlChange(9, 5);
        QTRY_VERIFY_WITH_TIMEOUT(second.isBound(), 3000);
        QCOMPARE(statusOf(second)->text(), QString("<b>CC 9 · Ch 1</b>"));
        bridge.removeMidiBinding(hue);
    }

    void learnedNewsForAnotherParameterLeavesAPanelListening() {
        MidiPanel panel(bridge, "Waiting-0000");
        panel.show();
        panel.startListeningOnOpen();
        // Calls the bridge's static entry directly, so no controller is needed. The wait runs the
        // event loop, giving the news time to arrive before the check.
        EngineBridge::onMidiLearned("Other-0000", "0:Pad:176:1:7:$");
        QTest::qWait(50);
        QVERIFY(panel.isLearning());
        // Channel 2 and control 3 differ, so a label that swapped the two parts would be caught.
        EngineBridge::onMidiLearned("Waiting-0000", "0:Pad:176:2:3:$");
        QTRY_VERIFY(panel.isBound());
        QCOMPARE(statusOf(panel)->text(), QString("<b>CC 3 · Ch 2</b>"));
        // A refresh that says the binding went away brings the idle state back.
        panel.updateFromRecord(false, QString());
        QCOMPARE(statusOf(panel)->text(), QString("MIDI"));
        // A record with a binding ends listening.
        panel.startListeningOnOpen();
        panel.updateFromRecord(true, "0:Pad:176:1:1:$");
        QVERIFY(!panel.isLearning());
        QCOMPARE(statusOf(panel)->text(), QString("<b>CC 1 · Ch 1</b>"));
    }
};

int main(int argc, char** argv) {
    halcyra::uitest::useSharedCoreProfile();
    QTemporaryDir appData;
    // Set before the test object exists, since its bridge member fetches the engine bridge on
    // construction. The directory is declared first and so is removed last.
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    QApplication app(argc, argv);
    MidiPanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MidiPanelTest.moc"
