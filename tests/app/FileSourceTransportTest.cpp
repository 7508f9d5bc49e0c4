// A clip's transport in the real main window: the clip dropped on the canvas, paused with its panel's
// button and moved with a click on its time bar. The button and the source's state always say what
// the frames do: the frames advance exactly while they say the clip plays.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <vector>

#include "app/DSSlider.h"
#include "app/MainWindow.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

using halcyra::uitest::bridge;

constexpr int kClipRate = 25;
constexpr int kClipSeconds = 20;
constexpr int kMiddleFrame = kClipRate * kClipSeconds / 2;

// The number the node's frame shows: the clip draws its frame number in ten columns, lowest bit on
// the left, white for 1. -1 when the node has no frame.
int shownNumber(const QString& id) {
    const QByteArray node = id.toUtf8();
    int width = 0, height = 0;
    hlc_debug_frame_rgba(node.constData(), &width, &height, nullptr, 0);
    if (width <= 0 || height <= 0) return -1;
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    if (!hlc_debug_frame_rgba(node.constData(), &width, &height, rgba.data(), int(rgba.size()))) return -1;
    const size_t row = size_t(height / 2) * width * 4;
    int number = 0;
    for (int bit = 0; bit < 10; ++bit) {
        const int x = int((bit + 0.5) * width / 10.0);
        if (rgba[row + size_t(x) * 4 + 1] > 128) number |= 1 << bit;
    }
    return number;
}

// Whether the frame stays the same over a spell in which a playing clip shows several frames.
bool frameStands(const QString& id) {
    const int before = shownNumber(id);
    QTest::qWait(400);
    return before >= 0 && shownNumber(id) == before;
}

// Whether the frames move on from `from` by a few.
bool framesAdvanceFrom(const QString& id, int from) {
    return QTest::qWaitFor([&] { return shownNumber(id) >= from + 4; }, 10000);
}

}  // namespace

class FileSourceTransportTest : public QObject {
    Q_OBJECT

    MainWindow* window = nullptr;
    QTemporaryDir media;
    QString clip;

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        HALCYRA_QNEEDS_SERVICE("ffmpeg", !QStandardPaths::findExecutable("ffmpeg").isEmpty(), "no ffmpeg");
        clip = media.filePath("numbered.mp4");
        const char* numbered =
            "color=c=black:s=160x90:r=%1:d=%2,format=gray,"
            "geq=lum='255*gt(bitand(N\\,pow(2\\,floor(X*10/W)))\\,0)'";
        const QString picture = QString(numbered).arg(kClipRate).arg(kClipSeconds);
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", picture, "-c:v", "libx264", "-g", "10",
                                "-crf", "12", "-pix_fmt", "yuv420p", clip});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        QVERIFY((window = halcyra::uitest::openMainWindow(QSize(1400, 860))));
    }

    void cleanupTestCase() { delete window; }

    void aPausedClipMovedOnItsTimeBarPlaysAndSaysSo() {
        QVERIFY(halcyra::uitest::dropFiles(window, {clip}));
        QTRY_COMPARE(bridge().graphNodes().size(), 1);
        const QString id = bridge().graphNodes().first().id;
        // The inspector shows the new clip's panel.
        auto shownPart = [this](const char* name) {
            QWidget* part = window->findChild<QWidget*>(name);
            return part && part->isVisible() ? part : nullptr;
        };
        QTRY_VERIFY(shownPart("playButton") && shownPart("positionSlider"));
        auto* play = qobject_cast<QToolButton*>(shownPart("playButton"));
        auto* timeBar = qobject_cast<DSSlider*>(shownPart("positionSlider"));
        QVERIFY(play && timeBar);
        QWidget* panel = play->parentWidget();

        // A new clip plays.
        QTRY_VERIFY(shownNumber(id) >= 0);
        QVERIFY(framesAdvanceFrom(id, shownNumber(id)));
        QTRY_COMPARE(play->toolTip(), QString("Pause"));
        QVERIFY(bridge().fileSourceState(id).playing);

        // Its button pauses it.
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(play->toolTip(), QString("Play"));
        QVERIFY(!bridge().fileSourceState(id).playing);
        QTRY_VERIFY(frameStands(id));
        QCOMPARE(play->toolTip(), QString("Play"));
        const int paused = shownNumber(id);

        // A click on the time bar moves the clip there, and it plays on from there: the button offers
        // Pause and the state says it plays. The click goes to the half the clip is not in, as a
        // busy machine may have let it play past the middle before the pause.
        const double share = paused < kMiddleFrame ? 0.75 : 0.1;
        const int target = int(share * kClipRate * kClipSeconds);
        QTest::mouseClick(timeBar, Qt::LeftButton, {}, QPoint(int(share * timeBar->width()), 7));
        QTRY_VERIFY2(
            shownNumber(id) >= target - 25 && shownNumber(id) < target + 150,
            qPrintable(
                QString("frame %1 after a click at %2 (paused at %3)").arg(shownNumber(id)).arg(target).arg(paused)));
        QVERIFY(framesAdvanceFrom(id, shownNumber(id)));
        QTRY_COMPARE(play->toolTip(), QString("Pause"));
        QVERIFY(bridge().fileSourceState(id).playing);
        halcyra::uitest::saveForReview(panel->grab().toImage(), "file-source-transport-moved");

        // One click pauses it again.
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(play->toolTip(), QString("Play"));
        QVERIFY(!bridge().fileSourceState(id).playing);
        QTRY_VERIFY(frameStands(id));
        QCOMPARE(play->toolTip(), QString("Play"));
        QVERIFY(!bridge().fileSourceState(id).playing);
        halcyra::uitest::saveForReview(panel->grab().toImage(), "file-source-transport-paused");
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<FileSourceTransportTest>(argc, argv, "default");
}

#include "FileSourceTransportTest.moc"
