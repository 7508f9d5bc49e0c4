/*
 * Carries out the workspace file commands and keeps the current path and the recent list in step
 * with the engine's results. The dialog methods pick a path; openWorkspace and write then call the
 * engine bridge, and on these routes setCurrentFile follows only a success. The recent list and
 * the dialog folders are not cached here but read from QSettings when needed.
 */
#include "app/WorkspaceFiles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QDir>

#include "app/Toast.h"
#include "bridge/EngineBridge.h"

namespace {
const char* const kRecentKey = "workspaces/recent";
}

// The window is also the QObject parent and so deletes this object. toast may be null; log is
// called unchecked and has to hold a function.
WorkspaceFiles::WorkspaceFiles(QWidget* window, Toast* toast, std::function<void(const QString&)> log)
    : QObject(window), window(window), toast(toast), log(std::move(log)) {}

QStringList WorkspaceFiles::recentFiles() {
    return QSettings().value(kRecentKey).toStringList();
}

QString WorkspaceFiles::displayName(const QString& path) {
    // "/sets/live.v2.json" gives "live.v2".
    return QFileInfo(path).completeBaseName();
}

QString WorkspaceFiles::dialogFolder(const QString& kind) {
    const QString folder = QSettings().value("dialogs/" + kind).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void WorkspaceFiles::rememberDialogFolder(const QString& kind, const QString& path) {
    if (!path.isEmpty()) QSettings().setValue("dialogs/" + kind, QFileInfo(path).absolutePath());
}

void WorkspaceFiles::newWorkspace() {
    EngineBridge& bridge = EngineBridge::instance();
    if (!bridge.isRunning()) return;
    bridge.clearGraph();
    // With an empty path the recent list stays as it is, and the next save() asks for a file name.
    setCurrentFile(QString());
    log("[file] new graph");
}

void WorkspaceFiles::open() {
    const QString path = QFileDialog::getOpenFileName(window, "Open workspace", dialogFolder("workspace"),
                                                      "Halcyra workspace (*.json);;All files (*)");
    // Stored before loading, so the folder is remembered even if the file then fails to open.
    rememberDialogFolder("workspace", path);
    if (!path.isEmpty()) openWorkspace(path);
}

bool WorkspaceFiles::openWorkspace(const QString& path) {
    EngineBridge& bridge = EngineBridge::instance();
    if (!bridge.isRunning()) return false;
    // The engine parses the file and loads the document from memory; the graph changes only on success.
    if (!bridge.loadWorkspace(path)) {
        log("[file] ERROR could not open " + path);
        if (toast) toast->showMessage("Couldn't open " + QFileInfo(path).fileName(), 5000);
        return false;
    }
    // Set before opened is emitted, so its handlers already see the new currentFile().
    setCurrentFile(path);
    log("[file] opened " + path);
    emit opened(path);
    return true;
}

bool WorkspaceFiles::save() {
    // Writing to the current file skips setCurrentFile: no change is announced and the recent list
    // keeps its order.
    return current.isEmpty() ? saveAs() : write(current);
}

bool WorkspaceFiles::saveAs() {
    // A new workspace is offered as "Untitled.json" in the last folder used.
    const QString start = !current.isEmpty() ? current : QDir(dialogFolder("workspace")).filePath("Untitled.json");
    const QString path = QFileDialog::getSaveFileName(window, "Save workspace", start, "Halcyra workspace (*.json)");
    // A cancelled dialog returns false like a failed save, but without log line or toast.
    if (path.isEmpty()) return false;
    rememberDialogFolder("workspace", path);
    return saveWorkspaceAs(path);
}

bool WorkspaceFiles::saveWorkspaceAs(const QString& path) {
    if (!EngineBridge::instance().isRunning()) return false;
    if (!write(path)) return false;
    setCurrentFile(path);
    return true;
}

bool WorkspaceFiles::write(const QString& path) {
    if (!EngineBridge::instance().isRunning()) return false;
    const QString name = displayName(path);
    // The engine writes beside the file and renames over it: a failed save leaves the old file whole.
    if (!EngineBridge::instance().saveWorkspace(path, name)) {
        log("[file] ERROR could not save " + path);
        if (toast) toast->showMessage("Couldn't save " + QFileInfo(path).fileName(), 5000);
        return false;
    }
    log("[file] saved " + path);
    if (toast) toast->showMessage("Saved " + name, 2500);
    return true;
}

void WorkspaceFiles::setCurrentFile(const QString& path) {
    current = path;
    if (!path.isEmpty()) {
        QSettings settings;
        QStringList recent = settings.value(kRecentKey).toStringList();
        // Removing first moves a known path instead of doubling it: A, B, C becomes C, A, B when C
        // is opened. Paths are compared as exact text.
        recent.removeAll(path);
        recent.prepend(path);
        while (recent.size() > kRecentLimit) recent.removeLast();
        settings.setValue(kRecentKey, recent);
    }
    emit currentFileChanged(path);
}

void WorkspaceFiles::rebuildRecentMenu(QMenu* menu) {
    // Deletes the actions the menu owns along with their connections, so refilling does not pile
    // up handlers.
    menu->clear();
    const QStringList recent = recentFiles();
    if (recent.isEmpty()) {
        menu->addAction("No Recent Workspaces")->setEnabled(false);
        return;
    }
    for (const QString& path : recent) {
        QAction* action = menu->addAction(displayName(path));
        action->setToolTip(path);
        // A file that is gone stays listed but greyed out, and is enabled again by a rebuild once
        // it is back.
        action->setEnabled(QFileInfo::exists(path));
        // path is captured by value, because the loop's reference is gone when the action fires.
        connect(action, &QAction::triggered, this, [this, path] { openWorkspace(path); });
    }
    menu->addSeparator();
    // Removes just the stored list; the entries on display go at the next rebuild.
    connect(menu->addAction("Clear Menu"), &QAction::triggered, this, [] { QSettings().remove(kRecentKey); });
}
