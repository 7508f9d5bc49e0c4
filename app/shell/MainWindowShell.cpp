// The main window's share of the rest of the shell: the settings window, the update check, the welcome
// screen, the guided tour and the scripted additions of HALCYRA_ADD.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "app/ActionBar.h"
#include "app/MainWindow.h"
#include "app/Screenshots.h"
#include "app/Toast.h"
#include "app/browser/BrowserPanel.h"
#include "app/editor/NodeEditorView.h"
#include "app/inspector/InspectorPanel.h"
#include "app/settings/SettingsDialog.h"
#include "app/shell/HelpGuide.h"
#include "app/shell/UpdateCheck.h"
#include "app/shell/WelcomeOverlay.h"
#include "bridge/EngineBridge.h"

namespace {

// Counted from buildShell, not from the start of the engine, because the single-shot timer is set
// there.
constexpr int kUpdateCheckDelayMs = 5000;
constexpr int kScriptIntervalMs = 1000;

// Either variable, when not empty, marks an automated launch. afterEngineStart then leaves out the
// welcome screen and the tour, which would otherwise cover the editor during the run.
bool scriptedRun() {
    return !qEnvironmentVariableIsEmpty("HALCYRA_ADD") || !qEnvironmentVariableIsEmpty("HALCYRA_STRESS");
}

}  // namespace

// The welcome screen must exist before the tour takes it through setOverlay, and the stack, node
// editor, action bar and sidebar button used here must be created before this call. Engine data is
// read inside callbacks rather than here, so a panel gets the state at the moment it asks.
void MainWindow::buildShell() {
    settingsDialog = new SettingsDialog(this);
    connect(settingsDialog, &SettingsDialog::restartRequested, this, &MainWindow::requestRestart);
    SettingsMidiSource midi;
    midi.inputs = [] {
        QList<SettingsMidiSource::Input> inputs;
        for (const MidiInputInfo& input : EngineBridge::instance().midiInputs()) inputs.append({input.name, input.open});
        return inputs;
    };
    midi.assignments = [] {
        QList<SettingsMidiSource::Assignment> assignments;
        for (const MidiAssignmentInfo& a : EngineBridge::instance().midiAssignments())
            assignments.append({a.paramId, a.parameterName, a.ownerName, a.descriptor});
        return assignments;
    };
    midi.removeBinding = [](const QString& paramId) { EngineBridge::instance().removeMidiBinding(paramId); };
    settingsDialog->setMidiSource(midi);

    updateCheck = new UpdateCheck(this);
    connect(updateCheck, &UpdateCheck::available, this, &MainWindow::showUpdateAvailable);
    // The check object is the timer's context, so the call is dropped if that object is destroyed
    // first. The available signal has to be connected before this runs, since check() can emit it
    // at once from the cached answer.
    QTimer::singleShot(kUpdateCheckDelayMs, updateCheck, [this] { updateCheck->check(false); });

    welcome = new WelcomeOverlay(stack);
    const QString data = dataPath;
    // The engine's strand catalogue once it runs; the data folder's templates before.
    auto strandsOf = [](const QList<StrandInfo>& list) {
        QList<WelcomeStrand> strands;
        for (const StrandInfo& strand : list) strands.append({strand.id, strand.name, strand.previewPath});
        return strands;
    };
    // showAnimated calls both functions every time it runs, so the grids follow the current
    // strands. The fallback depends on an empty engine list, not on whether the engine runs: an
    // engine without templates also leads to the folder's files.
    welcome->setStrandSource({[data, strandsOf] {
                                  const QList<StrandInfo> engineTemplates = EngineBridge::instance().strandTemplates();
                                  return engineTemplates.isEmpty() ? templateStrands(data) : strandsOf(engineTemplates);
                              },
                              [strandsOf] { return strandsOf(EngineBridge::instance().strands()); }});
    connect(welcome, &WelcomeOverlay::newRequested, this, &MainWindow::onNew);
    connect(welcome, &WelcomeOverlay::openRequested, this, &MainWindow::onOpen);
    connect(welcome, &WelcomeOverlay::strandPicked, nodeEditor,
            [this](const QString& strandId) { nodeEditor->loadStrand(strandId); });

    HelpGuidePanels panels;
    panels.parameterRowRect = [this](const QString& paramId) {
        // Tested on each call, not once here, because the tour keeps asking while it runs. An
        // empty rectangle tells it that the row is not shown.
        return inspectorView ? inspectorView->parameterRowRect(paramId) : QRect();
    };
    panels.setBrowserTab = [this](int tab) {
        if (browserPanel) browserPanel->setTab(tab);
    };
    guide = new HelpGuide(stack, nodeEditor, panels, this);
    guide->setOverlay(welcome);
    connect(guide, &HelpGuide::enabledChanged, actionBar, &ActionBar::setHelpActive);
    // The click flips the guide's own state and the button is set through enabledChanged, so the
    // two stay in step when other code switches the tour.
    connect(actionBar, &ActionBar::helpToggled, guide, [this] { guide->setEnabled(!guide->isEnabled()); });
    connect(guide, &HelpGuide::sidebarNeeded, this, [this] {
        // click() also emits clicked, which setChecked would not. The test comes first because a
        // click on a checked button would uncheck it and close the sidebar the tour needs.
        if (!sidebarButton->isChecked()) sidebarButton->click();
    });
}

// Schedules the scripted additions one second apart, then opens the interactive start screens.
// With HALCYRA_ADD set to "A;B", A is added after 1000 ms and B after 2000 ms. The timers must be
// set before the early return below, since a script makes scriptedRun() true.
void MainWindow::afterEngineStart() {
    const QStringList items = qEnvironmentVariable("HALCYRA_ADD").split(';', Qt::SkipEmptyParts);
    for (int k = 0; k < items.size(); ++k) {
        const QString item = items[k].trimmed();
        // Precise: a coarse timer of two seconds or more may fire up to 5 % early.
        QTimer::singleShot((k + 1) * kScriptIntervalMs, Qt::PreciseTimer, this,
                           [this, item] { runScriptItem(item); });
    }
    if (scriptedRun()) return;
    // A launch that went back to the stage stays there; the welcome screen is the editor's.
    if (WelcomeOverlay::isEnabledAtLaunch() && !stageMode) showWelcome();
    guide->autoStart();
}

void MainWindow::showSettings() {
    // The one dialog made in buildShell is reused, so it may already be open behind another
    // window; raise and activateWindow bring it forward in that case.
    settingsDialog->show();
    settingsDialog->raise();
    settingsDialog->activateWindow();
}

void MainWindow::showWelcome() {
    if (stageButton->isChecked()) stageButton->setChecked(false);  // its choices open the editor's work
    // The overlay is sized before showAnimated, which lays out its panel from the current width
    // and height.
    welcome->setGeometry(stack->rect());
    welcome->showAnimated();
}

void MainWindow::requestRestart() {
    // Kept on the application object, which outlives this window, and set before close() so that
    // code run by the closing can already read it.
    qApp->setProperty("restartRequested", true);
    close();
}

// Adds one entry of the script: "file:" followed by a path adds a file source, and other text is
// looked up by name, ignoring case. Success and failure both go to the log, which is the only
// report a script gets.
void MainWindow::runScriptItem(const QString& item) {
    if (item.startsWith("file:")) {
        const QString path = item.mid(5);
        const QString id = nodeEditor->addFileSource(path, nullptr);
        log(QString("[script] %1 %2").arg(id.isEmpty() ? "ERROR could not add" : "added", path));
        return;
    }
    // Generators, then effects, then inputs.
    const CatalogSource& catalog = nodeEditor->catalogSource();
    for (int list = 0; list < 3; ++list) {
        // Without a catalog function the two shader lists are skipped, but the engine's inputs are
        // still searched.
        if (list < 2 && !catalog) continue;
        const QList<CatalogItem> entries = list < 2 ? catalog(list == 1) : EngineBridge::instance().inputCatalog();
        for (const CatalogItem& entry : entries) {
            if (entry.name.compare(item, Qt::CaseInsensitive) != 0) continue;
            // Said after the addition: a refused one (a webcam without a camera) is no addition.
            const bool isAdded = !addCatalogItem(entry).isEmpty();
            log(QString("[script] %1 %2").arg(isAdded ? "added" : "ERROR could not add", entry.name));
            // The search ends at the first matching name even if the addition was refused, so an
            // entry of the same name in a later list is not tried.
            return;
        }
    }
    log("[script] ERROR no catalog entry named " + item);
}

// Returns the new node's id, or an empty string when the engine is not running or the addition
// failed; runScriptItem relies on that to tell the two apart from success.
QString MainWindow::addCatalogItem(const CatalogItem& item) {
    if (!EngineBridge::instance().isRunning()) return {};
    // An effect is attached after the selected node, or after the end of the chain when nothing is
    // selected. A source gets an empty upstream and an input gets none.
    const QString upstream = selectedNodeId.isEmpty() ? EngineBridge::instance().chainEndFor() : selectedNodeId;
    const QString id = item.isInput ? nodeEditor->addInputSource(item.type, nullptr)
                                    : nodeEditor->addShader(item.type, item.isSource,
                                                            item.isSource ? QString() : upstream, nullptr);
    if (!id.isEmpty()) {
        if (welcome) welcome->hide();
    } else if (!item.isInput) {  // the node editor says why an input was not added
        log("[graph] ERROR could not add node");
    }
    return id;
}

// Picks the node to capture: the selected one, else the last shader node in the published list,
// else the last node of any kind. The result is empty only when nothing is selected and the graph
// has no nodes.
QString MainWindow::screenshotNodeId() const {
    if (!selectedNodeId.isEmpty()) return selectedNodeId;
    const QList<GraphNode> nodes = EngineBridge::instance().publishedGraphNodes();
    QString nodeId;
    for (const GraphNode& node : nodes)
        if (node.isShader) nodeId = node.id;  // the last effect
    if (nodeId.isEmpty() && !nodes.isEmpty()) nodeId = nodes.last().id;
    return nodeId;
}

// Grabs the node's frame at the engine's output size, not at its size on screen, and saves it.
// Without a node it returns silently; a null image means there is no frame to save, and the user
// is told so.
void MainWindow::captureScreenshot() {
    EngineBridge& bridge = EngineBridge::instance();
    const QString nodeId = screenshotNodeId();
    if (nodeId.isEmpty()) return;
    const QImage image = nodeEditor->grabFrame(nodeId, bridge.outputSize());
    if (image.isNull()) {
        toastView->showMessage("Nothing to capture yet", 2500);
        return;
    }
    const QString path = saveScreenshot(image, this);
    if (path.isEmpty()) {
        // With a folder set the write failed; without one the user cancelled the folder question.
        if (!screenshotFolder().isEmpty()) toastView->showMessage("Couldn't save the screenshot", 5000);
        return;
    }
    // The flash comes after the file is written, so it confirms a saved picture and not just an
    // attempt.
    flashWidget(stack);
    toastView->showMessage(
        "Screenshot saved to " + QDir::toNativeSeparators(QFileInfo(path).absolutePath()), 2500);
    log("[screenshot] " + path);
}
