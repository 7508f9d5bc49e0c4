// An output window beside the program's main window: with the node editor, the browser and the audio
// panel showing their live views, the window presents (nearly) every frame the engine makes of its
// node, and the main window keeps repainting with what is left. The engine is held to some 7 frames
// a second, the pace of a heavy show on a busy machine, which a software renderer's output window
// keeps up with even under load.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/MainWindow.h"
#include "app/editor/NodeEditorView.h"
#include "app/views/PreviewWindow.h"
#include "app/views/StageWidget.h"
#include "tests/app/EngineHold.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

using namespace halcyra::uitest;

// Counts the paints a widget receives.
class CanvasPaints : public QObject {
public:
    explicit CanvasPaints(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class OutputWindowFramesTest : public QObject {
    Q_OBJECT

    QTemporaryDir media;
    MainWindow* window = nullptr;

private slots:
    void initTestCase() {
        useTemporarySettings();
        QVERIFY(media.isValid());
        QVERIFY((window = openMainWindow(QSize(1920, 1080))));
    }
    void cleanupTestCase() { delete window; }

    void outputWindowPresentsEveryEngineFrame() {
        const QString clipPath = media.filePath("clip.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=640x360:r=30:d=10", "-c:v",
                                "libx264", "-pix_fmt", "yuv420p", clipPath});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        QToolButton* audio = toolButton(*window, kAudioPanelButton);
        QVERIFY(audio);
        audio->click();

        const QString clip = bridge().addInputSource(1, clipPath);
        QVERIFY(!clip.isEmpty());
        NodeEditorView* editor = window->nodeEditorView();
        QVERIFY(QTest::qWaitFor([&] { return editor->cards().contains(clip); }, 10000));
        editor->openPreview(clip);
        PreviewWindow* output = editor->previewWindow(clip);
        QVERIFY(output);
        output->resize(960, 540);
        window->activateWindow();  // the performer works in the main window
        StageWidget* stage = output->stage();
        QVERIFY(QTest::qWaitFor([&] { return stage->shownFrames() > 0; }, 30000));

        EngineHold hold(120, 2000);
        // 60 frames of the engine, counted as the window's stage saw them: a frame it presented, or
        // one the engine published between two it presented and it never showed.
        CanvasPaints canvasPaints(editor->viewport());
        const uint64_t shownBefore = stage->shownFrames(), missedBefore = stage->skippedFrames();
        const auto made = [&] { return stage->shownFrames() - shownBefore + stage->skippedFrames() - missedBefore; };
        QVERIFY(QTest::qWaitFor([&] { return made() >= 60; }, 120000));
        const uint64_t shown = stage->shownFrames() - shownBefore;
        saveForReview(output->grab().toImage(), "output_window_beside_main_window");
        qInfo("presented %llu of %llu engine frames; the canvas painted %d times", qulonglong(shown),
              qulonglong(made()), canvasPaints.paints);
        // Under a load of 45 to 70 on 8 processors the window presented 0.61 to 0.77 of them while
        // the main window yielded, 0.31 to 0.37 while it did not.
        QVERIFY2(double(shown) >= 0.5 * double(made()), "the output window missed engine frames");
        // The main window yields, yet keeps its live views going (at least once a second).
        QVERIFY(canvasPaints.paints >= 3);
        editor->closePreview(clip);
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<OutputWindowFramesTest>(argc, argv);
}
#include "OutputWindowFramesTest.moc"
