#include "app/LogPanel.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Theme.h"

namespace {
constexpr int kMaxLines = 2000;
// Lines written into the view per event-loop turn: laying out a few hundred lines takes a few ms.
constexpr int kLinesPerTurn = 250;
}  // namespace

LogPanel::LogPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new QPlainTextEdit(this);
    view->setReadOnly(true);
    view->setMaximumBlockCount(kMaxLines);
    view->setStyleSheet(QString("QPlainTextEdit { background: %1; color: %2; font-family: Consolas, monospace; "
                                "font-size: 9pt; border: none; padding: 4px; }")
                            .arg(Theme::background.name(), Theme::text2.name()));
    layout->addWidget(view);
}

void LogPanel::append(const QString& line) {
    if (pending.isEmpty()) QTimer::singleShot(0, this, &LogPanel::flush);
    pending.append(line);
    // Lines that would scroll off before they were ever shown are dropped here already (in batches).
    if (pending.size() > 2 * kMaxLines) pending.remove(0, pending.size() - kMaxLines);
}

void LogPanel::flush() {
    if (pending.isEmpty()) return;
    if (pending.size() > kMaxLines) pending.remove(0, pending.size() - kMaxLines);
    const qsizetype count = std::min<qsizetype>(pending.size(), kLinesPerTurn);
    view->appendPlainText(pending.mid(0, count).join('\n'));
    pending.remove(0, count);
    if (!pending.isEmpty()) QTimer::singleShot(0, this, &LogPanel::flush);
}
