#pragma once
// The main window's keys that work wherever the focus is: stepping through and nudging the selected
// parameter, tapping the tempo and clearing the selection. Installed on the application object, so it
// sees every key press first; text fields, pop-ups, dialogs and other windows keep their keys.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>

#include "bridge/BridgeRecords.h"

class QKeyEvent;
class QWidget;

class KeyboardFilter : public QObject {
    Q_OBJECT
public:
    // parameters gives the visible parameters of the moment in display order; revealParameter scrolls
    // one into view.
    KeyboardFilter(QWidget* window, std::function<QList<ParameterInfo>()> parameters,
                   std::function<void(const QString&)> revealParameter, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool handleKey(QObject* watched, QKeyEvent* event);
    // Up (+1) or Down (-1) on a parameter: 1 % of its range, 10 % with Shift, 0.1 % with Alt, clamped;
    // integers by 1 or 10; booleans on or off. Within 600 ms of the last nudge of the same parameter
    // it builds on the value it sent, not on the (possibly older) record.
    void nudgeParameter(const ParameterInfo& parameter, int steps, Qt::KeyboardModifiers modifiers);

    // Stage mode's C (copy) and S (save) of the monitored output: returns whether it took the key.
    void setStageCapture(std::function<bool(QKeyEvent*)> capture) { stageCapture = std::move(capture); }
    void setStageMode(std::function<bool()> isStage) { isStageMode = std::move(isStage); }
    // While the overlay (the welcome screen) is shown, the window's keys are its own.
    void setOverlay(std::function<bool()> isShown) { isOverlayShown = std::move(isShown); }
    // A digit, "-" or "." on a selected float parameter starts typing into its value field.
    void setTypeInto(std::function<bool(const QString& paramId, const QString& text)> typeInto) {
        typeIntoParameter = std::move(typeInto);
    }
    // The node editor: Escape clears its selection, and its editing keys (Delete, Backspace, Space,
    // Ctrl with A, C, V, Y or Z) reach it from the other panels.
    void setNodeEditor(QWidget* editor, std::function<bool()> hasSelection, std::function<void()> clearSelection);
    // Shown while Shift is held.
    void setShiftOverlay(std::function<void(bool isShown)> show) { showShiftOverlay = std::move(show); }

signals:
    void graphMayChange();

private:
    QWidget* window;
    std::function<QList<ParameterInfo>()> parameters;
    std::function<void(const QString&)> revealParameter;
    QString lastNudgedId;
    double lastSentValue = 0.0;
    QElapsedTimer sinceNudge;
    std::function<bool(QKeyEvent*)> stageCapture;
    std::function<bool()> isStageMode;
    std::function<bool()> isOverlayShown;
    std::function<bool(const QString&, const QString&)> typeIntoParameter;
    QWidget* nodeEditor = nullptr;
    std::function<bool()> editorHasSelection;
    std::function<void()> clearEditorSelection;
    std::function<void(bool)> showShiftOverlay;
};
