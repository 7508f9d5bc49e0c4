#pragma once
// The read-only view of the shell's log lines; it keeps the newest 2000.
#include <QWidget>

class QPlainTextEdit;

class LogPanel : public QWidget {
    Q_OBJECT
public:
    explicit LogPanel(QWidget* parent = nullptr);

    // Appends one line as plain text (never rich text). Lines arriving in one burst reach the view together
    // on the next event-loop turn, so a flood of lines never stalls the user interface.
    void append(const QString& line);
    QPlainTextEdit* textView() const { return view; }

private:
    void flush();

    QPlainTextEdit* view = nullptr;
    QStringList pending;
};
