// An output window opened in the real main window while the system gives the program no new thread
// (the process's thread limit): it says so once, in the log and a toast, and still shows its node,
// presented by the GUI thread; its GL context goes with the window.
#include <QApplication>
#include <QOpenGLContext>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Theme.h"
#include "app/Toast.h"
#include "app/editor/NodeEditorView.h"
#include "app/views/OutputSurface.h"
#include "app/views/PreviewWindow.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"
#include "tests/sources/ClipThreads.h"
#include "tests/support/RefusedThreads.h"

namespace {

using namespace halcyra::uitest;

// What the X server shows may come late on a busy machine.
constexpr int kOnScreenMs = 20000;

// The context of the share group that presents on `surface`; null when none does.
QOpenGLContext* contextPresentingOn(QSurface* surface) {
    for (QOpenGLContext* context : QOpenGLContext::globalShareContext()->shareGroup()->shares())
        if (context->surface() == surface) return context;
    return nullptr;
}

}  // namespace

class OutputWindowThreadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useTemporarySettings(); }

    void aRefusedPresentingThreadLeavesTheNodeShownByTheGuiThread() {
        std::unique_ptr<MainWindow> window(openMainWindow(QSize(1280, 800)));
        QVERIFY(window);
        QTemporaryDir media;
        const QString picture = media.filePath("white.png");
        QImage image(bridge().outputSize(), QImage::Format_RGB32);  // shown at its own size: the whole output
        image.fill(Qt::white);
        QVERIFY(image.save(picture));
        const QString white = bridge().addInputSource(2, picture);  // an image source
        QVERIFY(!white.isEmpty());
        NodeEditorView* editor = window->nodeEditorView();
        const std::optional<QPoint> card = cardTitleAt(window.get(), white);
        QVERIFY(card);
        const int shares = bridge().frameShareCount(white);  // the card's

        // A double click on the card opens its output window, while the system refuses every thread.
        rlimit before{};
        QVERIFY2(halcyra::test::refuseNewThreads(before), "the system still starts threads");
        QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, *card);
        const bool isOpen = QTest::qWaitFor(
            [&] { return editor->previewWindow(white) && editor->previewWindow(white)->stage()->handle(); }, 10000);
        QVERIFY(halcyra::test::allowThreadsAgain(before));
        QVERIFY(isOpen);
        QPointer<PreviewWindow> output = editor->previewWindow(white);
        OutputSurface* surface = output->stage();
        QVERIFY(!surface->hasPresentingThread());
        QCOMPARE(halcyra::test::threadsNamed("hlc-output"), 0);

        // One line and a toast.
        const QString line = "[output] ERROR no thread of its own for the output window of ";
        QTextDocument* log = window->logPanel()->textView()->document();
        QTRY_VERIFY(log->toPlainText().contains(line));
        QCOMPARE(log->toPlainText().count(line), 1);
        auto* toast = window->findChild<Toast*>();
        QVERIFY(toast && toast->isVisible());
        QCOMPARE(toast->message(), QString("The output window has no thread of its own: it may stutter while the main "
                                           "window is busy"));

        // The node is shown all the same, frame after frame, on screen, by a context of its own.
        QVERIFY(QTest::qWaitFor([&] { return surface->shownFrames() >= 3; }, 20000));
        const QPointer<QOpenGLContext> context = contextPresentingOn(surface);
        QVERIFY(context);
        const QPoint centre(output->width() / 2, output->height() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(qRed(screenPixel(output, centre)) >= 250, kOnScreenMs);
        saveForReview(screenPixels(output), "output-window-without-a-thread");

        // Closed, it takes its context with it, and lets the node go.
        QTest::keyClick(output, Qt::Key_Escape);
        QTRY_VERIFY(output.isNull());
        QVERIFY(context.isNull());
        QCOMPARE(bridge().frameShareCount(white), shares);
        QCOMPARE(log->toPlainText().count(line), 1);
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<OutputWindowThreadTest>(argc, argv, "default");
}

#include "OutputWindowThreadTest.moc"
