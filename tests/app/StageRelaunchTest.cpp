// Stage mode left on comes back at the next start, its strips showing their own nodes: a white and a
// black chain are set up in one main window, left in stage mode, and the window quits (the engine
// saves); a second main window on the same app-data folder then starts as a relaunch would, with the
// welcome screen on at launch. A workspace opened after leaving stage mode starts the next launch in
// the node editor.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/MainWindow.h"
#include "app/WorkspaceFiles.h"
#include "app/shell/WelcomeOverlay.h"
#include "app/stage/ChannelStrip.h"
#include "app/stage/StageView.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

using namespace halcyra::uitest;

constexpr int kTimeScale = HALCYRA_TIMEOUT_SCALE;
// What the window waits for here comes in the end unless the program hangs: on a loaded machine a
// relaunched window has taken 11 s to put its strips' first pictures on screen.
constexpr int kHangMs = 60000 * kTimeScale;

// A plasma through a Lighten or Darken at full amount: white or black.
QString addSolidChain(int filter) {
    return addFilter(filter, bridge().addShaderSource(kPlasmaSource), 1.0f);
}

QJsonObject savedLayout() {
    QFile file(QDir(qEnvironmentVariable("HALCYRA_APPDATA")).filePath("config.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("layout").toObject();
}

// A main window started as the program starts one, with its engine running.
std::unique_ptr<MainWindow> launch() {
    auto window = std::make_unique<MainWindow>(HALCYRA_DATA_DIR);
    window->resize(1400, 900);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get(), kHangMs)) return nullptr;
    if (!QTest::qWaitFor([] { return bridge().isRunning(); }, kHangMs)) return nullptr;
    return window;
}

}  // namespace

class StageRelaunchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { halcyra::uitest::useTemporarySettings(); }

    void stripsShowTheirNodesAfterARelaunchIntoStageMode() {
        QTemporaryDir folder;
        const QString saved = QDir(folder.path()).filePath("on-stage.json");
        QString white, black;
        {
            std::unique_ptr<MainWindow> window = launch();
            QVERIFY(window);
            bridge().setResolution(0);  // small frames keep the software renderer quick
            white = addSolidChain(kLighten);
            black = addSolidChain(kDarken);
            window->stageModeButton()->click();
            QVERIFY(window->workspaceFiles()->saveWorkspaceAs(saved));
        }  // quits: the engine saves, stage mode on
        QVERIFY(!bridge().isRunning());
        QCOMPARE(savedLayout().value("stageModeEnabled").toBool(), true);

        std::unique_ptr<MainWindow> window = launch();
        QVERIFY(window);
        auto* stage = window->findChild<StageView*>();
        QVERIFY(stage);
        QTRY_VERIFY_WITH_TIMEOUT(stage->isVisible(), kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(stage->stripMap().size(), 4, kHangMs);
        // Read as the screen shows them: each preview's own picture is right in any case, what the
        // window puts together from them was not.
        for (const auto& [id, level] : {std::pair{white, 255}, std::pair{black, 0}}) {
            StageWidget* preview = stage->stripMap().value(id)->preview();
            const uint64_t shown = preview->shownFrames();
            QTRY_VERIFY_WITH_TIMEOUT(preview->shownFrames() >= shown + 3, kHangMs);
            // A busy machine may put the window together long after those frames: until then the
            // screen shows the window's background there. A wrong picture never turns right. Only the
            // preview's part of the window is read, so that each look is quick.
            const QRect area(preview->mapTo(window.get(), QPoint(0, 0)), preview->size());
            QRgb pixel = 0;
            const auto showsLevel = [&] {
                const QImage screen = window->screen()
                                          ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
                                          .toImage();
                pixel = screen.isNull() ? 0 : screen.pixel(screen.width() / 2, screen.height() / 2);
                return !screen.isNull() && near(pixel, level, 8);
            };
            QTRY_VERIFY2_WITH_TIMEOUT(
                showsLevel(),
                qPrintable(QString("the strip of %1 shows %2 on screen, not %3").arg(id).arg(pixel, 8, 16).arg(level)),
                kHangMs);
        }
        halcyra::uitest::saveForReview(window->screen()->grabWindow(window->winId()).toImage(), "stage-after-relaunch");

        // The welcome screen (on at every launch here) is the editor's: showing it leaves the stage,
        // entering the stage puts it away.
        QVERIFY(!window->welcomeOverlay()->isVisible());
        window->showWelcome();
        QVERIFY(!window->stageModeButton()->isChecked());
        QVERIFY(window->welcomeOverlay()->isVisible());
        window->stageModeButton()->click();
        QVERIFY(!window->welcomeOverlay()->isVisible());

        // Leaving stage mode, then opening the workspace saved on the stage: the next start shows
        // the node editor, as the window did when it quit.
        window->stageModeButton()->click();
        QVERIFY(window->openWorkspace(saved));
        QVERIFY(!window->stageModeButton()->isChecked());
        window.reset();
        QCOMPARE(savedLayout().value("stageModeEnabled").toBool(), false);
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<StageRelaunchTest>(argc, argv);
}
#include "StageRelaunchTest.moc"
