// The main window's welcome screen, guided tour, links and scripted additions on the real engine, with
// a picture of the welcome screen and of every tour step for review.
//
// `ShellOverlaysTest makeTemplates` with HALCYRA_MAKE_TEMPLATES=<folder> writes the template strands
// shipped in data/misc/templates: graphs built here, saved by the engine, with a 426 x 240 preview of
// the output. CTest leaves that tool out.
#include <QtGui/qopenglcontext_platform.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Toast.h"
#include "app/editor/NodeEditorView.h"
#include "app/settings/SettingsDialog.h"
#include "app/shell/HelpGuide.h"
#include "app/shell/WelcomeOverlay.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace {

constexpr int kPlasma = 12, kRings = 17, kPlasmaTwo = 2, kMountains = 10;  // generator sources
constexpr int kMirror = 5, kKaleidoscope = 9, kLighten = 172;            // effects

EngineBridge& bridge() {
    return EngineBridge::instance();
}

QString logText(MainWindow& window) {
    return window.logPanel()->textView()->document()->toPlainText();
}

ParameterInfo parameterNamed(const QString& nodeId, const QString& name) {
    for (const ParameterInfo& parameter : bridge().parameters(nodeId))
        if (parameter.name == name) return parameter;
    return {};
}

QPushButton* cardButton(HelpCard* card, const QString& text) {
    if (!card) return nullptr;
    for (QPushButton* button : card->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

void clickAt(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

}  // namespace

class ShellOverlaysTest : public QObject {
    Q_OBJECT

    MainWindow* window = nullptr;

    void saveShot(const QString& name) {
        QTest::qWait(120);
        halcyra::uitest::saveForReview(window->grab().toImage(), name);
    }

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        qunsetenv("HALCYRA_ADD");
        window = new MainWindow(HALCYRA_DATA_DIR);
        window->resize(1400, 860);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(bridge().isRunning(), 15000);
    }
    void cleanupTestCase() { delete window; }

    // A first launch shows the welcome screen and starts the tour; the tour's cards wait behind it.
    void welcomeScreenAtFirstLaunch() {
        WelcomeOverlay* welcome = window->welcomeOverlay();
        QTRY_VERIFY(welcome->isVisible());
        QVERIFY(window->helpGuide()->isEnabled());
        QVERIFY(QSettings().value("help/autostarted").toBool());
        QTest::qWait(400);
        QVERIFY(!window->helpGuide()->stepCard() || !window->helpGuide()->stepCard()->isVisible());

        const QList<WelcomeStrand> templates = templateStrands(HALCYRA_DATA_DIR);
        QVERIFY(templates.size() >= 2);
        QCOMPARE(welcome->templatesGrid()->count(), templates.size());
        for (const WelcomeStrand& strand : templates) QVERIFY2(QImage(strand.previewPath).size() == QSize(426, 240), qPrintable(strand.previewPath));
        QVERIFY(!welcome->recentGrid()->isVisible());
        bool emptyText = false;
        for (QLabel* label : welcome->findChildren<QLabel*>())
            emptyText = emptyText || (label->isVisible() && label->text() == "No Recent Strands\nSaved strands will appear here.");
        QVERIFY(emptyText);
        // Empty graph: Resume is inactive, New Workspace carries the outline.
        QVERIFY(!welcome->resumeCard()->isActive() && welcome->newCard()->isHighlighted());
        const QStackedWidget* stack = window->centralStack();
        QCOMPARE(welcome->geometry(), stack->rect());
        QCOMPARE(welcome->panelWidget()->size(), QSize(int(0.6 * stack->width()), int(0.8 * stack->height())));
        QTest::qWait(700);  // the heading has faded in
        saveShot("welcome-screen");
        // Over a narrow editor the title shrinks to fit the panel instead of being cut short.
        welcome->setGeometry(0, 0, 640, stack->height());
        QVERIFY2(welcome->title()->sizeHint().width() <= welcome->panelWidget()->width() - 56,
                 qPrintable(QString::number(welcome->title()->sizeHint().width())));
        saveShot("welcome-screen-narrow");
        welcome->setGeometry(stack->rect());
        QVERIFY(welcome->title()->font().pointSize() == 29);

        // Inside the panel but on no card: stays. On the backdrop: closes.
        clickAt(welcome, welcome->panelWidget()->geometry().topLeft() + QPoint(20, 20));
        QVERIFY(welcome->isVisible());
        clickAt(welcome->resumeCard(), welcome->resumeCard()->rect().center());  // inactive
        QVERIFY(welcome->isVisible());
        clickAt(welcome, QPoint(5, 5));
        QVERIFY(!welcome->isVisible());
        window->showWelcome();
        QTest::keyClick(welcome, Qt::Key_Escape);
        QVERIFY(!welcome->isVisible());

        // A template tile closes the screen and asks for that strand.
        window->showWelcome();
        QSignalSpy picked(welcome, &WelcomeOverlay::strandPicked);
        QListWidget* grid = welcome->templatesGrid();
        clickAt(grid->viewport(), grid->visualItemRect(grid->item(0)).center());
        QCOMPARE(picked.count(), 1);
        // The tile's strand: the engine's catalogue names the templates once it runs.
        QCOMPARE(picked[0][0].toString(), grid->item(0)->data(Qt::UserRole).toString());
        QVERIFY(!picked[0][0].toString().isEmpty());
        QVERIFY(!welcome->isVisible());
        QTRY_VERIFY(!bridge().graphNodes().isEmpty());  // the template's nodes
        const qsizetype fromTemplate = bridge().graphNodes().size();

        // With nodes the Resume card leads and just closes the screen.
        bridge().addShaderSource(kPlasma);
        window->showWelcome();
        QVERIFY(welcome->resumeCard()->isActive() && welcome->resumeCard()->isHighlighted());
        QVERIFY(!welcome->newCard()->isHighlighted());
        clickAt(welcome->resumeCard(), welcome->resumeCard()->rect().center());
        QVERIFY(!welcome->isVisible());
        QCOMPARE(bridge().graphNodes().size(), fromTemplate + 1);

        window->showWelcome();
        welcome->findChild<QCheckBox*>()->click();
        QCOMPARE(QSettings().value("welcome/enabled").toBool(), false);
        QVERIFY(!WelcomeOverlay::isEnabledAtLaunch());
        QTest::keyClick(welcome, Qt::Key_Escape);
        bridge().clearGraph();
    }

    // The tour follows the graph through every step, and goes back when the Blend goes.
    void tourFollowsTheGraph() {
        HelpGuide* guide = window->helpGuide();
        NodeEditorView* editor = window->nodeEditorView();
        bridge().clearGraph();
        guide->restart();
#define reach(step)                                                     \
    do {                                                                \
        QTRY_COMPARE_WITH_TIMEOUT(guide->shownStep(), int(step), 4000); \
        QTest::qWait(100);                                              \
    } while (false)
        reach(HelpGuide::Welcome);
        QVERIFY(guide->stepCard() && guide->stepCard()->isVisible());
        QVERIFY(guide->stepCard()->x() < 200);  // left, by the sidebar
        saveShot("tour-step-00-welcome");

        // Nodes are added where a drop would put them, through the editor as its drops add them.
        // Empty when the card did not come to its place.
        const auto addAt = [&](int type, bool asSource, QPointF at) -> QString {
            const QString id = editor->addShader(type, asSource, QString(), &at);
            const bool isPlaced = QTest::qWaitFor(
                [&] { return editor->cards().contains(id) && editor->cards().value(id)->pos() == at; }, 5000);
            return isPlaced ? id : QString();
        };
        const QString first = addAt(kPlasma, true, {-250, -150});
        QVERIFY(!first.isEmpty());
        reach(HelpGuide::AddEffect);
        saveShot("tour-step-01-add-effect");

        const QString effect = addAt(kLighten, false, {150, -150});
        QVERIFY(!effect.isEmpty());
        bridge().removeConnection(bridge().connections().isEmpty() ? QString() : bridge().connections()[0].id);
        reach(HelpGuide::Connect);
        QTRY_COMPARE(guide->pointerTitle(), QString("Let's connect our Source to the Effect."));
        QCOMPARE(guide->pointerTarget(), first);
        QTRY_VERIFY(guide->pointerCard() && guide->pointerCard()->isVisible());
        QVERIFY(!guide->stepCard());
        saveShot("tour-step-02-connect");

        bridge().makeConnection(first, effect, 0, 0);
        reach(HelpGuide::AddSecondSource);
        saveShot("tour-step-03-second-source");

        const QString second = addAt(kPlasmaTwo, true, {-250, 150});
        QVERIFY(!second.isEmpty());
        reach(HelpGuide::CreateBlend);
        QTRY_COMPARE(guide->pointerTitle(), QString("Create a Blend"));
        QCOMPARE(guide->pointerTarget(), effect);  // the first node that feeds nothing
        saveShot("tour-step-04-create-blend");

        // As the editor's output-to-output drag does: the blend, then its place before the graph news arrives.
        const QString blend = bridge().createBlendBetween(effect, second);
        QVERIFY(!blend.isEmpty());
        bridge().setConnectablePosition(blend, {500, 0});
        QTRY_VERIFY(editor->cards().contains(blend) && editor->cards().value(blend)->pos() == QPointF(500, 0));
        reach(HelpGuide::OpenSettings);
        QTRY_COMPARE(guide->pointerTarget(), blend);
        QCOMPARE(guide->pointerSide(), 2);
        saveShot("tour-step-05-open-settings");

        QTRY_VERIFY(editor->cards().contains(blend));
        editor->selectNode(blend);
        reach(HelpGuide::BlendMode);
        // The strength before the Mode does not count.
        const ParameterInfo strength = parameterNamed(blend, "Main Input Strength");
        bridge().setParameterValue(strength.paramId, strength.value * 0.5f);
        QCOMPARE(guide->currentStep(), int(HelpGuide::BlendMode));  // evaluated now: the engine may be slow
        QTest::qWait(300);
        QCOMPARE(guide->shownStep(), int(HelpGuide::BlendMode));
        saveShot("tour-step-06-blend-mode");

        const ParameterInfo mode = parameterNamed(blend, "Mode");
        bridge().setParameterInt(mode.paramId, mode.intValue + 1);
        reach(HelpGuide::BlendStrength);
        saveShot("tour-step-07-blend-strength");

        bridge().setParameterValue(strength.paramId, strength.value * 0.25f);
        reach(HelpGuide::CommonActions);
        saveShot("tour-step-08-common-actions");
        cardButton(guide->stepCard(), "Okay!")->click();
        reach(HelpGuide::Share);
        saveShot("tour-step-09-share");
        cardButton(guide->stepCard(), "Got it!")->click();
        reach(HelpGuide::ThankYou);
        saveShot("tour-step-10-thank-you");

        // Deleting the Blend goes back to step 4; the welcome screen hides every card.
        bridge().removeConnectable(blend);
        reach(HelpGuide::CreateBlend);
        window->showWelcome();
        QTest::qWait(300);
        QVERIFY(!guide->pointerCard() || !guide->pointerCard()->isVisible());
        QTest::keyClick(window->welcomeOverlay(), Qt::Key_Escape);

        bridge().createBlendBetween(effect, second);
        reach(HelpGuide::ThankYou);  // the progress is kept; a new Blend takes fresh baselines
        cardButton(guide->stepCard(), "Let me in!")->click();
        QVERIFY(guide->isCompleted());
        QVERIFY(QSettings().value("help/completed").toBool());
        QTRY_VERIFY(!guide->stepCard());
        bridge().clearGraph();
#undef reach
    }

    void linksOpenOnlyStrandLinks() {
        struct Case {
            QString link;
            QString slug;  // empty: ignored
        };
        const QString longest(128, 'a');
        for (const Case& c : {Case{"halcyra://strands/neon-tunnel_2", "neon-tunnel_2"},
                              Case{"HALCYRA://STRANDS/MixedCase", "MixedCase"},
                              Case{"halcyra://strands//neon/extra?x=1#top", "neon"},
                              Case{"halcyra://strands/" + longest, longest},
                              Case{"halcyra://strands/" + longest + "a", ""},
                              Case{"halcyra://strands/neon%20tunnel", ""},
                              Case{"halcyra:strands/neon", ""},
                              Case{"halcyra://other/neon", ""},
                              Case{"https://strands/neon", ""}}) {
            window->toast()->showMessage(QString(), 1);
            window->welcomeOverlay()->show();
            const qsizetype before = logText(*window).size();
            window->openLink(c.link);
            const QString line = c.slug.isEmpty() ? "[link] ignored " + c.link : "[link] opening shared strand " + c.slug;
            QTRY_VERIFY2(logText(*window).mid(before).contains(line + "\n") || logText(*window).endsWith(line),
                         qPrintable(c.link));
            // A link it opens fetches the strand (the test's web address refuses, so a later toast may
            // say so); only an ignored link says it cannot be opened.
            QCOMPARE(window->toast()->message() == "Halcyra can't open that link", c.slug.isEmpty());
            // Let the refused fetch report before the next link, so its toast cannot land on the next case.
            if (!c.slug.isEmpty())
                QTRY_VERIFY_WITH_TIMEOUT(window->toast()->message().startsWith("Couldn't load strand"), 10000);
            QCOMPARE(window->welcomeOverlay()->isVisible(), c.slug.isEmpty());
        }
        const QString before = logText(*window);
        window->openLink(QString());  // only brings the window forward
        QCOMPARE(logText(*window), before);
        window->welcomeOverlay()->hide();
    }

    void scriptItemsAddByCatalogueNameOrFile() {
        QTemporaryDir files;
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString png = files.filePath("still.png");
        QVERIFY(picture.save(png));
        NodeEditorView* editor = window->nodeEditorView();
        editor->setCatalogSource([](bool effects) {
            return effects ? QList<CatalogItem>{{"Lighten", "Basic", kLighten}, {"Plasma", "Basic", kLighten}}
                           : QList<CatalogItem>{{"Plasma", "Retro", kPlasma, true}};
        });
        bridge().clearGraph();
        struct Case {
            QString item;
            QString line;
            int nodesAdded;
        };
        for (const Case& c : {Case{"plasma", "[script] added Plasma", 1},  // the generator wins
                              Case{"LIGHTEN", "[script] added Lighten", 1},
                              Case{"file:" + png, "[script] added " + png, 1},
                              Case{"icon", "[script] added Icon", 1},  // inputs come after generators and effects
                              Case{"file:" + files.filePath("missing.png"), "[script] ERROR could not add " + files.filePath("missing.png"), 0},
                              Case{"File:" + png, "[script] ERROR no catalog entry named File:" + png, 0},
                              Case{"Nothing", "[script] ERROR no catalog entry named Nothing", 0}}) {
            const int before = int(bridge().graphNodes().size());
            window->runScriptItem(c.item);
            QTRY_VERIFY2(logText(*window).contains(c.line), qPrintable(c.item));
            QCOMPARE(int(bridge().graphNodes().size()), before + c.nodesAdded);
        }
        const QList<GraphNode> nodes = bridge().graphNodes();
        QCOMPARE(nodes.size(), 4);
        QCOMPARE(bridge().connections().size(), 1);  // the effect joined the generator's chain
        QStringList inputs;
        for (const GraphNode& node : nodes)
            if (!node.isShader && node.type != 4) inputs << QString("%1 %2").arg(node.type).arg(node.name);
        inputs.sort();
        QCOMPARE(inputs, (QStringList{"2 still.png", "3 Icon"}));
        bridge().clearGraph();
    }

    // HALCYRA_ADD items run one second apart after the engine starts, with no welcome screen or tour.
    // Missing files fail at once, so the mirror's time stamps show the schedule itself.
    void scriptedAdditionsRunOneSecondApart() {
        delete window;
        window = nullptr;
        QVERIFY(!bridge().isRunning());
        QTemporaryDir folder;
        const QString mirror = folder.filePath("mirror.log");
        const auto stampOf = [&](const QString& text) {
            QFile file(mirror);
            if (!file.open(QIODevice::ReadOnly)) return QTime();
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
                if (line.contains(text)) return QTime::fromString(line.left(12), "HH:mm:ss.zzz");
            return QTime();
        };
        const QStringList lines{"[script] ERROR could not add /missing/a.png", "[script] ERROR could not add /missing/b.png"};
        // In the first turn after the engine start, which posted the items, the test posts timers of its
        // own for the same seconds. A turn runs the timers already due when it began, the earliest due
        // first, so each item has run when the test's timer of its second runs, however late that turn.
        QStringList unrun;  // per second, "" when the item had run
        QTimer startWatch;
        startWatch.setTimerType(Qt::PreciseTimer);
        connect(&startWatch, &QTimer::timeout, [&] {
            if (!bridge().isRunning()) return;
            startWatch.stop();
            for (int k = 0; k < lines.size(); ++k)
                QTimer::singleShot((k + 1) * 1000, Qt::PreciseTimer, &startWatch, [&, k] {
                    unrun << (stampOf(lines[k]).isValid()
                                  ? QString()
                                  : QString("the item of %1 s had not run at %2")
                                        .arg(k + 1)
                                        .arg(QTime::currentTime().toString("HH:mm:ss.zzz")));
                });
            // The loop held still from 0.4 s before the first item's time to 0.4 s after it: the second
            // keeps its own time rather than one second after the late first.
            QTimer::singleShot(600, Qt::PreciseTimer, &startWatch, [] { QThread::msleep(800); });
        });
        startWatch.start(5);
        qputenv("HALCYRA_LOG", mirror.toUtf8());
        qputenv("HALCYRA_ADD", " file:/missing/a.png ;;file:/missing/b.png;");
        QSettings().remove("help/autostarted");
        QSettings().setValue("welcome/enabled", true);
        window = new MainWindow(HALCYRA_DATA_DIR);
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(bridge().isRunning(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(unrun.size(), 2, 5000);
        QCOMPARE(unrun, QStringList({QString(), QString()}));
        // Never sooner than their seconds after the start.
        const QTime started = stampOf("[engine] running at");
        const QTime first = stampOf(lines[0]), second = stampOf(lines[1]);
        QVERIFY(started.isValid());
        const int firstMs = started.msecsTo(first), secondMs = started.msecsTo(second);
        QVERIFY2(firstMs >= 950 && secondMs >= 1950 && secondMs >= firstMs,
                 qPrintable(QString("%1 and %2 ms after the start").arg(firstMs).arg(secondMs)));
        QVERIFY(!window->welcomeOverlay()->isVisible());
        QVERIFY(!window->helpGuide()->isEnabled());
        QVERIFY(!QSettings().contains("help/autostarted"));
        qunsetenv("HALCYRA_ADD");
        qunsetenv("HALCYRA_LOG");

        // "Restart Now" asks start-up for a restart and closes the window.
        window->settingsWindow()->restartBar()->findChild<QPushButton*>()->click();
        QVERIFY(qApp->property("restartRequested").toBool());
        QVERIFY(!window->isVisible());
        qApp->setProperty("restartRequested", false);
    }

    // Tool mode: writes the template strands into HALCYRA_MAKE_TEMPLATES.
    void makeTemplates() {
        const QString folder = qEnvironmentVariable("HALCYRA_MAKE_TEMPLATES");
        if (folder.isEmpty()) QSKIP("HALCYRA_MAKE_TEMPLATES not set");
        QVERIFY(QDir().mkpath(folder));
        bridge().setResolution(0);  // 426 x 240
        QTRY_COMPARE(bridge().outputSize(), QSize(426, 240));
        struct Template {
            QString name;
            std::function<QString()> build;  // returns the node to preview
        };
        const QList<Template> templates{
            {"Plasma Kaleidoscope", [] { return bridge().addShader(kKaleidoscope, bridge().addShaderSource(kPlasma)); }},
            {"Mirrored Mountains", [] { return bridge().addShader(kMirror, bridge().addShaderSource(kMountains)); }},
            {"Rings Blend",
             [] { return bridge().createBlendBetween(bridge().addShaderSource(kRings), bridge().addShaderSource(kPlasmaTwo)); }},
        };
        QTemporaryDir work;
        for (const Template& t : templates) {
            bridge().clearGraph();
            const QString shown = t.build();
            QVERIFY(!shown.isEmpty());
            StageWidget stage;
            stage.resize(426, 240);
            stage.show();
            QVERIFY(QTest::qWaitForWindowExposed(&stage));
            stage.setSource(shown);
            QTRY_VERIFY_WITH_TIMEOUT(stage.shownFrames() > 30, 20000);
            QImage preview = stage.grabFramebuffer().scaled(426, 240);
            QVERIFY(preview.save(QDir(folder).filePath(t.name + ".png")));

            const QString saved = work.filePath("workspace.json");
            QVERIFY(bridge().saveWorkspace(saved, t.name));
            QFile file(saved);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QJsonObject workspace = QJsonDocument::fromJson(file.readAll()).object();
            QJsonObject strand;
            for (const char* member : {"connections", "parameters", "shaders", "sources"})
                strand.insert(member, workspace.value(member));
            strand.insert("configType", "strand");
            strand.insert("preview", t.name + ".png");
            strand.insert("resolution", bridge().outputResolution());
            QFile out(QDir(folder).filePath(t.name + ".json"));
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(QJsonDocument(strand).toJson(QJsonDocument::Indented));
        }
        bridge().clearGraph();
        bridge().setResolution(3);
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<ShellOverlaysTest>(argc, argv, "default");
}

#include "ShellOverlaysTest.moc"
