#pragma once
// A window that edits one effect's GLSL fragment program while it renders: half a second after the
// last key stroke the text is compiled into the running effect; a failure keeps the running program and
// shows the compiler's message with the failing line tinted.
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class ShaderCodeEditor : public QWidget {
    Q_OBJECT
public:
    ShaderCodeEditor(const QString& shaderId, const QString& name, QWidget* parent);

    void compileAndApply();
    void reload();
    void updateButtons();
    const QString& shaderIdentifier() const { return shaderId; }

signals:
    // After a successful compile and after a revert: the engine's override may have changed.
    void overrideChanged();

protected:
    // Closing with an edit that was never applied asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    void revert();

    QString shaderId;
    QPlainTextEdit* editor = nullptr;
    QLabel* modifiedBadge = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* revertButton = nullptr;
    QPushButton* applyButton = nullptr;
    QWidget* errorPanel = nullptr;
    QLabel* errorTitle = nullptr;
    QLabel* errorDetails = nullptr;
    QTimer* debounceTimer = nullptr;
    QString appliedSource;
    int errorLine = 0;
};
