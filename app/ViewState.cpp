#include "app/ViewState.h"

#include <QEvent>
#include <QSettings>
#include <QToolButton>

#include "app/MainWindow.h"
#include "app/WorkspaceFiles.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr const char* kMaximizedKey = "ui/windowMaximized";
constexpr const char* kStageFlag = "stageModeEnabled";
constexpr const char* kAudioPanelFlag = "showAudioSettings";
constexpr const char* kAudioPanelToolTip = "Toggle Audio Panel (Ctrl+Shift+A)";

// Stores the window's maximised state each time its state changes.
class MaximizedMemory : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            if (auto* window = qobject_cast<QWidget*>(watched)) {
                // Full screen and minimised are passing states: the maximised flag under them stays.
                const Qt::WindowStates state = window->windowState();
                if (!(state & (Qt::WindowFullScreen | Qt::WindowMinimized)))
                    QSettings().setValue(kMaximizedKey, bool(state & Qt::WindowMaximized));
            }
        }
        return false;
    }
};

QToolButton* audioPanelButton(MainWindow& window) {
    for (QToolButton* button : window.findChildren<QToolButton*>())
        if (button->toolTip() == kAudioPanelToolTip) return button;
    return nullptr;
}

}  // namespace

void keepViewState(MainWindow& window) {
    if (QSettings().value(kMaximizedKey, false).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.installEventFilter(new MaximizedMemory(&window));
    QToolButton* stage = window.stageModeButton();
    QToolButton* audio = audioPanelButton(window);
    QObject::connect(stage, &QToolButton::toggled, &window,
                     [](bool on) { EngineBridge::instance().setLayoutFlag(kStageFlag, on); });
    if (audio)
        QObject::connect(audio, &QToolButton::toggled, &window,
                         [](bool on) { EngineBridge::instance().setLayoutFlag(kAudioPanelFlag, on); });
    // An opened workspace brings the flags it was saved with, but not the view: the flags follow
    // the view again, or the next start would show what the file says rather than what was left.
    QObject::connect(window.workspaceFiles(), &WorkspaceFiles::opened, &window, [stage, audio] {
        EngineBridge::instance().setLayoutFlag(kStageFlag, stage->isChecked());
        if (audio) EngineBridge::instance().setLayoutFlag(kAudioPanelFlag, audio->isChecked());
    });
}

void restoreViewState(MainWindow& window) {
    // Through the buttons, as a click would: each owns its view.
    QToolButton* audio = audioPanelButton(window);
    if (audio && EngineBridge::instance().layoutFlag(kAudioPanelFlag) && !audio->isChecked()) audio->click();
    QToolButton* stage = window.stageModeButton();
    if (stage && EngineBridge::instance().layoutFlag(kStageFlag) && !stage->isChecked()) stage->click();
}
