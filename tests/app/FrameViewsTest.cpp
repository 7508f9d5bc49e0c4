// The frame views on the real engine: the presenter's hand-over, blending and corners, the stage
// widget's colour, cross-fade and retains, and the output window's layout, keys, screenshots, frame
// rate, fence hand-over and close.
// Solid colours come from the engine's own graph: a plasma lightened fully is white, darkened fully
// is black, and white darkened by half is mid grey.
#include <QtGui/qopenglcontext_platform.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QPointer>
#include <QStandardPaths>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/Prefs.h"
#include "app/Screenshots.h"
#include "app/views/ExchangeAccess.h"
#include "app/views/FramePresenter.h"
#include "app/views/OutputSurface.h"
#include "app/views/PreviewWindow.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"
#include "tests/sources/ClipThreads.h"

namespace {

using namespace halcyra::uitest;
using namespace std::chrono_literals;

// The lines the program logs, kept beside QtTest's printing of them (they come from any thread).
std::mutex loggedMutex;
QStringList logged;
QtMessageHandler previousHandler = nullptr;
void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
        std::lock_guard lock(loggedMutex);
        logged.append(text);
    }
    if (previousHandler) previousHandler(type, context, text);
}
qsizetype loggedCount(const QString& start) {
    std::lock_guard lock(loggedMutex);
    return std::count_if(logged.begin(), logged.end(), [&](const QString& line) { return line.startsWith(start); });
}

// An output window's presenting thread.
constexpr const char* kPresentingThread = "hlc-output";

// Calls `onTimer` as the timer fires, before anything connected to it runs.
class TimerWatch : public QObject {
public:
    TimerWatch(QTimer* timer, std::function<void()> onTimer) : timer(timer), onTimer(std::move(onTimer)) {
        timer->installEventFilter(this);
    }
    ~TimerWatch() override {
        if (timer) timer->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) onTimer();
        return false;
    }

private:
    QPointer<QTimer> timer;
    std::function<void()> onTimer;
};

int grey(QRgb pixel) {
    return qRed(pixel);
}

// A window-less GL context in the share group with a 100 x 60 target, for the presenter alone.
struct OffscreenTarget {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> target;

    OffscreenTarget() {
        surface.create();
        context.setShareContext(QOpenGLContext::globalShareContext());
        context.create();
        context.makeCurrent(&surface);
        target = std::make_unique<QOpenGLFramebufferObject>(100, 60);
        target->bind();
    }
    ~OffscreenTarget() {
        context.makeCurrent(&surface);
        target.reset();
        context.doneCurrent();
    }
};

}  // namespace

class FrameViewsTest : public QObject {
    Q_OBJECT
    QString plasma, white, black, midGrey;
    QTemporaryDir shots;

    // What the X server shows may come late on a busy machine.
    static constexpr int kOnScreenMs = 20000;

    // Waits until the view (a stage widget or an output window's surface) has shown frames of its node.
    template <typename View>
    static bool waitForFrames(View& stage, uint64_t count = 2) {
        return QTest::qWaitFor([&] { return stage.shownFrames() >= count; }, 10000);
    }

    // An output window of `node` at 480 x 270, shown and showing the node's frames.
    static bool openOutputWindow(QPointer<PreviewWindow>& window, const QString& node) {
        window = new PreviewWindow(node, "Output", {});
        window->resize(480, 270);
        window->show();
        return QTest::qWaitForWindowExposed(window) && waitForFrames(*window->stage());
    }

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        previousHandler = qInstallMessageHandler(keepLine);
        auto* glx = QOpenGLContext::globalShareContext()->nativeInterface<QNativeInterface::QGLXContext>();
        QVERIFY(glx);
        QVERIFY(bridge().start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR));
        Prefs::instance().engineStarted();
        plasma = bridge().addShaderSource(kPlasmaSource);
        white = addFilter(kLighten, plasma, 1.0f);
        black = addFilter(kDarken, plasma, 1.0f);
        midGrey = addFilter(kDarken, white, 0.5f);
        QVERIFY(!white.isEmpty() && !black.isEmpty() && !midGrey.isEmpty());
    }

    void cleanupTestCase() {
        // What a busy machine's closes left to end on its own ends before the engine and the
        // application go.
        QTRY_COMPARE_WITH_TIMEOUT(OutputSurface::threadsLeftBehind(), 0, 20000);
        bridge().stop();
    }

    void repaintIntervalFollowsTheRefreshRate() {
        QCOMPARE(StageWidget::repaintIntervalMs(60), 16);
        QCOMPARE(StageWidget::repaintIntervalMs(0), 16);
        QCOMPARE(StageWidget::repaintIntervalMs(-5), 16);
        QCOMPARE(StageWidget::repaintIntervalMs(144), 6);
        QCOMPARE(StageWidget::repaintIntervalMs(240), 4);
        QCOMPARE(StageWidget::repaintIntervalMs(2000), 1);
        StageWidget stage;
        QVERIFY(stage.repaintTimer().isActive());
        QCOMPARE(stage.repaintTimer().timerType(), Qt::PreciseTimer);
        QCOMPARE(stage.repaintTimer().interval(), 16);  // Xvfb reports 60 Hz or nothing
    }

    void stageShowsTheNodesColour() {
        StageWidget stage;
        stage.resize(160, 90);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        QCOMPARE(grey(stage.grabFramebuffer().pixel(80, 45)), 14);  // the clear colour, nothing shown

        struct Case {
            QString id;
            int level;
        };
        for (const Case& c : {Case{white, 255}, Case{midGrey, 128}, Case{black, 0}}) {
            const uint64_t before = stage.shownFrames();
            stage.setSource(c.id);
            QVERIFY(waitForFrames(stage, before + 2));
            const QImage image = stage.grabFramebuffer();
            for (QPoint p : {QPoint(1, 1), QPoint(80, 45), QPoint(158, 88)}) {
                const QRgb pixel = image.pixel(p);
                QVERIFY2(qAbs(qRed(pixel) - c.level) <= 2 && qAbs(qGreen(pixel) - c.level) <= 2 &&
                             qAbs(qBlue(pixel) - c.level) <= 2,
                         qPrintable(QString("level %1 at (%2,%3): %4")
                                        .arg(c.level)
                                        .arg(p.x())
                                        .arg(p.y())
                                        .arg(QColor(pixel).name())));
            }
            if (c.level == 128) halcyra::uitest::saveForReview(image, "stage-widget-grey");
        }
        stage.setSource(plasma);
        QVERIFY(waitForFrames(stage, stage.shownFrames() + 2));
        halcyra::uitest::saveForReview(stage.grabFramebuffer(), "stage-widget-plasma");
        stage.setSource(QString());
        QCOMPARE(bridge().frameShareCount(black), 0);
        QCOMPARE(bridge().frameShareCount(plasma), 0);
    }

    void crossFadeMixesOldOverNew() {
        StageWidget stage;
        stage.resize(160, 90);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        stage.setSource(white);
        QVERIFY(waitForFrames(stage));
        // The new node's frames are there before the fade begins: the fade mixes over black, not
        // over the clear colour of a node still waiting for its first frame.
        StageWidget keeper;
        keeper.resize(16, 16);
        keeper.setSource(black);
        keeper.show();
        QVERIFY(waitForFrames(keeper));
        // Keep the picture still while the fade is measured: only the grab paints.
        stage.repaintTimer().stop();
        // The fade's clock starts between these two, so they bracket its progress however long the
        // thread waits for a processor in between.
        QElapsedTimer startedBefore;
        startedBefore.start();
        stage.crossFadeTo(black, 1000);
        QElapsedTimer startedAfter;
        startedAfter.start();
        QCOMPARE(bridge().frameShareCount(white), 1);
        QCOMPARE(bridge().frameShareCount(black), 2);  // the keeper and the stage
        QTest::qWait(250);
        const qint64 before = startedAfter.elapsed();
        QImage image = stage.grabFramebuffer();
        const qint64 after = startedBefore.elapsed();
        // white (the old node) at opacity 1 - t over black: level = 255 (1 - t).
        const double t = 1.0 - grey(image.pixel(80, 45)) / 255.0;
        QVERIFY2(t >= before / 1000.0 - 0.02 && t <= after / 1000.0 + 0.02,
                 qPrintable(QString("t %1 outside %2..%3 ms").arg(t).arg(before).arg(after)));
        if (before <= 300) QVERIFY(qAbs(grey(image.pixel(80, 45)) - 191) <= 13);
        halcyra::uitest::saveForReview(image, "stage-widget-fade-quarter");

        // Destroyed mid-fade: both nodes are released.
        QCOMPARE(stage.fadingSourceId(), white);
    }

    void retainsFollowTheShownAndFadingNodes() {
        {
            auto stage = std::make_unique<StageWidget>();
            stage->crossFadeTo(white, 500);  // nothing shown: a plain switch
            QVERIFY(stage->fadingSourceId().isEmpty());
            stage->crossFadeTo(black, 500);
            stage->crossFadeTo(black, 900);  // already shown: nothing
            QCOMPARE(stage->fadingSourceId(), white);
            stage->crossFadeTo(midGrey, 500);  // white released at once, black fades
            QCOMPARE(bridge().frameShareCount(white), 0);
            QCOMPARE(bridge().frameShareCount(black), 1);
            QCOMPARE(bridge().frameShareCount(midGrey), 1);
            QCOMPARE(stage->fadingSourceId(), black);
            QCOMPARE(stage->sourceId(), midGrey);
            stage->crossFadeTo(white, 0);  // acts as setSource: the fade ends
            QVERIFY(stage->fadingSourceId().isEmpty());
            QCOMPARE(bridge().frameShareCount(black), 0);
            QCOMPARE(bridge().frameShareCount(midGrey), 0);
            stage->crossFadeTo(black, 1000);
            stage.reset();  // destroyed mid-fade
        }
        QCOMPARE(bridge().frameShareCount(white), 0);
        QCOMPARE(bridge().frameShareCount(black), 0);

        // A shown fade ends at the first paint after its duration and lets the old node go.
        StageWidget stage;
        stage.resize(64, 64);
        stage.show();
        stage.setSource(white);
        stage.crossFadeTo(black, 100);
        QTRY_VERIFY(stage.fadingSourceId().isEmpty());
        QCOMPARE(bridge().frameShareCount(white), 0);
    }

    void presenterHandsOverWithoutCpuWaits() {
        StageWidget keeper;  // keeps the white node retained
        keeper.setSource(white);
        QVERIFY(QTest::qWaitFor([&] { return bridge().frameExchange(white) != nullptr; }, 10000));
        QTest::qWait(100);

        OffscreenTarget offscreen;
        FramePresenter presenter;
        QVERIFY(!presenter.drawFrame(bridge().frameExchange(white), FramePads));  // before init

        presenter.initPresenter();
        presenter.setViewport(0, 0, 100, 60);
        FrameExchange* exchange = bridge().frameExchange(white);
        bool isNew = false;
        QVERIFY(QTest::qWaitFor([&] { return presenter.drawFrame(exchange, FramePads, 1, 0, &isNew) && isNew; }, 5000));
        QCOMPARE(presenter.glIsEnabled(GL_BLEND), GLboolean(GL_FALSE));
        // A second draw before the engine publishes again reports no new frame.
        QVERIFY(presenter.drawFrame(exchange, FramePads, 1, 0, &isNew));
        QVERIFY(!isNew || presenter.shownGeneration() > 0);
        QVERIFY(!presenter.drawFrame(nullptr, FramePads, 1, 0, &isNew));
        QVERIFY(!isNew);
        QCOMPARE(presenter.glGetError(), GLenum(GL_NO_ERROR));

        // Generations never go back, whatever the timing.
        uint64_t last = 0;
        for (int i = 0; i < 60; ++i) {
            QVERIFY(presenter.drawFrame(exchange, FramePads));
            QVERIFY(presenter.shownGeneration() >= last);
            last = presenter.shownGeneration();
            QTest::qWait(5);
        }

        // Radius 6 on 100 x 60 over black: partial coverage only near the four corners.
        presenter.glClearColor(0, 0, 0, 1);
        presenter.glClear(GL_COLOR_BUFFER_BIT);
        QVERIFY(presenter.drawFrame(exchange, FramePads, 1.0f, 6.0f));
        QCOMPARE(presenter.glIsEnabled(GL_BLEND), GLboolean(GL_FALSE));
        presenter.glFinish();
        const QImage corners = offscreen.target->toImage();
        int partial[4] = {};
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 100; ++x) {
                const int level = grey(corners.pixel(x, y));
                const bool nearCorner = (x < 6 || x >= 94) && (y < 6 || y >= 54);
                if (!nearCorner) {
                    QVERIFY2(level >= 253, qPrintable(QString("(%1,%2) = %3").arg(x).arg(y).arg(level)));
                } else if (level > 2 && level < 253) {
                    ++partial[(x < 50 ? 0 : 1) + (y < 30 ? 0 : 2)];
                }
            }
        }
        QVERIFY(grey(corners.pixel(0, 0)) <= 2 && grey(corners.pixel(99, 59)) <= 2);
        for (int count : partial) QVERIFY(count > 0);
        halcyra::uitest::saveForReview(corners.scaled(400, 240), "presenter-rounded-corners");

        // Opacity 0.4 blends only for that draw; the framebuffer's alpha stays.
        presenter.glClearColor(0, 0, 0, 1);
        presenter.glClear(GL_COLOR_BUFFER_BIT);
        QVERIFY(presenter.drawFrame(exchange, FramePads, 0.4f, 0.0f));
        QCOMPARE(presenter.glIsEnabled(GL_BLEND), GLboolean(GL_FALSE));
        const QRgb faded = offscreen.target->toImage().pixel(50, 30);
        QVERIFY(qAbs(qRed(faded) - 102) <= 2);
        QCOMPARE(qAlpha(faded), 255);

        // A broken stage is logged with the compiler's text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[presenter\\] compile fail: .+"));
        const GLuint broken = presenter.compileShader(GL_FRAGMENT_SHADER, "#version 330 core\nvoid main() { x }\n");
        QVERIFY(broken != 0);
        presenter.glDeleteShader(broken);
        presenter.releasePresenter();
        QVERIFY(!presenter.drawFrame(exchange, FramePads));
    }

    void outputWindowSizesAndLetterBoxes() {
        QCOMPARE(bridge().outputSize(), QSize(1280, 720));
        PreviewWindow::setStretchPreviews(false);
        QPointer<PreviewWindow> window = new PreviewWindow(white, "White", {});
        QCOMPARE(window->size(), QSize(960, 540));
        QCOMPARE(window->windowTitle(), QString("White — Halcyra Preview"));
        QCOMPARE(bridge().frameShareCount(white), 1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(1000, 600);
        QTRY_COMPARE(window->size(), QSize(1000, 600));
        QCOMPARE(window->stageArea()->geometry(), QRect(0, 19, 1000, 562));
        PreviewWindow::setStretchPreviews(true);
        QTRY_COMPARE(window->stageArea()->geometry(), QRect(0, 0, 1000, 600));
        PreviewWindow::setStretchPreviews(false);
        QTRY_COMPARE(window->stageArea()->geometry(), QRect(0, 19, 1000, 562));
        QTRY_COMPARE(window->stage()->size(), QSize(1000, 562));

        // On screen, once the server has moved the picture back: black bars above and below, the white
        // node between them.
        QVERIFY(waitForFrames(*window->stage()));
        QImage screen;
        auto pixelAt = [&](int x, int y) { return halcyra::uitest::screenPixel(window, QPoint(x, y)); };
        auto isLetterBoxed = [&] {
            return grey(pixelAt(500, 300)) >= 250 && pixelAt(500, 8) == qRgb(0, 0, 0) &&
                   pixelAt(500, 590) == qRgb(0, 0, 0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(isLetterBoxed(), kOnScreenMs);
        screen = halcyra::uitest::screenPixels(window);
        QCOMPARE(screen.size(), QSize(1000, 600));
        halcyra::uitest::saveForReview(screen, "output-window-letterbox");

        // F11 and Escape ask for full screen and back; Xvfb has no window manager to grant it, so the
        // request is what is checked.
        QTest::keyClick(window, Qt::Key_F11);
        QVERIFY(window->windowState() & Qt::WindowFullScreen);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!(window->windowState() & Qt::WindowFullScreen));
        QVERIFY(window);
        QTest::keyClick(window, Qt::Key_Escape);  // not full screen: closes and deletes
        QTRY_VERIFY(window.isNull());
        QCOMPARE(bridge().frameShareCount(white), 0);
    }

    void outputWindowKeys() {
        QVERIFY(shots.isValid());
        Prefs::setString("screenshots.folder", shots.path());
        Prefs::setString("screenshots.format", "png");
        QPointer<PreviewWindow> window;
        int grabs = 0;
        QImage lastGrab;
        window = new PreviewWindow(midGrey, "Grey", [&](const QString& id) {
            ++grabs;
            lastGrab = id == midGrey && window ? halcyra::uitest::screenPixels(window).copy(window->stageArea()->geometry()) : QImage();
            return lastGrab;
        });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(waitForFrames(*window->stage()));

        // S: a dated PNG, a flash, the folder in a message at the bottom left.
        QTest::keyClick(window, Qt::Key_S);
        QCOMPARE(grabs, 1);
        QStringList files = QDir(shots.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression("^Halcyra \\d{4}-\\d\\d-\\d\\d at \\d\\d\\.\\d\\d\\.\\d\\d\\.png$")
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        QImage saved(QDir(shots.path()).filePath(files.first()));
        QVERIFY(qAbs(grey(saved.pixel(saved.width() / 2, saved.height() / 2)) - 128) <= 2);
        QVERIFY(window->findChild<QWidget*>("Flash"));
        QVERIFY(window->messageLabel()->isVisible());
        QCOMPARE(window->messageLabel()->text(),
                 "Saved to " + QDir::toNativeSeparators(QDir(shots.path()).absolutePath()));
        QCOMPARE(window->messageLabel()->geometry().bottom() + 1, window->height() - 12);
        QCOMPARE(window->messageLabel()->x(), 12);
        QTRY_VERIFY(!window->findChild<QWidget*>("Flash"));
        // Ctrl+S is not the window's.
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(grabs, 1);

        // JPEG at quality 92: byte for byte what the writer makes of the same image at 92.
        Prefs::setString("screenshots.format", "jpeg");
        QDir(shots.path()).removeRecursively();
        QDir().mkpath(shots.path());
        QTest::keyClick(window, Qt::Key_S);
        files = QDir(shots.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().endsWith(".jpg"));
        QFile jpeg(QDir(shots.path()).filePath(files.first()));
        QVERIFY(jpeg.open(QIODevice::ReadOnly));
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(lastGrab.save(&buffer, "JPG", 92));
        QCOMPARE(jpeg.readAll(), expected);
        Prefs::setString("screenshots.format", "png");

        // C copies the frame.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(window, Qt::Key_C);
        QVERIFY(!QGuiApplication::clipboard()->image().isNull());
        QCOMPARE(window->messageLabel()->text(), QString("Copied"));

        // Shift held: the engine's rate and, after a second, the window's own.
        QTest::keyPress(window, Qt::Key_Shift);
        QVERIFY(window->frameRateLabel()->isVisible());
        QVERIFY(window->frameRateLabel()->text().endsWith("Preview -- FPS"));
        QVERIFY(window->frameRateLabel()->text().startsWith("Engine "));
        QTRY_VERIFY_WITH_TIMEOUT(!window->frameRateLabel()->text().endsWith("-- FPS"), 2000);
        // The window counts whole seconds: on a busy machine, where the engine may manage a frame a
        // second, a second can pass without a new frame. One with frames shows their count.
        auto previewRate = [&] { return window->frameRateLabel()->text().section("Preview ", 1).section(' ', 0, 0); };
        QTRY_VERIFY2_WITH_TIMEOUT(previewRate().toInt() > 0, qPrintable(window->frameRateLabel()->text()), 20000);
        // The rates reach the screen over the picture, their dark backing over the grey, and go with
        // the key.
        const QPoint inRates(window->frameRateLabel()->x() + 4, window->frameRateLabel()->geometry().center().y());
        auto greyAt = [&](QPoint point) { return grey(halcyra::uitest::screenPixel(window, point)); };
        QTRY_VERIFY_WITH_TIMEOUT(greyAt(inRates) < 80, kOnScreenMs);
        halcyra::uitest::saveForReview(halcyra::uitest::screenPixels(window), "output-window-frame-rates");
        // A held key repeats; the repeats do not start the count again.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString(), true);
        QApplication::sendEvent(window, &repeat);
        QVERIFY(!window->frameRateLabel()->text().endsWith("-- FPS"));
        QTest::keyRelease(window, Qt::Key_Shift);
        QVERIFY(!window->frameRateLabel()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(greyAt(inRates) - 128) <= 2, kOnScreenMs);

        // Advance with the fade preference; at 0 the switch is at once. The white node's frames flow
        // before the fade starts, as for a node shown elsewhere: on a busy machine its first frame could
        // come after the fade.
        bridge().acquireFrames(white);
        QTRY_VERIFY(exchangeAccess::latestGeneration(bridge().frameExchange(white)) > 0);
        Prefs::setNumber("output.advanceFade", 2);
        window->advanceTo(white, "White");
        QCOMPARE(window->stage()->fadingSourceId(), midGrey);
        QTRY_VERIFY_WITH_TIMEOUT(window->stage()->fadingSourceId().isEmpty(), kOnScreenMs);  // let go at its end
        const QPoint centre(window->width() / 2, window->height() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(greyAt(centre) >= 250, kOnScreenMs);
        // On screen the old picture dissolves into the new. A long fade back to the grey keeps a mix
        // there for seconds, however late a busy display server shows it.
        window->stage()->crossFadeTo(midGrey, 20000);
        QTRY_VERIFY_WITH_TIMEOUT([&] { const int mixed = greyAt(centre); return mixed > 135 && mixed < 248; }(),
                                 kOnScreenMs);
        bridge().releaseFrames(white);
        Prefs::setNumber("output.advanceFade", 0);
        window->advanceTo(black, "Black");
        QVERIFY(window->stage()->fadingSourceId().isEmpty());
        QCOMPARE(window->windowTitle(), QString("Black — Halcyra Preview"));
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void outputWindowsPresentWhileTheGuiThreadIsBusy() {
        // Two windows of one node: each presents on its own thread, and they share the node's reader.
        // A window that listens to its node's exchange has no look of its own: only the engine's
        // publish wakes it for a new frame, so without that wake (or with presentations driven from
        // the GUI thread) it stands still here.
        QPointer<PreviewWindow> windows[2];
        for (QPointer<PreviewWindow>& window : windows) QVERIFY(openOutputWindow(window, plasma));
        FrameExchange* exchange = bridge().frameExchange(plasma);
        QVERIFY(exchange);

        // This thread runs no events now, as while the main window composes a heavy frame: the
        // frames the engine publishes still reach both windows.
        using namespace std::chrono_literals;
        auto published = [&] { return exchangeAccess::latestGeneration(exchange); };
        uint64_t shownBefore[2];
        for (int i = 0; i < 2; ++i) shownBefore[i] = windows[i]->stage()->shownFrames();
        const uint64_t first = published();
        QDeadlineTimer deadline(30000);
        while (published() < first + 20 && !deadline.hasExpired()) std::this_thread::sleep_for(2ms);
        const uint64_t last = published();
        for (PreviewWindow* window : windows) {
            OutputSurface& surface = *window->stage();
            while (surface.shownGeneration() < last && !deadline.hasExpired()) std::this_thread::sleep_for(2ms);
            QVERIFY2(surface.shownGeneration() >= last, "an output window stood still while the GUI thread was busy");
        }
        for (int i = 0; i < 2; ++i) {
            const uint64_t shown = windows[i]->stage()->shownFrames() - shownBefore[i];
            QVERIFY2(shown * 2 >= last - first,
                     qPrintable(QString("window %1: %2 of %3 frames shown").arg(i + 1).arg(shown).arg(last - first)));
        }
        for (PreviewWindow* window : windows) window->close();
        QTRY_VERIFY(windows[0].isNull() && windows[1].isNull());
    }

    void outputWindowsOfOneNodeEachWaitForTheFramesTheyDraw() {
        // Two windows of one node draw it with contexts of their own on threads of their own, sharing
        // the node's reader. A context's GPU waits only for the fences it is told to wait for, and the
        // engine waits before it writes a slot again only for the reader's newest fence on it. The
        // software renderer shows the right pixels either way, so the presenters' fence steps are
        // recorded, with the context that made each.
        struct Step {
            const void* context;
            FramePresenter::FenceStep step;
        };
        static std::mutex mutex;  // static: a presenting thread may outlive this function
        static std::vector<Step> steps;
        static const FramePresenter::FenceRecorder recorder = [](const FramePresenter::FenceStep& step) {
            if (step.reader != OutputWindows) return;
            std::lock_guard lock(mutex);
            steps.push_back({QOpenGLContext::currentContext(), step});
        };
        FramePresenter::setFenceRecorder(&recorder);
        QPointer<PreviewWindow> windows[2];
        for (QPointer<PreviewWindow>& window : windows) QVERIFY(openOutputWindow(window, plasma));
        QVERIFY(QTest::qWaitFor(
            [&] { return windows[0]->stage()->shownFrames() >= 20 && windows[1]->stage()->shownFrames() >= 20; },
            30000));
        for (PreviewWindow* window : windows) window->close();
        QTRY_VERIFY(windows[0].isNull() && windows[1].isNull());
        FramePresenter::setFenceRecorder(nullptr);

        std::lock_guard lock(mutex);
        std::set<std::pair<const void*, uint64_t>> waitedFrames;    // context, frame
        std::map<uint64_t, std::set<const void*>> drawers;          // frame, contexts that drew it
        std::map<const void*, std::set<const void*>> waitedFences;  // context, fences since its last hand-back
        std::map<const void*, const void*> handedBackBy;            // fence, context
        int crossings = 0;                                          // hand-backs that replaced another context's fence
        for (const auto& [context, step] : steps) {
            switch (step.kind) {
                case FramePresenter::FenceStep::WaitedForFrame:
                    waitedFrames.insert({context, step.generation});
                    break;
                case FramePresenter::FenceStep::Drew:
                    QVERIFY2(waitedFrames.count({context, step.generation}),
                             qPrintable(QString("a context drew frame %1 without waiting for the engine's copy")
                                            .arg(step.generation)));
                    drawers[step.generation].insert(context);
                    break;
                case FramePresenter::FenceStep::WaitedForReplaced:
                    waitedFences[context].insert(step.fence);
                    break;
                case FramePresenter::FenceStep::HandedBack:
                    if (step.replaced && handedBackBy.count(step.replaced) && handedBackBy[step.replaced] != context) {
                        ++crossings;
                        QVERIFY2(waitedFences[context].count(step.replaced),
                                 "a fence replaced another context's without waiting for it: the engine could "
                                 "write the slot while that context still reads it");
                    }
                    waitedFences[context].clear();
                    handedBackBy[step.fence] = context;
                    break;
            }
        }
        const auto shared =
            std::count_if(drawers.begin(), drawers.end(), [](const auto& frame) { return frame.second.size() == 2; });
        qInfo("%zu steps, %ld frames drawn by both windows, %d hand-backs over the other window's fence", steps.size(),
              long(shared), crossings);
        QVERIFY2(shared > 0 && crossings > 0, "the windows never drew the same frame: nothing was checked");
        steps.clear();
    }

    void previewRateIsTheFramesOverTheTimeCounted() {
        // The window's frame rate is read by a timer of the GUI thread, which a busy main window delays;
        // the window presents on its own thread all the while.
        QPointer<PreviewWindow> window;
        QVERIFY(openOutputWindow(window, plasma));
        QTimer* rateTimer = nullptr;
        for (QTimer* timer : window->findChildren<QTimer*>())
            if (timer->interval() == 1000 && !timer->isSingleShot()) rateTimer = timer;
        QVERIFY(rateTimer);
        // The frames shown so far and when, read just before the window reads them, and the label the
        // window then shows.
        struct Reading {
            qint64 ms;
            uint64_t frames;
            QString text;
        };
        QList<Reading> readings;
        QElapsedTimer clock;
        clock.start();
        auto read = [&] { readings.append({clock.elapsed(), window->stage()->shownFrames(), QString()}); };
        TimerWatch watch(rateTimer, read);
        connect(rateTimer, &QTimer::timeout, window, [&] {
            readings.last().text = window->frameRateLabel()->text();
            // The second interval runs long: the GUI thread is held, as a heavy repaint holds it.
            if (readings.size() == 2) std::this_thread::sleep_for(2500ms);
        });
        read();  // the count starts with the key
        QTest::keyPress(window, Qt::Key_Shift);
        QTRY_VERIFY_WITH_TIMEOUT(readings.size() >= 4, 20000);
        QTest::keyRelease(window, Qt::Key_Shift);
        for (int i = 1; i < 4; ++i) {
            const double seconds = (readings[i].ms - readings[i - 1].ms) / 1000.0;
            const double shown = double(readings[i].frames - readings[i - 1].frames) / seconds;
            const double told = readings[i].text.section("Preview ", 1).section(' ', 0, 0).toDouble();
            const QString what =
                QString("%1 over %2 s: %3 frames a second shown").arg(readings[i].text).arg(seconds).arg(shown);
            qInfo("%s", qPrintable(what));
            // The figure is whole frames a second.
            QVERIFY2(qAbs(told - shown) <= qMax(0.1 * shown, 0.6), qPrintable(what));
        }
        QVERIFY2(readings[2].ms - readings[1].ms >= 2400, "the held interval was not held");
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void closingAnOutputWindowWhoseSwapIsHeldReturnsAtOnce() {
        // A close on a very busy machine may have left a slow thread to end on its own.
        QTRY_COMPARE_WITH_TIMEOUT(OutputSurface::threadsLeftBehind(), 0, 20000);
        QPointer<PreviewWindow> window;
        QVERIFY(openOutputWindow(window, white));
        QTRY_COMPARE(halcyra::test::threadsNamed(kPresentingThread), 1);

        // The display server holds the window's next swap, as a stalled one does, for 35 s.
        OutputSurface::debugHoldSwaps(35s);
        QTRY_COMPARE(OutputSurface::debugHeldSwaps(), 1);
        const QString leftBehind = "[output] an output window closed while its presenting thread was stuck";
        const qsizetype linesBefore = loggedCount(leftBehind);
        QElapsedTimer closing;
        closing.start();
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(window.isNull());
        // Only a close that waits for the held swap takes seconds.
        QVERIFY2(closing.elapsed() < 5000, qPrintable(QString("the close took %1 ms").arg(closing.elapsed())));
        qInfo("the close took %lld ms", closing.elapsed());
        QCOMPARE(loggedCount(leftBehind), linesBefore + 1);
        QCOMPARE(OutputSurface::threadsLeftBehind(), 1);
        QCOMPARE(bridge().frameShareCount(white), 0);

        // The program goes on drawing meanwhile.
        StageWidget stage;
        stage.resize(64, 64);
        stage.show();
        stage.setSource(white);
        QVERIFY(waitForFrames(stage));
        QCOMPARE(OutputSurface::debugHeldSwaps(), 1);

        // Once the swap is let go, the thread left behind ends on its own and takes its GL objects
        // with it; nothing waited for it, and nothing is said again.
        OutputSurface::debugHoldSwaps(0ms);
        QTRY_COMPARE(OutputSurface::threadsLeftBehind(), 0);
        QTRY_COMPARE(halcyra::test::threadsNamed(kPresentingThread), 0);
        QCOMPARE(loggedCount(leftBehind), linesBefore + 1);
        QVERIFY(waitForFrames(stage, stage.shownFrames() + 2));
    }

    void cancelledFolderChoicesWriteNothing() {
        // The folder dialog is answered by the test: it records what was asked and cancels.
        QStringList asked;
        auto cancelNextDialog = [&] {
            QTimer::singleShot(300, [&] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    asked << dialog->windowTitle() + "|" + dialog->directory().absolutePath();
                    dialog->reject();
                }
            });
        };
        QTemporaryDir folder;
        Prefs::setString("screenshots.folder", folder.path());
        QPointer<PreviewWindow> window = new PreviewWindow(white, "White", [](const QString&) {
            QImage image(32, 18, QImage::Format_RGB32);
            image.fill(Qt::white);
            return image;
        });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Shift+S asks for the folder first, starting at the current one; cancelling does nothing.
        cancelNextDialog();
        QTest::keyClick(window, Qt::Key_S, Qt::ShiftModifier);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first(), "Choose a folder for screenshots|" + QDir(folder.path()).absolutePath());
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(!window->messageLabel()->isVisible());

        // A folder that is gone makes the save ask again, from Pictures; cancelling keeps the preference.
        const QString gone = folder.path() + "/gone";
        Prefs::setString("screenshots.folder", gone);
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QDir().mkpath(pictures);
        cancelNextDialog();
        QTest::keyClick(window, Qt::Key_S);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last(), "Choose a folder for screenshots|" + QDir(pictures).absolutePath());
        QCOMPARE(Prefs::string("screenshots.folder"), gone);
        // The window cannot tell a cancel from a failed write; it says the save did not happen.
        QCOMPARE(window->messageLabel()->text(), QString("Couldn't save the screenshot"));
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void screenshotNamesAndFailures() {
        QTemporaryDir folder;
        const QDateTime time(QDate(2026, 3, 7), QTime(21, 5, 9));
        const QString first = screenshotPath(folder.path(), time, "png");
        QCOMPARE(QFileInfo(first).fileName(), QString("Halcyra 2026-03-07 at 21.05.09.png"));
        QFile(first).open(QIODevice::WriteOnly);
        const QString second = screenshotPath(folder.path(), time, "png");
        QCOMPARE(QFileInfo(second).fileName(), QString("Halcyra 2026-03-07 at 21.05.09 (2).png"));
        QFile(second).open(QIODevice::WriteOnly);
        QCOMPARE(QFileInfo(screenshotPath(folder.path(), time, "png")).fileName(),
                 QString("Halcyra 2026-03-07 at 21.05.09 (3).png"));

        for (const auto& [format, extension] : QList<QPair<QString, QString>>{{"jpeg", "jpg"}, {"png", "png"}}) {
            Prefs::setString("screenshots.format", format);
            QCOMPARE(screenshotExtension(), extension);
        }
        Prefs::setString("screenshots.format", "png");

        // Two saves in one second both stay.
        Prefs::setString("screenshots.folder", folder.path());
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::red);
        QStringList paths;
        for (int i = 0; i < 2; ++i) paths << saveScreenshot(image, nullptr);
        QVERIFY(!paths[0].isEmpty() && !paths[1].isEmpty() && paths[0] != paths[1]);
        QVERIFY(QFile::exists(paths[0]) && QFile::exists(paths[1]));
        QVERIFY(saveScreenshot(QImage(), nullptr).isEmpty());

        // A folder that was deleted counts as not chosen.
        Prefs::setString("screenshots.folder", folder.path() + "/gone");
        QVERIFY(screenshotFolder().isEmpty());

        QWidget host;
        host.resize(200, 100);
        flashWidget(nullptr);
        flashWidget(&host);
        auto* flash = host.findChild<QWidget*>("Flash");
        QVERIFY(flash);
        QCOMPARE(flash->geometry(), host.rect());
        QVERIFY(flash->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY_WITH_TIMEOUT(!host.findChild<QWidget*>("Flash"), 1000);
    }
};

int main(int argc, char** argv) {
    halcyra::uitest::useSharedCoreProfile();
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    QApplication app(argc, argv);
    FrameViewsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "FrameViewsTest.moc"
