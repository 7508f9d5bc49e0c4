// Input sources added the way a person adds them, on the real main window and engine: the browser's
// input tiles (with the image's file question answered or cancelled), files dropped from the desktop,
// scripted additions, and the bad files that must leave the graph as it was. Each good addition shows
// its picture on its card and goes with one Ctrl+Z.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Toast.h"
#include "app/browser/BrowserPanel.h"
#include "app/browser/TileGridView.h"
#include "app/editor/NodeEditorView.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

EngineBridge& bridge() {
    return EngineBridge::instance();
}

// Answers the next file question: picks `path`, or cancels it when `path` is empty.
void answerFileQuestion(const QString& path) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog checks the chosen file first
        }
    });
    poll->start(50);
}

// Every line the program wrote through Qt's message handler, and through the main window's log.
QStringList programLines;
QtMessageHandler previousHandler = nullptr;
void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    programLines.append(text);
    if (previousHandler) previousHandler(type, context, text);
}

// The mean colour of a 12 x 12 block of a picture.
QColor meanColour(const QImage& shot, QPoint centre) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = -6; y < 6; ++y)
        for (int x = -6; x < 6; ++x) {
            const QColor c = shot.pixelColor(centre + QPoint(x, y));
            r += c.red(), g += c.green(), b += c.blue(), ++n;
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

}  // namespace

class InputSourcesTest : public QObject {
    Q_OBJECT

    MainWindow* window = nullptr;
    QTemporaryDir media;
    QString clip, picture;
    const QColor clipColour{32, 80, 224}, pictureColour{224, 48, 40};

    NodeEditorView* editor() const { return window->nodeEditorView(); }
    QString logText() const {
        return window->logPanel()->textView()->document()->toPlainText() + "\n" + programLines.join("\n");
    }
    int nodeCount() const { return int(bridge().graphNodes().size()); }

    // The id of the one node that is in the graph now and was not in `before`.
    QString newNodeSince(const QStringList& before) const {
        QString found;
        for (const GraphNode& node : bridge().graphNodes())
            if (!before.contains(node.id)) found = node.id;
        return found;
    }
    QStringList nodeIds() const {
        QStringList ids;
        for (const GraphNode& node : bridge().graphNodes()) ids << node.id;
        return ids;
    }

    // The node editor's picture of the card's frame area, read from its GL viewport.
    QImage cardShot(const QString& id) {
        NodeItem* card = editor()->cards().value(id);
        editor()->centerOn(card);
        QTest::qWait(400);
        editor()->viewport()->repaint();
        return static_cast<QOpenGLWidget*>(editor()->viewport())->grabFramebuffer();
    }
    // Inside the card's picture near its top-left corner, where an image drawn at its own size sits.
    QPoint pictureCorner(const QString& id) const {
        return editor()->mapFromScene(editor()->cards().value(id)->pos() + NodeItem::cardRect.topLeft() + QPointF(24, 16));
    }

    // One Ctrl+Z in the node editor takes the node away again.
    void undoRemoves(const QString& id) {
        editor()->setFocus();
        QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY2(!editor()->cards().contains(id), qPrintable(id));
        QVERIFY(!nodeIds().contains(id));
    }

    void doubleClickTile(const QString& key) {
        QVERIFY2(halcyra::uitest::doubleClickTile(window, key), qPrintable("no tile " + key));
    }

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        previousHandler = qInstallMessageHandler(keepLine);
        QVERIFY(!QStandardPaths::findExecutable("ffmpeg").isEmpty());
        clip = media.filePath("blue clip.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                QString("color=c=%1:s=320x180:r=25:d=4").arg(clipColour.name()), "-c:v", "libx264",
                                "-pix_fmt", "yuv444p", clip});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        picture = media.filePath("red.png");
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(pictureColour);
        QVERIFY(image.save(picture));

        QVERIFY((window = halcyra::uitest::openMainWindow(QSize(1400, 860))));
    }

    void cleanupTestCase() { delete window; }

    void init() {
        bridge().clearGraph();
        QTRY_VERIFY(editor()->cards().isEmpty());
    }

    // Text, Icon and Image tiles each add one card with a picture; Webcam adds one only with a camera.
    void inputTilesAddOneCardEach() {
        struct Case {
            QString key, name;
            bool hasCamera = true;
        };
        const bool camera = bridge().cameraCount() > 0;
        for (const Case& c : {Case{"input:5", "Text"}, Case{"input:3", "Icon"}, Case{"input:2", "red.png"},
                              Case{"input:0", "Webcam", camera}}) {
            const QStringList before = nodeIds();
            if (c.key == "input:2") answerFileQuestion(picture);
            doubleClickTile(c.key);
            if (!c.hasCamera) {
                QTRY_VERIFY(logText().contains("[graph] ERROR no camera found: no webcam source added"));
                QTest::qWait(200);
                QCOMPARE(nodeIds(), before);
                continue;
            }
            QTRY_VERIFY2(!newNodeSince(before).isEmpty(), qPrintable(c.key));
            const QString id = newNodeSince(before);
            QTRY_VERIFY(editor()->cards().contains(id));
            QCOMPARE(editor()->cards().value(id)->name, c.name);
            QCOMPARE(editor()->selectedIds(), QStringList{id});

            // The card shows the source's own picture.
            QTRY_VERIFY_WITH_TIMEOUT(bridge().frameExchange(id) != nullptr, 5000);
            const QImage shot = cardShot(id);
            halcyra::uitest::saveForReview(shot, "input-tile-" + c.name);
            const QColor seen = meanColour(shot, pictureCorner(id));
            if (c.key == "input:2") {
                QVERIFY2(std::abs(seen.red() - pictureColour.red()) < 40 && seen.green() < 100 && seen.blue() < 100,
                         qPrintable(seen.name()));
            } else if (c.key != "input:0") {
                int bright = 0;  // text and icon draw light shapes over the card
                const QPoint centre = editor()->mapFromScene(editor()->cards().value(id)->pos());
                for (int y = -60; y < 40; y += 2)
                    for (int x = -120; x < 120; x += 2) bright += shot.pixelColor(centre + QPoint(x, y)).value() > 160;
                QVERIFY2(bright > 30, qPrintable(QString("%1 light pixels").arg(bright)));
                // The icon's transparent corner shows the dark card, not the white its picture stores there.
                if (c.key == "input:3") QVERIFY2(seen.value() < 100, qPrintable(seen.name()));
            }
            undoRemoves(id);
        }
    }

    // Ctrl+C, Ctrl+V in the editor copies a text source with its text; the copy changes on its own.
    void pasteCopiesATextSource() {
        const QStringList before = nodeIds();
        doubleClickTile("input:5");
        QTRY_VERIFY(!newNodeSince(before).isEmpty());
        const QString text = newNodeSince(before);
        bridge().setTextSourceText(text, "twice");
        QTRY_COMPARE(editor()->selectedIds(), QStringList{text});
        editor()->setFocus();
        QTest::keyClick(editor(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(editor()->cards().size(), 2);
        const QString copy = editor()->selectedIds().value(0);
        QVERIFY(!copy.isEmpty() && copy != text);
        QCOMPARE(bridge().textSourceState(copy).text, QString("twice"));
        bridge().setTextSourceText(copy, "once");
        QCOMPARE(bridge().textSourceState(text).text, QString("twice"));
    }

    // A cancelled image question adds nothing and says so once.
    void cancelledImageQuestionAddsNothing() {
        const QStringList before = nodeIds();
        const int lines = logText().count("[graph] no image file chosen: nothing added");
        answerFileQuestion(QString());
        doubleClickTile("input:2");
        QTRY_COMPARE(logText().count("[graph] no image file chosen: nothing added"), lines + 1);
        QVERIFY(!logText().contains("could not add node"));
        QCOMPARE(nodeIds(), before);
    }

    // A dropped clip becomes a video-file source and a dropped picture an image source, at the drop point.
    void desktopDropsAddFilesBySuffix() {
        struct Case {
            QString path, name;
            int type;
            QColor colour;
        };
        for (const Case& c : {Case{clip, "blue clip", 1, clipColour}, Case{picture, "red.png", 2, pictureColour}}) {
            const QStringList before = nodeIds();
            const QSize outputBefore = bridge().outputSize();
            const QPoint at(400, 300);
            QVERIFY(halcyra::uitest::dropFiles(window, {c.path}, at));
            const QString id = newNodeSince(before);
            QVERIFY2(!id.isEmpty(), qPrintable(c.path));
            QCOMPARE(nodeIds().size(), before.size() + 1);
            GraphNode node;
            for (const GraphNode& n : bridge().graphNodes())
                if (n.id == id) node = n;
            QCOMPARE(node.type, c.type);
            QVERIFY2(node.name.startsWith(c.name), qPrintable(node.name));
            QVERIFY((node.pos - editor()->mapToScene(at)).manhattanLength() < 1.0);
            QTRY_VERIFY_WITH_TIMEOUT(bridge().frameExchange(id) != nullptr, 5000);
            QTest::qWait(500);
            const QImage shot = cardShot(id);
            halcyra::uitest::saveForReview(shot, "input-drop-" + QFileInfo(c.path).suffix());
            const QColor seen = meanColour(shot, pictureCorner(id));
            QVERIFY2(std::abs(seen.red() - c.colour.red()) < 40 && std::abs(seen.green() - c.colour.green()) < 40 &&
                         std::abs(seen.blue() - c.colour.blue()) < 40,
                     qPrintable(seen.name() + " for " + c.path));
            // The first clip makes the output its size; the addition's undo puts the size back.
            if (c.type == 1) QCOMPARE(bridge().outputSize(), QSize(320, 180));
            undoRemoves(id);
            QTRY_COMPARE(bridge().outputSize(), outputBefore);
        }
    }

    // Bad drops: one clear line each, nothing added, the graph unchanged.
    void badDropsAddNothing() {
        const QString fakeClip = media.filePath("notes.mp4");
        QFile text(fakeClip);
        QVERIFY(text.open(QIODevice::WriteOnly));
        for (int k = 0; k < 200; ++k) text.write("this is not a video\n");
        text.close();
        const QString brokenPicture = media.filePath("broken.png");
        QFile broken(brokenPicture);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(64, '\0'));
        broken.close();
        // A clip whose header names only sound, and a picture in a format image sources cannot show.
        const QString soundOnly = media.filePath("voice.mp4");
        const QString webp = media.filePath("still.webp");
        for (const QStringList& arguments : {QStringList{"-i", "sine=d=1", "-c:a", "aac", soundOnly},
                                             QStringList{"-i", "color=c=red:s=64x64", "-frames:v", "1", webp}}) {
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi"} + arguments);
            QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        }
        const QString folder = media.filePath("clips");
        QVERIFY(QDir().mkpath(folder));
        const QString folderWithSuffix = media.filePath("holiday.mp4");
        QVERIFY(QDir().mkpath(folderWithSuffix));

        bridge().addShaderSource(12);
        QTRY_COMPARE(editor()->cards().size(), 1);
        struct Case {
            QString path, line;
            bool accepted;
        };
        for (const Case& c : {Case{folder, "[graph] ERROR cannot drop clips: only image and video files become sources", false},
                              Case{fakeClip, "[graph] ERROR cannot add notes.mp4: no video that can be played", true},
                              Case{soundOnly, "[graph] ERROR cannot add voice.mp4: no video that can be played", true},
                              Case{brokenPicture, "[graph] ERROR cannot add broken.png: not an image that can be read", true},
                              Case{webp, "[graph] ERROR cannot add still.webp: not an image that can be read", true},
                              Case{folderWithSuffix, "[graph] ERROR cannot add holiday.mp4: it is a folder, not a file", true},
                              Case{media.filePath("gone.png"), "[graph] ERROR cannot add gone.png: the file does not exist", true}}) {
            const QStringList before = nodeIds();
            const int undoable = bridge().canUndo();
            const int lines = logText().count(c.line);
            QCOMPARE(halcyra::uitest::dropFiles(window, {c.path}), c.accepted);
            QTRY_COMPARE(logText().count(c.line), lines + 1);
            // The same reason as a notice on the canvas.
            QString notice = c.line.mid(QString("[graph] ERROR ").size());
            notice[0] = notice[0].toUpper();
            QVERIFY(window->toast()->isVisible());
            QVERIFY2(window->toast()->message().startsWith(notice), qPrintable(window->toast()->message()));
            QTest::qWait(100);
            QCOMPARE(nodeIds(), before);
            QCOMPARE(int(bridge().canUndo()), undoable);
            QCOMPARE(editor()->cards().size(), 1);
        }
    }

    // Scripted additions: a clip by path and the Text input by its catalogue name; the saved workspace
    // holds both sources.
    void scriptAddsFileAndText() {
        window->runScriptItem("file:" + clip);
        QTRY_VERIFY(logText().contains("[script] added " + clip));
        window->runScriptItem("text");
        QTRY_VERIFY(logText().contains("[script] added Text"));
        QTRY_COMPARE(editor()->cards().size(), 2);
        const QString saved = media.filePath("script.json");
        bridge().saveWorkspace(saved, "script");
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray json = file.readAll();
        QVERIFY2(json.contains("\"videoSourceType\": 1") || json.contains("\"videoSourceType\":1"), json.left(400).constData());
        QVERIFY(json.contains("\"videoSourceType\": 5") || json.contains("\"videoSourceType\":5"));
        QVERIFY(json.contains("blue clip.mp4"));
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<InputSourcesTest>(argc, argv, "default");
}

#include "InputSourcesTest.moc"
