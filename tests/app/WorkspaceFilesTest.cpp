// Workspace files through the main window on the real engine: save and open round trips, the recent
// list, the recent menu, and failures that are reported as failures and lose nothing.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QFileDialog>
#include <QImage>
#include <QTimer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <memory>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Toast.h"
#include "app/WorkspaceFiles.h"
#include "app/editor/NodeEditorView.h"
#include "app/editor/NodeItems.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace {

constexpr int kPlasmaSource = 12;
constexpr int kLighten = 172;

EngineBridge& bridge() {
    return EngineBridge::instance();
}

// What a save must keep: every node with its kind and name, and every connection.
QStringList graphSnapshot() {
    QStringList lines;
    for (const GraphNode& node : bridge().graphNodes())
        lines << QString("node %1 %2 %3 %4").arg(node.id, node.name).arg(node.isShader).arg(node.type);
    for (const GraphConnection& connection : bridge().connections())
        lines << QString("link %1 -> %2 %3").arg(connection.from, connection.to).arg(connection.inputSlot);
    lines.sort();
    return lines;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class WorkspaceFilesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindow> window;
    QTemporaryDir folder;

    WorkspaceFiles& files() { return *window->workspaceFiles(); }
    QString logText() const { return window->logPanel()->textView()->document()->toPlainText(); }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // The nodes the node editor shows cards for, sorted.
    QStringList canvasIds() const {
        QStringList ids;
        for (QGraphicsItem* item : window->nodeEditorView()->scene()->items())
            if (auto* card = dynamic_cast<NodeItem*>(item)) ids << card->id;
        ids.sort();
        return ids;
    }

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        window = std::make_unique<MainWindow>(HALCYRA_DATA_DIR);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(bridge().isRunning(), 15000);
    }

    void cleanupTestCase() { window.reset(); }

    void saveThenOpenGivesTheSameGraph() {
        const QString plasma = bridge().addShaderSource(kPlasmaSource);
        bridge().addShader(kLighten, plasma);
        const QStringList saved = graphSnapshot();
        QCOMPARE(saved.size(), 3);

        const QString show = path("late.set.json");
        QVERIFY(files().saveWorkspaceAs(show));
        QCOMPARE(files().currentFile(), show);
        QCOMPARE(window->windowTitle(), QString("late.set — Halcyra"));
        QTRY_VERIFY(logText().contains("[file] saved " + show));
        QCOMPARE(window->toast()->message(), QString("Saved late.set"));

        window->onNew();
        QVERIFY(bridge().graphNodes().isEmpty());
        QCOMPARE(window->windowTitle(), QString("Halcyra"));
        QVERIFY(files().currentFile().isEmpty());
        QTRY_VERIFY(logText().contains("[file] new graph"));
        QCOMPARE(WorkspaceFiles::recentFiles().value(0), show);  // New keeps the list

        QSignalSpy opened(&files(), &WorkspaceFiles::opened);
        QVERIFY(window->openWorkspace(show));
        QCOMPARE(graphSnapshot(), saved);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(files().currentFile(), show);
        QTRY_VERIFY(logText().contains("[file] opened " + show));

        // Save writes the current file again; the list is not reordered by it.
        bridge().addShaderSource(kPlasmaSource);
        const QStringList grown = graphSnapshot();
        QVERIFY(files().save());
        window->onNew();
        QVERIFY(window->openWorkspace(show));
        QCOMPARE(graphSnapshot(), grown);

        // Opening over another graph: the canvas shows the opened graph's cards and no card of the
        // graph before, without waiting for another change.
        window->onNew();
        const QString other = bridge().addShaderSource(kPlasmaSource);
        QTRY_VERIFY(canvasIds().contains(other));
        QVERIFY(window->openWorkspace(show));
        QStringList openedIds;
        for (const GraphNode& node : bridge().graphNodes()) openedIds << node.id;
        openedIds.sort();
        QVERIFY(!openedIds.contains(other));
        QTRY_COMPARE_WITH_TIMEOUT(canvasIds(), openedIds, 2000);
        halcyra::uitest::saveForReview(window->grab().toImage(), "workspace-opened");
    }

    // The open, save and image dialogs start where the user last chose a file of their kind, and in
    // the home folder before that (never in the program's working folder).
    void dialogsOpenInTheLastFolderUsed() {
        QSettings().remove("dialogs/workspace");
        QSettings().remove("dialogs/image");
        files().setCurrentFile(QString());
        QVERIFY(QDir().mkpath(path("shows")) && QDir().mkpath(path("pictures")));
        QString seen;
        // Answers the next file dialog: notes the folder it shows, then chooses `choice` or cancels.
        auto answer = [&seen](const QString& choice) {
            seen.clear();
            auto* poll = new QTimer;
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, choice] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                seen = dialog->directory().absolutePath();
                if (choice.isEmpty()) {
                    dialog->reject();
                } else {
                    dialog->selectFile(choice);
                    QMetaObject::invokeMethod(dialog, "accept");  // protected in QFileDialog, a slot still
                }
                poll->deleteLater();
            });
            poll->start();
        };
        const QString home = QDir::homePath();
        answer(QString());
        files().open();
        QCOMPARE(seen, home);

        const QString show = QDir(path("shows")).filePath("club.json");
        answer(show);
        QVERIFY(files().saveAs());
        QCOMPARE(seen, home);
        QCOMPARE(files().currentFile(), show);
        files().setCurrentFile(QString());
        answer(QString());
        QVERIFY(!files().saveAs());
        QCOMPARE(seen, path("shows"));
        answer(QString());
        files().open();
        QCOMPARE(seen, path("shows"));

        // The image dialog keeps its own folder; a folder removed meanwhile sends it home again.
        const QString picture = QDir(path("pictures")).filePath("still.png");
        QImage(8, 8, QImage::Format_RGB32).save(picture);
        NodeEditorView* editor = window->nodeEditorView();
        answer(picture);
        const QString image = editor->addInputSource(2, nullptr);
        QCOMPARE(seen, home);
        answer(QString());
        editor->addInputSource(2, nullptr);
        QCOMPARE(seen, path("pictures"));
        QVERIFY(QDir(path("pictures")).removeRecursively());
        answer(QString());
        editor->addInputSource(2, nullptr);
        QCOMPARE(seen, home);
        if (!image.isEmpty()) bridge().removeConnectable(image);
    }

    void recentListKeepsTheTenNewest() {
        QSettings().remove("workspaces/recent");
        QStringList saved;
        for (int i = 1; i <= 11; ++i) {
            saved << path(QString("show %1.json").arg(i));
            QVERIFY(files().saveWorkspaceAs(saved.last()));
        }
        QStringList expected;
        for (int i = 11; i >= 2; --i) expected << saved[i - 1];
        QCOMPARE(WorkspaceFiles::recentFiles(), expected);

        // Saving one again moves it to the top, once; letter case makes another entry.
        QVERIFY(files().saveWorkspaceAs(saved[4]));
        QCOMPARE(WorkspaceFiles::recentFiles().first(), saved[4]);
        QCOMPARE(WorkspaceFiles::recentFiles().count(saved[4]), 1);
        QCOMPARE(WorkspaceFiles::recentFiles().size(), 10);
        QVERIFY(files().saveWorkspaceAs(path("SHOW 5.json")));
        QCOMPARE(WorkspaceFiles::recentFiles().mid(0, 2), QStringList({path("SHOW 5.json"), saved[4]}));

        // The menu: names, tool tips, gone files disabled, Clear Menu.
        QFile::remove(saved[10]);
        QMenu menu;
        files().rebuildRecentMenu(&menu);
        const QList<QAction*> actions = menu.actions();
        QCOMPARE(actions.size(), 12);
        QCOMPARE(actions[0]->text(), QString("SHOW 5"));
        QCOMPARE(actions[1]->toolTip(), saved[4]);
        for (QAction* action : actions)
            if (action->toolTip() == saved[10]) QVERIFY(!action->isEnabled());
        QCOMPARE(actions.last()->text(), QString("Clear Menu"));
        actions.last()->trigger();
        files().rebuildRecentMenu(&menu);
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), QString("No Recent Workspaces"));
        QVERIFY(!menu.actions().first()->isEnabled());
    }

    void aFailedSaveIsAFailure() {
        const QString show = path("kept/show.json");
        QDir().mkpath(path("kept"));
        QVERIFY(files().saveWorkspaceAs(show));
        const QByteArray before = contents(show);
        QVERIFY(!before.isEmpty());
        const QStringList recent = WorkspaceFiles::recentFiles();

        // A read-only folder, and a file-size limit of 64 bytes for this process, which makes the
        // write fail for the super-user as well.
        QFile::setPermissions(path("kept"), QFile::ReadOwner | QFile::ExeOwner);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previousLimit{};
        getrlimit(RLIMIT_FSIZE, &previousLimit);
        rlimit small = previousLimit;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
        bridge().addShaderSource(kPlasmaSource);

        const QString other = path("kept/other.json");
        QVERIFY(!files().saveWorkspaceAs(other));
        QTRY_VERIFY(logText().contains("[file] ERROR could not save " + other));
        QCOMPARE(files().currentFile(), show);

        QVERIFY(!files().save());
        QTRY_VERIFY(logText().contains("[file] ERROR could not save " + show));
        QVERIFY(!logText().contains("[file] saved " + other));
        QCOMPARE(window->toast()->message(), QString("Couldn't save show.json"));
        QCOMPARE(files().currentFile(), show);
        QCOMPARE(window->windowTitle(), QString("show — Halcyra"));
        QCOMPARE(contents(show), before);
        QCOMPARE(WorkspaceFiles::recentFiles(), recent);
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        QFile::setPermissions(path("kept"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void aBrokenFileChangesNothing() {
        const QString current = files().currentFile();
        const QStringList graph = graphSnapshot();
        const QStringList recent = WorkspaceFiles::recentFiles();
        const QString broken = path("broken.json");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ \"sources\": [1, 2,");
        file.close();

        // The document is parsed and loaded in memory: nothing lands in the temporary folder.
        const QStringList tempBefore = QDir::temp().entryList(QDir::Files);
        QVERIFY(!window->openWorkspace(broken));
        QVERIFY(!window->openWorkspace(path("missing.json")));
        QCOMPARE(QDir::temp().entryList(QDir::Files), tempBefore);

        QTRY_VERIFY(logText().contains("[file] ERROR could not open " + broken));
        QCOMPARE(window->toast()->message(), QString("Couldn't open missing.json"));
        QCOMPARE(graphSnapshot(), graph);
        QCOMPARE(files().currentFile(), current);
        QCOMPARE(WorkspaceFiles::recentFiles(), recent);
        halcyra::uitest::saveForReview(window->grab().toImage(), "workspace-open-failed-toast");
    }

    void nothingWithoutAnEngine() {
        window.reset();
        QVERIFY(!bridge().isRunning());
        QVERIFY(!bridge().saveWorkspace(path("stopped.json"), "stopped"));
        QVERIFY(!QFile::exists(path("stopped.json")));
    }
};

int main(int argc, char** argv) {
    halcyra::uitest::useSharedCoreProfile();
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    // A private temporary folder, so the test can see what lands in it.
    static QTemporaryDir temp;
    qputenv("TMPDIR", temp.path().toUtf8());
    QApplication app(argc, argv);
    WorkspaceFilesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "WorkspaceFilesTest.moc"
