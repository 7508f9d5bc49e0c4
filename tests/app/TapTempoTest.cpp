// Tap tempo as a person taps it, while the GUI thread is busy and handles the taps late and all at
// once: presses of T made by the X server's test extension (as a keyboard or xdotool makes them),
// stamped by the server, and fast clicks on the Tap button. The tempo is that of the taps, not of
// their handling, also while the engine is inside a long step.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <dlfcn.h>
#include <thread>

#include "app/MainWindow.h"
#include "app/Toast.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

// Xlib after every Qt header: its macros (None, Status, Bool) would clash with Qt's names.
#include <X11/Xlib.h>
// Its event names too, which this file takes from Qt.
#undef KeyPress
#undef KeyRelease

namespace {

// The X server's test extension, loaded at run time: the machine has its library but no headers.
class FakeKeyboard {
public:
    FakeKeyboard() {
        library = dlopen("libXtst.so.6", RTLD_NOW);
        if (library) key = reinterpret_cast<KeyFunction>(dlsym(library, "XTestFakeKeyEvent"));
        display = XOpenDisplay(nullptr);
    }
    ~FakeKeyboard() {
        if (display) XCloseDisplay(display);
        if (library) dlclose(library);
    }
    bool isReady() const { return display && key; }

    // One press and release of T into the focused window; flushed, so the server stamps it now.
    void tapT() {
        const unsigned int code = XKeysymToKeycode(display, XStringToKeysym("t"));
        key(display, code, 1, 0);
        key(display, code, 0, 0);
        XFlush(display);
    }

private:
    using KeyFunction = int (*)(Display*, unsigned int, int, unsigned long);
    void* library = nullptr;
    Display* display = nullptr;
    KeyFunction key = nullptr;
};

}  // namespace

class TapTempoTest : public QObject {
    Q_OBJECT

private slots:
    void tapsHandledLateGiveTheTempoTheyWereMadeAt() {
        FakeKeyboard keyboard;
        HALCYRA_QNEEDS_SERVICE("display", keyboard.isReady(), "the X server offers no test extension");
        QScopedPointer<MainWindow> window(halcyra::uitest::openMainWindow(QSize(1600, 1000)));
        QVERIFY(window);
        QVERIFY(halcyra::uitest::activate(window.data()));
        EngineBridge& bridge = EngineBridge::instance();
        QSignalSpy tapped(&bridge, &EngineBridge::tapped);

        for (double bpm : {100.0, 118.9}) {
            tapped.clear();
            // Eight taps at the tempo from another thread while this one is busy for longer.
            // A loaded machine may wake the tapping thread late: the tempo to expect is that of the
            // taps as sent, fitted through their times.
            std::atomic<bool> isDone{false};
            double sentAt[8] = {};
            std::thread tapper([&] {
                const auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < 8; ++i) {
                    std::this_thread::sleep_until(start + std::chrono::microseconds(std::llround(i * 60e6 / bpm)));
                    keyboard.tapT();
                    sentAt[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                }
                isDone = true;
            });
            while (!isDone) QThread::msleep(50);  // busy: no event is handled meanwhile
            tapper.join();
            QTRY_COMPARE_WITH_TIMEOUT(tapped.count(), 8, 10000);
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            for (int i = 0; i < 8; ++i) {
                sx += i;
                sy += sentAt[i];
                sxx += i * i;
                sxy += i * sentAt[i];
            }
            const double sent = 60.0 / ((8 * sxy - sx * sy) / (8 * sxx - sx * sx));
            const double estimate = tapped.last().at(0).toDouble();
            QVERIFY2(std::fabs(sent - bpm) < 3.0, qPrintable(QString("the taps went out at %1 BPM").arg(sent)));
            QVERIFY2(std::fabs(estimate - sent) <= 1.0,
                     qPrintable(QString("%1 BPM for taps at %2").arg(estimate).arg(sent)));
            QTest::qWait(2500);  // a pause long enough to start the next list afresh
        }
    }

    // Clicks on Tap faster than the double-click interval, handled late and together: Qt delivers
    // each second press also as a double click, which must not count as a tap of its own.
    void fastClicksOnTapHandledLateGiveTheirTempo() {
        QScopedPointer<MainWindow> window(halcyra::uitest::openMainWindow(QSize(1600, 1000)));
        QVERIFY(window);
        QToolButton* audioButton = halcyra::uitest::toolButton(*window, halcyra::uitest::kAudioPanelButton);
        QVERIFY(audioButton);
        audioButton->click();
        auto* tap = window->findChild<QPushButton*>("tapButton");
        QVERIFY(tap);
        QTRY_VERIFY(tap->isVisible());
        QSignalSpy tapped(&EngineBridge::instance(), &EngineBridge::tapped);
        const double bpm = 160.0;  // 375 ms apart, inside the double-click interval
        QVERIFY(QApplication::doubleClickInterval() > 60000 / bpm);
        // The engine keeps one tap list for the process: a tap within two seconds of the last one
        // joins its list. These taps are stamped up to 2.7 s back, so the other case's taps must be
        // further back than that.
        QTest::qWait(5000);
        const auto nowMs = static_cast<qint64>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        const QPointF centre = QRectF(tap->rect()).center();
        for (int i = 0; i < 8; ++i) {
            const auto stamp = static_cast<quint32>(nowMs - 50 - std::llround((7 - i) * 60000.0 / bpm));
            // As Qt delivers a mouse's clicks: every second press is followed by a double click.
            QList<QEvent::Type> types{QEvent::MouseButtonPress};
            if (i % 2 == 1) types.append(QEvent::MouseButtonDblClick);
            types.append(QEvent::MouseButtonRelease);
            for (QEvent::Type type : types) {
                auto* click = new QMouseEvent(type, centre, tap->mapToGlobal(centre), Qt::LeftButton,
                                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                              Qt::NoModifier);
                click->setTimestamp(stamp);
                QCoreApplication::postEvent(tap, click);
            }
        }
        QThread::msleep(1000);  // busy: the clicks wait
        QTRY_COMPARE(tapped.count(), 8);
        QTest::qWait(200);  // no ninth tap follows
        QCOMPARE(tapped.count(), 8);
        QVERIFY2(std::fabs(tapped.last().at(0).toDouble() - bpm) <= 1.0, qPrintable(tapped.last().at(0).toString()));
    }

    // Presses of T while the engine is inside one long step: each returns without waiting for the
    // engine, and once the engine runs on, the taps give the tempo they were made at and the window
    // shows it.
    void tapsDuringALongEngineStepNeverWaitAndGiveTheirTempo() {
        QScopedPointer<MainWindow> window(halcyra::uitest::openMainWindow(QSize(1600, 1000)));
        QVERIFY(window);
        QVERIFY(halcyra::uitest::activate(window.data()));
        EngineBridge& bridge = EngineBridge::instance();
        bridge.setBpmValue(120.0f);  // forgets the taps of the other cases
        QSignalSpy tapped(&bridge, &EngineBridge::tapped);
        hlc_debug_stall_engine(5000);
        QTRY_VERIFY(hlc_engine_frame_elapsed_ms() > 0);  // the stall has begun
        const double bpm = 112.0;
        const auto nowMs = static_cast<qint64>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        const double waitedBefore = hlc_debug_thread_waited_ms();
        for (int i = 0; i < 8; ++i) {
            const auto stamp = static_cast<quint32>(nowMs - 50 - std::llround((7 - i) * 60000.0 / bpm));
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent key(type, Qt::Key_T, Qt::NoModifier, "t");
                key.setTimestamp(stamp);
                QApplication::sendEvent(target, &key);
            }
        }
        QCOMPARE(hlc_debug_thread_waited_ms(), waitedBefore);
        QCOMPARE(tapped.count(), 0);  // the estimates come once the engine has run the taps
        QTRY_COMPARE_WITH_TIMEOUT(tapped.count(), 8, 15000);
        const double estimate = tapped.last().at(0).toDouble();
        QVERIFY2(std::fabs(estimate - bpm) < 0.5, qPrintable(QString("%1 BPM for %2").arg(estimate).arg(bpm)));
        QTRY_COMPARE(window->toast()->message(), QString("Tap tempo: %1 BPM").arg(estimate, 0, 'f', 1));
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<TapTempoTest>(argc, argv);
}
#include "TapTempoTest.moc"
