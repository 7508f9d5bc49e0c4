#include "app/MainWindow.h"

#include <QtGui/qopenglcontext_platform.h>

#include <QApplication>
#include <QDateTime>
#include <QAction>
#include <QFile>
#include <QGraphicsScene>
#include <QLabel>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "app/ActionBar.h"
#include "app/KeyboardFilter.h"
#include "app/LogPanel.h"
#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/Toast.h"
#include "app/ViewState.h"
#include "app/inspector/ShaderCodeEditor.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/OscillatorsPage.h"
#include "app/WorkspaceFiles.h"
#include "app/browser/BrowserPanel.h"
#include "app/editor/NodeEditorView.h"
#include "app/panels/AudioPanel.h"
#include "app/stage/StageView.h"
#include "app/PanelWiring.h"
#include "app/shell/WelcomeOverlay.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"

// Counts the paints of one widget, for the frame-rate overlay.
class PaintCounter : public QObject {
public:
    using QObject::QObject;
    int takeCount() { return std::exchange(count, 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    int count = 0;
};

namespace {

constexpr int kRefusalNoticeMs = 5000;

const QRegularExpression& strandSlug() {
    static const QRegularExpression slug("^[A-Za-z0-9_-]{1,128}$");
    return slug;
}

}  // namespace

MainWindow::MainWindow(const QString& dataPath) : dataPath(dataPath) {
    static const bool isWired = (connectPanels(), true);
    (void)isWired;
    setWindowTitle("Halcyra");
    resize(1600, 1000);

    const QString mirrorPath = qEnvironmentVariable("HALCYRA_LOG");
    if (!mirrorPath.isEmpty()) {
        logMirror = new QFile(mirrorPath, this);
        if (!logMirror->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            delete logMirror;
            logMirror = nullptr;
        }
    }

    stack = new QStackedWidget;
    nodeEditor = new NodeEditorView(stack);
    paintCounter = new PaintCounter(this);
    nodeEditor->viewport()->installEventFilter(paintCounter);
    nodeEditor->setObjectName("nodeEditor");
    editorPage = nodeEditor;
    connect(nodeEditor, &NodeEditorView::nodeSelected, this, &MainWindow::onNodeSelected);
    connect(nodeEditor, &NodeEditorView::editShaderRequested, this,
            [this](const QString& id, const QString& name) { editShader(id, name); });
    connect(nodeEditor, &NodeEditorView::logged, this, &MainWindow::log);
    connect(nodeEditor, &NodeEditorView::refused, this, &MainWindow::reportRefusal);
    stageView = new StageView(nodeEditor, stack);
    stagePage = stageView;
    connect(stageView, &StageView::exitRequested, this, [this] { setStageMode(false); });
    // The stage lists and closes the node editor's output windows and captures frames through it.
    stageView->setHooks({[this] { return nodeEditor->openPreviewIds(); },
                         [this](const QString& id) { nodeEditor->closePreview(id); },
                         [this](const QString& id, QSize size) { return nodeEditor->grabFrame(id, size); }});
    stack->addWidget(editorPage);
    stack->addWidget(stagePage);

    actionBar = new ActionBar(stack);
    connect(actionBar, &ActionBar::undo, this, [] { EngineBridge::instance().undo(); });
    connect(actionBar, &ActionBar::redo, this, [] { EngineBridge::instance().redo(); });
    connect(actionBar, &ActionBar::screenshot, this, &MainWindow::captureScreenshot);
    connect(actionBar, &ActionBar::clearAll, this, [this] {
        onNew();
        // The canvas takes the keys again, so Ctrl+Z at once brings the graph back wherever the focus
        // was (a field of the inspector that went with the nodes, the log).
        editorPage->setFocus(Qt::OtherFocusReason);
    });
    connect(actionBar, &ActionBar::zoomToFit, nodeEditor, &NodeEditorView::zoomToFit);
    toastView = new Toast(stack);

    fpsLabel = new QLabel(stack);
    fpsLabel->setStyleSheet(QString("QLabel { background: %1; color: %2; border-radius: 6px; padding: 4px 8px; "
                                    "font-family: Consolas; font-size: 8pt; }")
                                .arg(QColor(30, 36, 51, 220).name(QColor::HexArgb), Theme::text.name()));
    fpsLabel->move(8, 8);
    fpsLabel->hide();

    buildPanels();

    workspace = new WorkspaceFiles(this, toastView, [this](const QString& text) { log(text); });
    connect(workspace, &WorkspaceFiles::currentFileChanged, this, [this](const QString& path) {
        setWindowTitle(path.isEmpty() ? QString("Halcyra") : WorkspaceFiles::displayName(path) + " — Halcyra");
        workspaceLabel->setText(path.isEmpty() ? QString() : WorkspaceFiles::displayName(path));
    });

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildMenus();
    column->addWidget(buildToolbar());
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QString("background: %1;").arg(Theme::border.name()));
    column->addWidget(line);
    column->addWidget(verticalSplitter, 1);
    setCentralWidget(central);

    connect(&EngineBridge::instance(), &EngineBridge::graphChanged, this, &MainWindow::refreshGraph);
    installKeyboard();
    buildShell();
    keepViewState(*this);
    QTimer::singleShot(0, this, &MainWindow::startEngine);

    statsTimer = new QTimer(this);
    connect(statsTimer, &QTimer::timeout, this, &MainWindow::sampleStats);
    statsTimer->start(1000);
    uiStateTimer = new QTimer(this);
    connect(uiStateTimer, &QTimer::timeout, this, &MainWindow::updateUiState);
    uiStateTimer->start(250);
}

void MainWindow::buildPanels() {
    // The browser's frame: the splitter sizes it, the browser panel fills it.
    browser = new QWidget(this);
    browser->setObjectName("browser");
    // The catalogue browser fills the browser's place; a picked item becomes a node.
    browserPanel = new BrowserPanel(browser);
    auto* browserLayout = new QVBoxLayout(browser);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    browserLayout->addWidget(browserPanel);
    connect(browserPanel, &BrowserPanel::itemPicked, this, [this](const CatalogItem& item) { addCatalogItem(item); });
    buildStrandPages();
    // The inspector follows the node editor's selection and asks the window for nodes and edits.
    inspectorView = new InspectorPanel(this);
    inspector = inspectorView;
    inspector->hide();
    connect(nodeEditor, &NodeEditorView::selectionChanged, inspectorView, &InspectorPanel::showNodes);
    connect(inspectorView, &InspectorPanel::deselectRequested, this, [this] { nodeEditor->scene()->clearSelection(); });
    connect(inspectorView, &InspectorPanel::nodeRequested, this, [this](const QString& id) {
        nodeEditor->selectNode(id);  // quiet: the panel and the window follow here
        inspectorView->showNodes({id});
        onNodeSelected(id);
    });
    connect(inspectorView, &InspectorPanel::graphMayChange, this, &MainWindow::refreshGraph);
    connect(inspectorView, &InspectorPanel::editShaderRequested, this,
            [this](const QString& id, const QString& name) { editShader(id, name); });
    connect(inspectorView, &InspectorPanel::clearFeedbackRequested, this,
            [](const QString& id) { EngineBridge::instance().clearFeedbackBuffer(id); });
    connect(inspectorView, &InspectorPanel::resetBounceRequested, this,
            [](const QString& id) { EngineBridge::instance().resetBouncePosition(id); });
    connectSourcePanels(*inspectorView);
    inspectorView->setCatalogSource(nodeEditor->catalogSource());
    // The oscillators page is the browser's third tab; a card's title selects its node.
    auto* oscillators = new OscillatorsPage(browserPanel);
    browserPanel->setPage(2, oscillators);
    connect(oscillators, &OscillatorsPage::nodeRequested, inspectorView, &InspectorPanel::nodeRequested);

    horizontalSplitter = new QSplitter(Qt::Horizontal);
    horizontalSplitter->setChildrenCollapsible(false);
    horizontalSplitter->setHandleWidth(1);
    horizontalSplitter->addWidget(browser);
    horizontalSplitter->addWidget(stack);
    horizontalSplitter->addWidget(inspector);
    horizontalSplitter->setStretchFactor(1, 1);
    browser->setMinimumWidth(180);
    browser->setMaximumWidth(500);
    inspector->setMinimumWidth(250);
    inspector->setMaximumWidth(500);
    horizontalSplitter->setSizes({290, 970, 320});  // wide enough for the five tab labels

    audioPanel = new AudioPanel(this);  // hidden until the toolbar's audio panel button shows it
    audioPanel->hide();
    logView = new LogPanel(this);
    logView->setMinimumHeight(80);
    logView->hide();

    verticalSplitter = new QSplitter(Qt::Vertical);
    verticalSplitter->setChildrenCollapsible(false);
    verticalSplitter->setHandleWidth(1);
    verticalSplitter->addWidget(horizontalSplitter);
    verticalSplitter->addWidget(audioPanel);
    verticalSplitter->addWidget(logView);
    verticalSplitter->setStretchFactor(0, 1);
    verticalSplitter->setSizes({800, 220, 120});
}

// ---- Engine start and shutdown ------------------------------------------------------------------

void MainWindow::startEngine() {
    EngineBridge& bridge = EngineBridge::instance();
    if (bridge.isRunning()) return;
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    auto* glx = shared ? shared->nativeInterface<QNativeInterface::QGLXContext>() : nullptr;
    if (!glx) {
        log("[engine] ERROR no shared GL context");
        return;
    }
    log("[engine] starting, data path " + dataPath);
    // Without its data folder the engine has no programs to draw with: that start counts as failed.
    if (dataPath.isEmpty() || !bridge.start(reinterpret_cast<uint64_t>(glx->nativeContext()), dataPath)) {
        log("[engine] ERROR engine failed to initialise");
        logView->show();  // the window stays up and says why it shows nothing
        return;
    }
    Prefs::instance().engineStarted();
    const QSize size = bridge.outputSize();
    browserPanel->refresh();
    const int sources = static_cast<int>(bridge.sourceCatalog().size() + bridge.inputCatalog().size());
    const int effects = static_cast<int>(bridge.shaderCatalog().size());
    log(QString("[engine] running at %1x%2 — %3 sources, %4 effects available")
            .arg(size.width())
            .arg(size.height())
            .arg(sources)
            .arg(effects));
    refreshGraph();
    restoreViewState(*this);
    restorePreviewWindows();
    editorPage->setFocus(Qt::OtherFocusReason);
    afterEngineStart();

    // Stress mode: the harness drives this window, but never on the user's own app-data folder.
    if (StressTest::requested()) {
        if (const QString refusal = StressTest::refusal(); !refusal.isEmpty()) {
            log(refusal);
            qApp->setProperty("stressFailed", true);
            QTimer::singleShot(0, this, &QWidget::close);
        } else {
            (new StressTest(this))->start();
        }
    }
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(keyboard);
    statsTimer->stop();
    uiStateTimer->stop();
    // The panels let go of their frames and previews while the engine still runs; then it stops
    // and lets its sources go, so no player thread outlives the program. It renders nothing more
    // meanwhile: with a heavy show each release would otherwise wait for a slow frame step.
    EngineBridge::instance().stopRendering();
    browserPanel->clearPreviews();
    EngineBridge::instance().destroyAllPreviews();
    delete verticalSplitter;
    verticalSplitter = nullptr;
    EngineBridge::instance().shutdown();
}

void MainWindow::installKeyboard() {
    keyboard = new KeyboardFilter(
        this,
        [this] { return stageMode ? stageView->visibleParameters() : inspectorView->visibleParameters(); },
        [this](const QString& paramId) {
            if (stageMode)
                stageView->revealParameter(paramId);
            else
                inspectorView->revealParameter(paramId);
        },
        this);
    keyboard->setStageMode([this] { return stageMode; });
    keyboard->setStageCapture([this](QKeyEvent* event) { return stageView->captureKey(event, toastView); });
    keyboard->setOverlay([this] { return welcome && welcome->isVisible(); });
    keyboard->setTypeInto(
        [this](const QString& paramId, const QString& text) { return inspectorView->typeIntoParameter(paramId, text); });
    keyboard->setNodeEditor(
        nodeEditor, [this] { return !nodeEditor->scene()->selectedItems().isEmpty(); },
        [this] { nodeEditor->scene()->clearSelection(); });
    keyboard->setShiftOverlay([this](bool isShown) {
        if (isShown) {
            fpsLabel->setText(QString("Engine %1 FPS\nUI %2 FPS").arg(int(EngineBridge::instance().engineFps())).arg(uiFps));
            fpsLabel->adjustSize();
            fpsLabel->raise();
        }
        fpsLabel->setVisible(isShown);
    });
    qApp->installEventFilter(keyboard);
    connect(keyboard, &KeyboardFilter::graphMayChange, this, &MainWindow::refreshGraph);
    connect(&EngineBridge::instance(), &EngineBridge::tapped, this, [this](float bpm) {
        toastView->showMessage(bpm > 0 ? QString("Tap tempo: %1 BPM").arg(double(bpm), 0, 'f', 1)
                                       : QString("Tap tempo: keep tapping"),
                               1500);
    });
}

// ---- Graph refresh, selection and modes ---------------------------------------------------------

void MainWindow::refreshGraph() {
    EngineBridge& bridge = EngineBridge::instance();
    if (!bridge.isRunning()) return;
    // One read of the graph for every view, from the published copies (see NodeEditorView::rebuild).
    const QList<GraphNode> graph = bridge.publishedGraphNodes();
    const QList<GraphConnection> links = bridge.publishedConnections();
    nodeEditor->applySnapshot(graph, links);
    stageView->rebuild();
    const int nodes = int(graph.size());
    const int connections = int(links.size());
    if (nodes != lastNodeCount || connections != lastConnectionCount) {
        lastNodeCount = nodes;
        lastConnectionCount = connections;
        log(QString("[graph] %1 nodes, %2 connections").arg(nodes).arg(connections));
    }
    if (!selectedNodeId.isEmpty()) {
        bool found = false;
        for (const GraphNode& node : graph) found = found || node.id == selectedNodeId;
        if (!found) selectedNodeId.clear();
    }
    inspectorView->showNodes(nodeEditor->selectedIds());
    updateUiState();
}

void MainWindow::onNodeSelected(const QString& id) {
    selectedNodeId = id;
    bool isSource = false;
    for (const GraphNode& node : EngineBridge::instance().publishedGraphNodes({id}))
        if (node.id == id) isSource = !node.isShader;
    browserPanel->setSelectedSource(id, isSource);
    EngineBridge::instance().selectConnectable(id);
    updateUiState();
}

void MainWindow::updateUiState() {
    const bool running = EngineBridge::instance().isRunning();
    const bool canUndo = running && EngineBridge::instance().canUndo();
    const bool canRedo = running && EngineBridge::instance().canRedo();
    actionBar->setUndoRedoEnabled(canUndo, canRedo);
    undoButton->setEnabled(canUndo);
    redoButton->setEnabled(canRedo);
    undoAction->setEnabled(canUndo);
    redoAction->setEnabled(canRedo);
    const bool hasSelection = !nodeEditor->scene()->selectedItems().isEmpty();  // nodes or wires
    selectionGroup->setVisible(hasSelection);
    deleteButton->setVisible(hasSelection);
    inspector->setVisible(!selectedNodeId.isEmpty() && !stageMode);
}

void MainWindow::setStageMode(bool on) {
    if (on) nodeEditor->scene()->clearSelection();  // the selection's signal closes the inspector
    // The welcome screen belongs to the editor. Over the stage's previews it also upsets the window's
    // composition of them: previews made beneath it show a copy of the window instead of their node.
    if (on && welcome) welcome->hide();
    stageMode = on;
    stack->setCurrentIndex(on ? 1 : 0);
    actionBar->setVisible(!on);
    browser->setVisible(!on && sidebarButton->isChecked());
    sidebarButton->setEnabled(!on);  // so Ctrl+B does nothing on the stage
    if (stageButton->isChecked() != on) stageButton->setChecked(on);
    if (!on) editorPage->setFocus(Qt::OtherFocusReason);
    updateUiState();
}

ShaderCodeEditor* MainWindow::editShader(const QString& shaderId, const QString& name) {
    QPointer<ShaderCodeEditor>& editor = shaderEditors[shaderId];
    if (!editor) editor = new ShaderCodeEditor(shaderId, name, this);
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

// ---- Workspace files ---------------------------------------------------------------------------

void MainWindow::onNew() { workspace->newWorkspace(); }
void MainWindow::onOpen() { workspace->open(); }
void MainWindow::onSave() { workspace->save(); }
void MainWindow::onSaveAs() { workspace->saveAs(); }
bool MainWindow::openWorkspace(const QString& path) { return workspace->openWorkspace(path); }
void MainWindow::setCurrentFile(const QString& path) { workspace->setCurrentFile(path); }

// ---- Links ---------------------------------------------------------------------------------------

void MainWindow::openLink(const QString& text) {
    // Back as it was before it was minimised (maximised, full screen or normal): showNormal would
    // drop a maximised state, and the next start would open at the normal size too.
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    if (text.isEmpty()) return;
    const QUrl url(text, QUrl::TolerantMode);
    const QStringList segments = url.path(QUrl::FullyDecoded).split('/', Qt::SkipEmptyParts);
    const bool isStrandLink = url.scheme().compare("halcyra", Qt::CaseInsensitive) == 0 &&
                              url.host().compare("strands", Qt::CaseInsensitive) == 0 && !segments.isEmpty() &&
                              strandSlug().match(segments.first()).hasMatch();
    if (!isStrandLink) {
        log("[link] ignored " + text);
        toastView->showMessage("Halcyra can't open that link", 5000);
        return;
    }
    log("[link] opening shared strand " + segments.first());
    nodeEditor->loadSharedStrand(segments.first(), nullptr);
    if (welcome) welcome->hide();
}

// ---- Log sink and statistics --------------------------------------------------------------------

void MainWindow::log(const QString& text) {
    logView->append(text);
    if (!logMirror) return;
    logMirror->write((QTime::currentTime().toString("HH:mm:ss.zzz ") + text + "\n").toUtf8());
    logMirror->flush();
}

void MainWindow::reportRefusal(const QString& line, const QString& notice) {
    // The same refusal again while its notice still shows (a drag that leaves and enters again, a
    // second click) keeps the notice up and says nothing new.
    const bool isShown = toastView->isVisible() && toastView->message() == notice;
    toastView->showMessage(notice, kRefusalNoticeMs);
    if (!isShown) log(line);
}

void MainWindow::reportSoundServer() {
    EngineBridge& bridge = EngineBridge::instance();
    const bool isSilent = bridge.isRunning() && bridge.publishedAudioState().serverNotAnswering;
    if (isSilent == isSoundServerSilent) return;
    isSoundServerSilent = isSilent;
    log(isSilent ? "[audio] the sound server does not answer; the audio input hears nothing until it does"
                 : "[audio] the sound server answers again");
}

void MainWindow::sampleStats() {
    reportSoundServer();
    const float engineFps = EngineBridge::instance().engineFps();
    // The UI rate counts the node editor's repaints over the last second.
    uiFps = paintCounter ? paintCounter->takeCount() : 0;
    if (fpsLabel->isVisible()) {
        fpsLabel->setText(QString("Engine %1 FPS\nUI %2 FPS").arg(int(engineFps)).arg(uiFps));
        fpsLabel->adjustSize();
    }
    if (!logMirror) return;
    logMirror->write((QTime::currentTime().toString("HH:mm:ss.zzz ") + "[stats] " +
                      QString("engine %1 fps").arg(double(engineFps), 0, 'f', 1) + "\n")
                         .toUtf8());
    logMirror->flush();
}
