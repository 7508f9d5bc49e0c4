// The main window's part for strands: the Library and Strands tabs of the browser with the community
// view, what their requests do in the node editor, the share dialog, and the output preview windows
// that are stored when the window closes and reopened at the next start.
#include <QEvent>
#include <QSettings>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/Toast.h"
#include "app/browser/BrowserPanel.h"
#include "app/editor/NodeEditorView.h"
#include "app/pages/CommunityPage.h"
#include "app/pages/LibraryPage.h"
#include "app/pages/ShareStrandDialog.h"
#include "app/pages/StrandsPage.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr int kLibraryTab = 3;
constexpr int kStrandsTab = 4;
constexpr const char* kOpenWindowsKey = "outputWindows/open";

// Stores the open output windows when the main window is asked to close, before it hides them: the
// program is quitting. Without a running engine there are none to store, and the list of the last
// run is kept for the next one.
class PreviewWindowMemory : public QObject {
public:
    PreviewWindowMemory(NodeEditorView* editor, QObject* parent) : QObject(parent), editor(editor) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched == parent() && editor && EngineBridge::instance().isRunning())
            Prefs::storeAtQuit(kOpenWindowsKey, editor->previewWindowStates());
        return false;
    }

private:
    QPointer<NodeEditorView> editor;
};

}  // namespace

void MainWindow::buildStrandPages() {
    libraryPage = new LibraryPage(browserPanel);
    strandsPage = new StrandsPage(browserPanel);
    communityPage = new CommunityPage(strandsPage);
    strandsPage->setCommunityPage(communityPage);
    browserPanel->setPage(kLibraryTab, libraryPage);
    browserPanel->setPage(kStrandsTab, strandsPage);
    installEventFilter(new PreviewWindowMemory(nodeEditor, this));

    connect(libraryPage, &LibraryPage::addRequested, this, [this](const QString& id) {
        if (nodeEditor->addLibrarySource(id, nullptr).isEmpty()) log("[library] ERROR could not add " + id);
    });
    connect(strandsPage, &StrandsPage::loadRequested, this,
            [this](const QString& id) { nodeEditor->loadStrand(id, nullptr); });
    connect(communityPage, &CommunityPage::loadRequested, this,
            [this](const QString& slug) { nodeEditor->loadSharedStrand(slug, nullptr); });
    connect(nodeEditor, &NodeEditorView::shareRequested, this, &MainWindow::shareStrand);
    connect(nodeEditor, &NodeEditorView::strandLoadFailed, this, [this](const QString& error) {
        log("[strand] ERROR " + error);
        toastView->showMessage("Couldn't load strand: " + error, 5000);
    });
    connect(nodeEditor, &NodeEditorView::strandSaved, this, [this](const QString& name) {
        log("[strand] saved " + name);
        toastView->showMessage(QString("Saved strand \"%1\"").arg(name), 2500);
    });
}

void MainWindow::shareStrand(const QString& nodeId, const QString& nodeName) {
    const QImage image = nodeEditor->grabFrame(nodeId, QSize(640, 360));
    auto* dialog = new ShareStrandDialog(nodeId, nodeName, image, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ShareStrandDialog::shared, this, [this](const QString& slug) {
        log("[strand] shared " + CommunityPage::publicLink(slug));
        browserPanel->setTab(kStrandsTab);
        strandsPage->showCommunity();
        communityPage->fetchPage(1);
    });
    dialog->open();
}

void MainWindow::restorePreviewWindows() {
    if (Prefs::number("output.reopenWindows") == 0) return;
    nodeEditor->rebuild();
    nodeEditor->restorePreviewWindows(QSettings().value(kOpenWindowsKey).toList());
}
