/*
 * Runs the window's keyboard shortcuts from an event filter. Each key press goes through a fixed
 * chain of checks: first whether the key belongs to someone else, then the selected parameter, the
 * tempo tap, the stage capture and last the node editor. The first branch that matches decides, so
 * the order of the branches is the priority of the keys. Nudges go straight to the engine bridge,
 * and the last one sent is remembered so that quick presses add up.
 */
#include "app/KeyboardFilter.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "app/InputEventTime.h"
#include "app/ParamSelection.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr int kRepeatWindowMs = 600;

// A null widget gives false, because qobject_cast passes null through, so having no focus does not
// block the shortcuts.
bool isTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

}  // namespace

KeyboardFilter::KeyboardFilter(QWidget* window, std::function<QList<ParameterInfo>()> parameters,
                               std::function<void(const QString&)> revealParameter, QObject* parent)
    : QObject(parent), window(window), parameters(std::move(parameters)), revealParameter(std::move(revealParameter)) {}

void KeyboardFilter::setNodeEditor(QWidget* editor, std::function<bool()> hasSelection,
                                   std::function<void()> clearSelection) {
    nodeEditor = editor;
    editorHasSelection = std::move(hasSelection);
    clearEditorSelection = std::move(clearSelection);
}

bool KeyboardFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && handleKey(watched, static_cast<QKeyEvent*>(event))) return true;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Every widget on the way sees the same Shift press: the overlay only follows it, never takes it.
        if (key->key() == Qt::Key_Shift && !key->isAutoRepeat() && showShiftOverlay)
            showShiftOverlay(event->type() == QEvent::KeyPress);
    }
    // A modal dialog (Ctrl+Shift+S) or another window takes the keys, and the Shift release with
    // them: the overlay goes as soon as the window cannot see that release.
    if (showShiftOverlay && (watched == window || watched == window->windowHandle()) &&
        (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::WindowBlocked))
        showShiftOverlay(false);
    return QObject::eventFilter(watched, event);
}

bool KeyboardFilter::handleKey(QObject* watched, QKeyEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt delivers a key to the QWindow before the widget; that first pass fails the cast here and
    // the press is handled once it reaches a widget.
    if (!widget || widget->window() != window) return false;
    if (isOverlayShown && isOverlayShown()) return false;
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return false;
    QWidget* focus = QApplication::focusWidget();
    if (isTextField(focus)) return false;
    // An ignored press travels on to the parent widgets and passes this filter again for each of
    // them. Acting only on the focus widget, or on the window when nothing has focus, stops one
    // press from nudging or tapping several times.
    if (focus ? watched != focus : watched != window) return false;  // each press once, where it is aimed

    const QList<ParameterInfo> list = parameters ? parameters() : QList<ParameterInfo>();
    const QString selected = ParamSelection::instance().selectedId();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    int selectedIndex = -1;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].paramId == selected) selectedIndex = i;  // its last position

    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // With no parameters to step through, Tab keeps its usual job of moving the focus.
        if (list.isEmpty()) return false;
        const bool backwards = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        const int count = int(list.size());
        // Stepping back adds count - 1 instead of subtracting 1, so the remainder never goes
        // negative: with 5 parameters, index 0 goes back to (0 + 4) % 5 = 4, and index 4 goes
        // forward to 0. With nothing selected, Tab starts at the first and Shift+Tab at the last.
        const int next = selectedIndex < 0 ? (backwards ? count - 1 : 0)
                                           : (selectedIndex + (backwards ? count - 1 : 1)) % count;
        ParamSelection::instance().select(list[next].paramId);
        if (revealParameter) revealParameter(list[next].paramId);
        return true;
    }
    // The parameter is deselected before the editor's selection is considered, so with both set it
    // takes two presses of Escape to clear them.
    if (selectedIndex >= 0 && key == Qt::Key_Escape) {
        ParamSelection::instance().select(QString());
        return true;
    }
    if (selectedIndex >= 0 && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        nudgeParameter(list[selectedIndex], key == Qt::Key_Up ? 1 : -1, modifiers);
        return true;
    }
    const bool isStage = isStageMode && isStageMode();
    const bool hasCtrlOrAlt = modifiers & (Qt::ControlModifier | Qt::AltModifier);
    const QString text = event->text();
    if (selectedIndex >= 0 && list[selectedIndex].type == 0 && !isStage && !hasCtrlOrAlt && text.size() == 1 &&
        (text[0].isDigit() || text == "-" || text == ".") && typeIntoParameter)
        return typeIntoParameter(list[selectedIndex].paramId, text);
    if (key == Qt::Key_T && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // A held T is still consumed, but its auto-repeats are not counted as taps.
        if (!event->isAutoRepeat()) EngineBridge::instance().tapBpm(halcyra::steadySecondsOfEvent(*event));
        return true;
    }
    if ((key == Qt::Key_C || key == Qt::Key_S) && !hasCtrlOrAlt && stageCapture && isStage) return stageCapture(event);
    if (key == Qt::Key_Escape && !isStage && editorHasSelection && editorHasSelection()) {
        if (clearEditorSelection) clearEditorSelection();
        return true;
    }
    // In stage mode, and inside the node editor, the widgets handle their own keys.
    if (isStage || !nodeEditor || widget == nodeEditor || nodeEditor->isAncestorOf(widget)) return false;
    // Space stays with a focused button, which it presses.
    const bool isEditingKey =
        key == Qt::Key_Delete || key == Qt::Key_Backspace ||
        (key == Qt::Key_Space && !qobject_cast<QAbstractButton*>(focus)) ||
        ((modifiers & Qt::ControlModifier) &&
         (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_Y || key == Qt::Key_Z));
    if (!isEditingKey) return false;
    // A copy of the press goes to the editor (the original is consumed here).
    QKeyEvent forwarded(event->type(), key, modifiers, text, event->isAutoRepeat(), ushort(event->count()));
    // The copy passes through this filter too, but the editor is not the focus widget here, so
    // handleKey declines it and does not forward it again.
    QCoreApplication::sendEvent(nodeEditor, &forwarded);
    return true;
}

void KeyboardFilter::nudgeParameter(const ParameterInfo& parameter, int steps, Qt::KeyboardModifiers modifiers) {
    const bool repeat =
        parameter.paramId == lastNudgedId && sinceNudge.isValid() && sinceNudge.elapsed() < kRepeatWindowMs;
    EngineBridge& bridge = EngineBridge::instance();
    if (parameter.type == 0) {
        const double fraction = (modifiers & Qt::ShiftModifier) ? 0.1 : (modifiers & Qt::AltModifier) ? 0.001 : 0.01;
        // For a range of 0 to 2 a plain press moves 0.02, Shift 0.2 and Alt 0.002; Shift wins if
        // both are held. The floor keeps the step above zero when the range is empty.
        const double step = std::max(1e-6, (double(parameter.maximum) - parameter.minimum) * fraction);
        // Three quick presses from 0.50 on a 0 to 1 range reach 0.53, even if the record still
        // says 0.50.
        const double base = repeat ? lastSentValue : parameter.value;
        // std::clamp needs its bounds in order, so they are sorted first.
        const double low = std::min(parameter.minimum, parameter.maximum);
        const double high = std::max(parameter.minimum, parameter.maximum);
        const double value = std::clamp(base + steps * step, low, high);
        bridge.setParameterValue(parameter.paramId, float(value));
        lastSentValue = value;
    } else if (parameter.type == 1) {
        const int step = (modifiers & Qt::ShiftModifier) ? 10 : 1;
        const int base = repeat ? int(lastSentValue) : parameter.intValue;
        int value = base + steps * step;
        if (value > int(parameter.maximum)) value = int(parameter.maximum);
        else if (value < int(parameter.minimum)) value = int(parameter.minimum);
        bridge.setParameterInt(parameter.paramId, value);
        lastSentValue = value;
    } else if (parameter.type == 2) {
        // Up always sets true and Down false; it is no toggle, so a held key does not flicker.
        bridge.setParameterBool(parameter.paramId, steps > 0);
        emit graphMayChange();
    } else {
        return;
    }
    lastNudgedId = parameter.paramId;
    // Every nudge restarts the window, so a held key keeps building on its own values for as long
    // as it repeats.
    sinceNudge.restart();
}
