#pragma once
// The floating tool bar in the canvas's bottom-right corner: undo, redo, screenshot, help, clear and fit,
// collapsible to one chevron. It only emits; the main window connects the real actions.
#include <QWidget>

class QHBoxLayout;
class QToolButton;

class ActionBar : public QWidget {
    Q_OBJECT
public:
    explicit ActionBar(QWidget* parent);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded; }
    void setUndoRedoEnabled(bool canUndo, bool canRedo);
    void setHelpActive(bool on);
    // Keeps the bar 16 px from the parent's right and bottom edges.
    void reposition();

signals:
    void undo();
    void redo();
    void screenshot();
    void helpToggled();
    void clearAll();
    void zoomToFit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QToolButton* makeButton(int kind, const QString& toolTip);
    QWidget* makeSeparator();

    QHBoxLayout* outer = nullptr;
    QToolButton* collapseButton = nullptr;
    QWidget* group = nullptr;
    QToolButton* undoButton = nullptr;
    QToolButton* redoButton = nullptr;
    QToolButton* helpButton = nullptr;
    bool expanded = true;
};
