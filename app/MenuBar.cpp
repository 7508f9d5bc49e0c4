// The main window's menu bar and toolbar strip. Menu items that act on a view toggle click its toolbar
// button, so every toggle has one owner and one state.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QToolButton>
#include <QUrl>

#include "app/Icons.h"
#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/Toast.h"
#include "app/WorkspaceFiles.h"
#include "app/editor/NodeEditorView.h"
#include "app/shell/HelpGuide.h"
#include "app/views/PreviewWindow.h"
#include "bridge/EngineBridge.h"

namespace {

// Deployment settings: the product's site and the feedback address.
const char* const kSiteDomain = "halcyra.app";
const char* const kFeedbackAddress = "feedback@halcyra.app";

}  // namespace

// Call this after nodeEditor and logView exist, since both are handed to connections here as
// receivers. The toolbar buttons, workspace and guide are looked up through this only when an item
// is triggered, so they may be made later.
void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu("&File");
    file->addAction("&New", QKeySequence::New, this, &MainWindow::onNew);
    file->addAction("&Open…", QKeySequence::Open, this, &MainWindow::onOpen);
    recentMenu = file->addMenu("Open &Recent");
    // The list is refilled just before the submenu opens, so it needs no update when a file is
    // opened or saved.
    connect(recentMenu, &QMenu::aboutToShow, this, [this] { workspace->rebuildRecentMenu(recentMenu); });
    file->addSeparator();
    file->addAction("&Save", QKeySequence::Save, this, &MainWindow::onSave);
    file->addAction("Save &As…", QKeySequence("Ctrl+Shift+S"), this, &MainWindow::onSaveAs);
    file->addSeparator();
    // Quitting goes through close() so that the window gets its close event; PreviewWindowMemory
    // stores the open output windows on that event.
    file->addAction("E&xit", QKeySequence::Quit, this, &QWidget::close);

    QMenu* edit = bar->addMenu("&Edit");
    undoAction = edit->addAction("&Undo", QKeySequence::Undo, [] { EngineBridge::instance().undo(); });
    redoAction = edit->addAction("&Redo", QKeySequence("Ctrl+Shift+Z"), [] { EngineBridge::instance().redo(); });
    // Only while the menu has the focus: elsewhere Ctrl+Z reaches the node editor.
    undoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    redoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    edit->addSeparator();
    edit->addAction("&Settings…", QKeySequence("Ctrl+,"), this, &MainWindow::showSettings);

    QMenu* view = bar->addMenu("&View");
    view->addAction("Toggle &Full Screen", QKeySequence(Qt::Key_F11), this,
                    [this] { isFullScreen() ? showNormal() : showFullScreen(); });
    view->addSeparator();
    // click() flips the checkable button, whose toggled signal then does the work in buildToolbar.
    // Calling setVisible on the panel from here would leave the button showing the wrong state.
    view->addAction("&Browser", QKeySequence("Ctrl+B"), this, [this] { sidebarButton->click(); });
    view->addAction("&Audio Panel", QKeySequence("Ctrl+Shift+A"), this, [this] { audioButton->click(); });
    view->addAction("&Stage Mode", QKeySequence("Ctrl+Return"), this, [this] { stageButton->click(); });
    view->addAction("Zoom to &Fit", QKeySequence("Ctrl+0"), nodeEditor, &NodeEditorView::zoomToFit);
    stretchAction = view->addAction("S&tretch Preview Windows");
    stretchAction->setCheckable(true);
    stretchAction->setChecked(PreviewWindow::stretchPreviews());
    // The preference items listen to triggered, not toggled: setChecked() does not emit triggered,
    // so ticking an item from code never writes the preference back.
    connect(stretchAction, &QAction::triggered, this, [](bool on) { PreviewWindow::setStretchPreviews(on); });
    hintsAction = view->addAction("Show Node &Hints");
    hintsAction->setCheckable(true);
    hintsAction->setChecked(Prefs::number("display.nodeHints") != 0);
    connect(hintsAction, &QAction::triggered, this, [](bool on) { Prefs::setNumber("display.nodeHints", on ? 1 : 0); });
    QAction* showLog = view->addAction("Show &Log");
    showLog->setCheckable(true);
    connect(showLog, &QAction::triggered, logView, &QWidget::setVisible);
    view->addSeparator();
    clearAction = view->addAction("Clear on Disconnect");
    clearAction->setCheckable(true);
    clearAction->setChecked(Prefs::number("graph.clearOnDisconnect") != 0);
    connect(clearAction, &QAction::triggered, this,
            [](bool on) { Prefs::setNumber("graph.clearOnDisconnect", on ? 1 : 0); });
    // Keeps the ticks right when a preference changes by some other route than its menu item.
    connect(&Prefs::instance(), &Prefs::changed, this, [this](const QString& id) {
        // Maps the changed preference to its item; any other id gives null and is ignored. For
        // example, "display.nodeHints" changed to 0 picks hintsAction, which is then unticked.
        QAction* item = id == "output.stretchPreviews"     ? stretchAction
                        : id == "display.nodeHints"        ? hintsAction
                        : id == "graph.clearOnDisconnect"  ? clearAction
                                                           : nullptr;
        if (item) item->setChecked(Prefs::number(id) != 0);
    });

    audioMenu = bar->addMenu("&Audio");
    connect(audioMenu, &QMenu::aboutToShow, this, &MainWindow::rebuildAudioMenu);

    helpMenu = bar->addMenu("&Help");
    // Stays without text and hidden until showUpdateAvailable() fills it in, so the Help menu
    // starts with the tutorial.
    downloadAction = helpMenu->addAction(QString());
    downloadAction->setVisible(false);
    helpMenu->addAction("Halcyra &Tutorial", this, [this] { guide->restart(); });
    helpMenu->addAction("Show &Welcome Screen", this, &MainWindow::showWelcome);
    helpMenu->addSeparator();
    helpMenu->addAction(QString("Visit ") + kSiteDomain, this,
                        [] { QDesktopServices::openUrl(QUrl(QString("https://") + kSiteDomain)); });
    helpMenu->addAction("Send Feedback…", this, [] {
        // arg() replaces only the lowest-numbered marker, here %1, so the %20 survives as the
        // encoded space in the subject. A second arg() call on this string would take %20 for a
        // marker and overwrite it.
        QDesktopServices::openUrl(QUrl(QString("mailto:%1?subject=Halcyra%20Feedback").arg(kFeedbackAddress)));
    });
    helpMenu->addAction("Show &Logs Folder", this, [] {
        // The appDataDir property has to be set on the application object before this item is
        // used.
        const QString folder = QDir(qApp->property("appDataDir").toString()).filePath("logs");
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
    helpMenu->addSeparator();
    helpMenu->addAction("&About Halcyra", this, [this] {
        // The build puts the notices there (app/CMakeLists.txt).
        const QString notices = QDir(QCoreApplication::applicationDirPath()).filePath("licenses");
        // The text is rich text, so the link and the path are HTML-escaped. The three values go
        // into one arg() call, which fills the markers in a single pass: a percent sign in the
        // folder's path cannot be mistaken for a marker.
        QMessageBox::about(this, "About Halcyra",
                           QString("<b>Halcyra</b> %1<br>Audio-reactive visuals for live performance."
                                   "<p>Halcyra is free software; the licence notices of the libraries and fonts "
                                   "it uses are in the folder <a href=\"%2\">%3</a> next to the program.</p>")
                               .arg(QCoreApplication::applicationVersion(),
                                    QUrl::fromLocalFile(notices).toString().toHtmlEscaped(),
                                    QDir::toNativeSeparators(notices).toHtmlEscaped()));
    });
}

// Runs each time the menu is about to open and builds it anew from the engine's present state, so
// sources that came or went need no tracking. clear() deletes the old items this menu owns, and
// their connections go with them.
void MainWindow::rebuildAudioMenu() {
    EngineBridge& bridge = EngineBridge::instance();
    audioMenu->clear();
    QAction* enabled = audioMenu->addAction("Audio &Enabled");
    enabled->setCheckable(true);
    // Checked while the current source's input runs: the audio panel then reads "Listening".
    enabled->setChecked(bridge.isAudioRunning());
    // The click only asks for a toggle. Whether the input really started shows at the next
    // opening, when the tick is read from the bridge again.
    connect(enabled, &QAction::triggered, this, [] { EngineBridge::instance().toggleAudioSource(); });
    audioMenu->addSection("Source");
    auto* group = new QActionGroup(audioMenu);
    group->setExclusive(true);
    const QString current = bridge.currentAudioSourceId();
    for (const AudioSourceInfo& source : bridge.audioSources()) {
        QAction* item = audioMenu->addAction(source.name);
        item->setCheckable(true);
        // Joining the exclusive group before being ticked lets the group keep at most one source
        // ticked. When no source has the current id, none is.
        item->setActionGroup(group);
        item->setChecked(source.id == current);
        // The handler runs long after the loop's reference is gone, so it captures its own copy of
        // the id.
        const QString id = source.id;
        connect(item, &QAction::triggered, this, [id] { EngineBridge::instance().selectAudioSource(id); });
    }
}

// May be called again for a later version: the same menu item is given the new text, notes and
// target.
void MainWindow::showUpdateAvailable(const QString& version, const QUrl& download, const QString& notes) {
    downloadAction->setText(QString("Download Halcyra %1…").arg(version));
    downloadAction->setToolTip(notes);
    downloadAction->setVisible(true);
    // This switch covers the whole Help menu, and an action without a tooltip of its own shows its
    // text instead. It is therefore on only when there are notes to read.
    helpMenu->setToolTipsVisible(!notes.isEmpty());
    // Drops the link of an earlier call; otherwise one click would open the old download as well
    // as the new one.
    disconnect(downloadAction, &QAction::triggered, nullptr, nullptr);
    connect(downloadAction, &QAction::triggered, this, [download] { QDesktopServices::openUrl(download); });
    // No toast appears over stage mode; the menu item and the log line still report the update.
    if (!stageButton->isChecked())
        toastView->showMessage(QString("Halcyra %1 is available: Help > Download Halcyra %1").arg(version), 8000);
    log(QString("[update] %1 available at %2").arg(version, download.toString()));
}

// The parent owns the button. The fixed size keeps the strip's buttons equal whatever their icon;
// callers add checkability and connections themselves.
QToolButton* MainWindow::makeToolButton(int kind, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(kind, Theme::text2, Theme::accent));
    button->setIconSize(QSize(17, 17));
    button->setFixedSize(30, 28);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFrame* MainWindow::makeSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 20);
    line->setStyleSheet(QString("background: %1;").arg(Theme::border.name()));
    return line;
}

// Needs browser, audioPanel and nodeEditor to exist, as it sets the first one's visibility and
// connects to the other two. The strip is returned without a parent, so the caller must put it
// into a layout or window that will own it.
QWidget* MainWindow::buildToolbar() {
    auto* toolbar = new QWidget;
    toolbar->setObjectName("Toolbar");
    toolbar->setAttribute(Qt::WA_StyledBackground);
    // The #Toolbar selector confines the background to the strip itself; a rule without a selector
    // would also apply to the child widgets.
    toolbar->setStyleSheet(QString("#Toolbar { background: %1; }").arg(Theme::bg2.name()));
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(4);

    undoButton = makeToolButton(IconKind::Undo, "Undo (Ctrl+Z)", toolbar);
    redoButton = makeToolButton(IconKind::Redo, "Redo (Ctrl+Shift+Z)", toolbar);
    connect(undoButton, &QToolButton::clicked, this, [] { EngineBridge::instance().undo(); });
    connect(redoButton, &QToolButton::clicked, this, [] { EngineBridge::instance().redo(); });
    row->addWidget(undoButton);
    row->addWidget(redoButton);
    row->addSpacing(8);
    row->addWidget(makeSeparator(toolbar));
    row->addSpacing(8);

    sidebarButton = makeToolButton(IconKind::Sidebar, "Toggle Browser Sidebar (Ctrl+B)", toolbar);
    sidebarButton->setCheckable(true);
    // The stored state, shown by default, is restored before toggled is connected, so starting up
    // does not write the setting back. For the same reason the next line has to apply the
    // visibility itself.
    sidebarButton->setChecked(QSettings().value("ui/showSidebar", true).toBool());
    browser->setVisible(sidebarButton->isChecked());
    connect(sidebarButton, &QToolButton::toggled, this, [this](bool on) {
        browser->setVisible(on);
        QSettings().setValue("ui/showSidebar", on);
    });
    audioButton = makeToolButton(IconKind::Wave, "Toggle Audio Panel (Ctrl+Shift+A)", toolbar);
    audioButton->setCheckable(true);
    // Only later toggles reach the panel: the button starts unchecked, and nothing here sets the
    // panel's first visibility.
    connect(audioButton, &QToolButton::toggled, audioPanel, &QWidget::setVisible);
    stageButton = makeToolButton(IconKind::Tune, "Stage Mode (Ctrl+Enter)", toolbar);
    stageButton->setCheckable(true);
    // Using toggled means that a click, the menu item and a setChecked() from code all lead to
    // setStageMode(), and only when the state really changes.
    connect(stageButton, &QToolButton::toggled, this, &MainWindow::setStageMode);
    row->addWidget(sidebarButton);
    row->addWidget(audioButton);
    row->addWidget(stageButton);

    // Holds just the separator. The delete button is its neighbour in the row, not its child, so
    // the two must be shown and hidden together.
    selectionGroup = new QWidget(toolbar);
    selectionGroup->setObjectName("SelectionGroup");
    auto* groupRow = new QHBoxLayout(selectionGroup);
    groupRow->setContentsMargins(8, 0, 8, 0);
    groupRow->addWidget(makeSeparator(selectionGroup));
    deleteButton = makeToolButton(IconKind::Delete, "Delete selected (Delete)", toolbar);
    // Replaces the icon makeToolButton() gave it, to mark the button in the danger colour.
    deleteButton->setIcon(Icons::icon(IconKind::Delete, Theme::danger));
    connect(deleteButton, &QToolButton::clicked, nodeEditor, &NodeEditorView::deleteSelection);
    selectionGroup->hide();  // both shown with a selection (updateUiState)
    deleteButton->hide();
    row->addWidget(selectionGroup);
    row->addWidget(deleteButton);
    // Takes up the spare width, which pushes the workspace label to the right end.
    row->addStretch(1);

    workspaceLabel = new QLabel(toolbar);
    workspaceLabel->setStyleSheet(QString("color: %1; font-weight: 500;").arg(Theme::text2.name()));
    row->addWidget(workspaceLabel);
    return toolbar;
}
