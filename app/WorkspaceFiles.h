#pragma once
// The workspace file the main window works on: New, Open, Save and Save As through the engine bridge,
// the most-recent-first list of at most ten files (Qt settings "workspaces/recent") and the "Open
// Recent" menu. A save or an open that fails is reported as a failure (log line and toast) and leaves
// the current file and the recent list as they were. GUI thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QWidget;
class Toast;

class WorkspaceFiles : public QObject {
    Q_OBJECT
public:
    static constexpr int kRecentLimit = 10;

    WorkspaceFiles(QWidget* window, Toast* toast, std::function<void(const QString&)> log);

    const QString& currentFile() const { return current; }
    static QStringList recentFiles();
    // Everything before the file name's last dot, without folders.
    static QString displayName(const QString& path);
    // Where a file dialog of `kind` ("workspace", "image", "video") opens: the folder of the last file chosen
    // in one (Qt settings "dialogs/<kind>") while it exists, else the user's home folder.
    static QString dialogFolder(const QString& kind);
    // Remembers the folder of `path` for dialogs of `kind`; nothing for an empty path.
    static void rememberDialogFolder(const QString& kind, const QString& path);

    // Clears the graph (undoable) and forgets the current file; nothing while the engine is stopped.
    void newWorkspace();
    // The open dialog, then openWorkspace.
    void open();
    // True when the engine loaded the file; then it becomes the current file.
    bool openWorkspace(const QString& path);
    // Writes the current file again; without one, behaves as saveAs.
    bool save();
    // The save dialog, then saveWorkspaceAs.
    bool saveAs();
    // Writes the workspace to path; on success path becomes the current file.
    bool saveWorkspaceAs(const QString& path);
    // Stores path as the current file, announces it and, when not empty, puts it at the top of the list.
    void setCurrentFile(const QString& path);
    // Refills an "Open Recent" submenu; meant for its aboutToShow.
    void rebuildRecentMenu(QMenu* menu);

signals:
    void currentFileChanged(const QString& path);
    // A workspace was loaded: the window shows all of it.
    void opened(const QString& path);

private:
    bool write(const QString& path);

    QWidget* window = nullptr;
    Toast* toast = nullptr;
    std::function<void(const QString&)> log;
    QString current;
};
