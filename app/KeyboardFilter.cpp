#include "app/KeyboardFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

#include "app/ParamSelection.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr int kRepeatWindowMs = 600;

bool isTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

}  // namespace

KeyboardFilter::KeyboardFilter(QWidget* window, std::function<QList<ParameterInfo>()> parameters,
                               std::function<void(const QString&)> revealParameter, QObject* parent)
    : QObject(parent), window(window), parameters(std::move(parameters)), revealParameter(std::move(revealParameter)) {}

bool KeyboardFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && handleKey(watched, static_cast<QKeyEvent*>(event))) return true;
    return QObject::eventFilter(watched, event);
}

bool KeyboardFilter::handleKey(QObject* watched, QKeyEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window) return false;
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return false;
    QWidget* focus = QApplication::focusWidget();
    if (isTextField(focus)) return false;
    if (focus ? watched != focus : watched != window) return false;  // each press once, where it is aimed

    const QList<ParameterInfo> list = parameters ? parameters() : QList<ParameterInfo>();
    const QString selected = ParamSelection::instance().selectedId();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    int selectedIndex = -1;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].paramId == selected) selectedIndex = i;  // its last position

    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        if (list.isEmpty()) return false;
        const bool backwards = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        const int count = int(list.size());
        const int next = selectedIndex < 0 ? (backwards ? count - 1 : 0)
                                           : (selectedIndex + (backwards ? count - 1 : 1)) % count;
        ParamSelection::instance().select(list[next].paramId);
        if (revealParameter) revealParameter(list[next].paramId);
        return true;
    }
    if (selectedIndex >= 0 && key == Qt::Key_Escape) {
        ParamSelection::instance().select(QString());
        return true;
    }
    if (selectedIndex >= 0 && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        nudgeParameter(list[selectedIndex], key == Qt::Key_Up ? 1 : -1, modifiers);
        return true;
    }
    if (key == Qt::Key_T && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (!event->isAutoRepeat()) EngineBridge::instance().tapBpm(-1.0);
        return true;
    }
    if ((key == Qt::Key_C || key == Qt::Key_S) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)) &&
        stageCapture)
        return stageCapture(event);
    return false;
}

void KeyboardFilter::nudgeParameter(const ParameterInfo& parameter, int steps, Qt::KeyboardModifiers modifiers) {
    const bool repeat =
        parameter.paramId == lastNudgedId && sinceNudge.isValid() && sinceNudge.elapsed() < kRepeatWindowMs;
    EngineBridge& bridge = EngineBridge::instance();
    if (parameter.type == 0) {
        const double fraction = (modifiers & Qt::ShiftModifier) ? 0.1 : (modifiers & Qt::AltModifier) ? 0.001 : 0.01;
        const double step = std::max(1e-6, (double(parameter.maximum) - parameter.minimum) * fraction);
        const double base = repeat ? lastSentValue : parameter.value;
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
        bridge.setParameterBool(parameter.paramId, steps > 0);
        emit graphMayChange();
    } else {
        return;
    }
    lastNudgedId = parameter.paramId;
    sinceNudge.restart();
}
