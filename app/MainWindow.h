#pragma once
// The program's one top-level window: it lays out the panels around the central page stack, starts the
// engine on its first event-loop turn, is the user interface's log sink, and stops the engine in order
// when it is destroyed. The panels own their logic; this class is wiring.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "bridge/BridgeRecords.h"

class ActionBar;
class BrowserPanel;
class InspectorPanel;
class HelpGuide;
class SettingsDialog;
class UpdateCheck;
class WelcomeOverlay;
class KeyboardFilter;
class LogPanel;
class NodeEditorView;
class QAction;
class QFile;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;
class QUrl;
class ShaderCodeEditor;
class StageView;
class Toast;
class WorkspaceFiles;
class CommunityPage;
class LibraryPage;
class StrandsPage;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const QString& dataPath);
    ~MainWindow() override;

    // One line to the log panel and, with HALCYRA_LOG set, to its mirror file with a time stamp.
    void log(const QString& text);
    // A refused gesture: its line in the log and its notice on the canvas, once.
    void reportRefusal(const QString& line, const QString& notice);
    void updateUiState();
    void setStageMode(bool on);
    void onNodeSelected(const QString& id);
    // Shows the code editor of an effect's program: one per effect, made when there is none.
    ShaderCodeEditor* editShader(const QString& shaderId, const QString& name);
    // Brings the window forward; a non-empty text is a link to open.
    void openLink(const QString& text);

    QStackedWidget* centralStack() const { return stack; }
    NodeEditorView* nodeEditorView() const { return nodeEditor; }
    LogPanel* logPanel() const { return logView; }
    Toast* toast() const { return toastView; }
    WorkspaceFiles* workspaceFiles() const { return workspace; }
    InspectorPanel* inspectorPanel() const { return inspectorView; }
    // Loads a workspace file (also the recent menu's action); true when the engine loaded it.
    bool openWorkspace(const QString& path);
    // The current workspace file and the title that shows it.
    void setCurrentFile(const QString& path);

public slots:
    void onNew();
    void onOpen();
    void onSave();
    void onSaveAs();
    void refreshGraph();
    void sampleStats();
    // Logs when the current audio input's sound server stops answering, and when it answers again.
    void reportSoundServer();
    void rebuildAudioMenu();
    void showUpdateAvailable(const QString& version, const QUrl& download, const QString& notes);

private:
    void buildPanels();
    void startEngine();

    QString dataPath;
    QSplitter* horizontalSplitter = nullptr;
    QSplitter* verticalSplitter = nullptr;
    QStackedWidget* stack = nullptr;
    QWidget* editorPage = nullptr;
    NodeEditorView* nodeEditor = nullptr;
    QWidget* stagePage = nullptr;
    QWidget* browser = nullptr;
    BrowserPanel* browserPanel = nullptr;  // inside `browser`
    QWidget* inspector = nullptr;
    InspectorPanel* inspectorView = nullptr;
    QWidget* audioPanel = nullptr;
    LogPanel* logView = nullptr;
    ActionBar* actionBar = nullptr;
    Toast* toastView = nullptr;
    QLabel* fpsLabel = nullptr;
    class PaintCounter* paintCounter = nullptr;
    int uiFps = 0;  // the node editor's paints in the last second
    QTimer* statsTimer = nullptr;
    bool isSoundServerSilent = false;  // the log says the sound server does not answer
    QTimer* uiStateTimer = nullptr;
    QFile* logMirror = nullptr;
    int lastNodeCount = -1;
    int lastConnectionCount = -1;
    QString selectedNodeId;
    WorkspaceFiles* workspace = nullptr;
    bool stageMode = false;
    QHash<QString, QPointer<ShaderCodeEditor>> shaderEditors;

    // Menus and toolbar (MenuBar.cpp).
    void buildMenus();
    QWidget* buildToolbar();
    QToolButton* makeToolButton(int kind, const QString& toolTip, QWidget* parent);
    QFrame* makeSeparator(QWidget* parent);
    QMenu* recentMenu = nullptr;
    QMenu* audioMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    QAction* stretchAction = nullptr;
    QAction* hintsAction = nullptr;
    QAction* clearAction = nullptr;
    QAction* downloadAction = nullptr;
    QToolButton* undoButton = nullptr;
    QToolButton* redoButton = nullptr;
    QToolButton* sidebarButton = nullptr;
    QToolButton* audioButton = nullptr;
    QToolButton* stageButton = nullptr;
    QToolButton* deleteButton = nullptr;
    QWidget* selectionGroup = nullptr;
    QLabel* workspaceLabel = nullptr;

    // The rest of the shell (shell/MainWindowShell.cpp): settings window, update check, welcome screen,
    // guided tour and scripted additions.
public:
    SettingsDialog* settingsWindow() const { return settingsDialog; }
    WelcomeOverlay* welcomeOverlay() const { return welcome; }
    HelpGuide* helpGuide() const { return guide; }
    UpdateCheck* updateChecker() const { return updateCheck; }
    void showSettings();
    void showWelcome();
    void runScriptItem(const QString& item);
    // A browser or scripted pick: an input, a generator, or an effect after the selected node (else
    // after the end of the deepest chain). The new id, or empty with a log line.
    QString addCatalogItem(const CatalogItem& item);
    // The selected node's frame at the output size; else the last effect's; else the last node's.
    void captureScreenshot();
    QString screenshotNodeId() const;

private:
    void buildShell();
    void afterEngineStart();
    void requestRestart();
    SettingsDialog* settingsDialog = nullptr;
    UpdateCheck* updateCheck = nullptr;
    WelcomeOverlay* welcome = nullptr;
    HelpGuide* guide = nullptr;

    // Window-wide keys (KeyboardFilter.cpp) and the tap toast.
    void installKeyboard();
    KeyboardFilter* keyboard = nullptr;

    // Stage mode's page (app/stage).
    StageView* stageView = nullptr;

    // The stress harness switches stage mode by clicking the toolbar button, as a user would.
public:
    QToolButton* stageModeButton() const { return stageButton; }

private:
    // Strands, library and community pages, the share dialog and the output windows kept between runs
    // (MainWindowPages.cpp).
public:
    StrandsPage* strandsView() const { return strandsPage; }
    LibraryPage* libraryView() const { return libraryPage; }
    CommunityPage* communityView() const { return communityPage; }
    void shareStrand(const QString& nodeId, const QString& nodeName);

private:
    void buildStrandPages();
    void restorePreviewWindows();
    StrandsPage* strandsPage = nullptr;
    LibraryPage* libraryPage = nullptr;
    CommunityPage* communityPage = nullptr;
};
