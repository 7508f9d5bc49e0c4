// The main window's strand wiring on the real engine: a saved strand is logged, and the output
// windows open when the window closes come back in the next launch from the settings file.
#include <QApplication>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Theme.h"
#include "app/editor/NodeEditorView.h"
#include "app/pages/StrandsPage.h"
#include "app/views/PreviewWindow.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace {
constexpr int kPlasmaSource = 12;
}

class MainWindowStrandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { halcyra::uitest::useTemporarySettings(); }

    void savedStrandsAreLoggedAndOutputWindowsComeBack() {
        EngineBridge& bridge = EngineBridge::instance();
        // Declared outside the inner scope because the id from the first launch is compared with
        // what the second one reopens.
        QString node;
        {
            // This scope is the first launch: leaving it destroys the window before the second is
            // built.
            MainWindow window(HALCYRA_DATA_DIR);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(bridge.isRunning(), 15000);
            node = bridge.addShaderSource(kPlasmaSource);
            NodeEditorView* editor = window.nodeEditorView();
            // The card appears some time after the node is added, so wait for it here; the name
            // lookup below dereferences the card pointer.
            QTRY_VERIFY(editor->cards().contains(node));
            QTest::qWait(200);
            editor->saveStrand(node);
            const QString name = editor->cards().value(node)->name;
            QTextDocument* logText = window.logPanel()->textView()->document();
            QTRY_VERIFY(logText->toPlainText().contains("[strand] saved " + name));
            QVERIFY(window.strandsView());

            editor->openPreview(node);
            QTRY_VERIFY(editor->previewWindow(node) && editor->previewWindow(node)->isVisible());
            // The preview must still be open at this point, and the stored list is read straight
            // after without polling, so closing has to write it synchronously.
            window.close();
            const QVariantList stored = QSettings().value("outputWindows/open").toList();
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored.first().toMap().value("node").toString(), node);
        }
        // The bridge is one instance for both launches; without this check the wait below could
        // pass on the first window's engine.
        QVERIFY(!bridge.isRunning());
        MainWindow second(HALCYRA_DATA_DIR);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QTRY_VERIFY_WITH_TIMEOUT(bridge.isRunning(), 15000);
        QTRY_COMPARE(second.nodeEditorView()->openPreviewIds(), QStringList{node});
    }
};

int main(int argc, char** argv) {
    // Qt applies context sharing and the default surface format only if they are set before the
    // application object exists.
    halcyra::uitest::useSharedCoreProfile();
    // Being static, the directory is removed after main's locals, the application included, are
    // destroyed.
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    QApplication app(argc, argv);
    Theme::applyTheme(app, "default");
    MainWindowStrandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowStrandsTest.moc"
