/*
 * Compiles GLSL text into a running effect as the user types and shows the outcome. An edit
 * restarts a pause timer; the timer, Apply and Ctrl+Enter all end in compileAndApply, which hands
 * the text to the engine and fills the status, the error panel and the line tint from its result.
 * appliedSource, the last text loaded or accepted, is the baseline: it decides whether there is
 * anything to compile, whether Apply is enabled and whether closing asks. reload sets that
 * baseline from the engine, at the end of construction and after a revert.
 */
#include "app/inspector/ShaderCodeEditor.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Theme.h"
#include "app/inspector/GlslHighlighter.h"
#include "bridge/EngineBridge.h"

namespace {
constexpr int kDebounceMs = 500;

QPushButton* headerButton(const QString& text, const QString& toolTip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    if (!toolTip.isEmpty()) button->setToolTip(toolTip);
    return button;
}
}  // namespace

ShaderCodeEditor::ShaderCodeEditor(const QString& shaderId, const QString& name, QWidget* parent)
    : QWidget(parent, Qt::Window), shaderId(shaderId) {
    // An accepted close deletes the window, so it must live on the heap and a plain pointer to it
    // must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("ShaderCodeEditor");
    setWindowTitle(QString("%1 — Shader Code").arg(name));
    resize(820, 620);
    setStyleSheet(QString("ShaderCodeEditor { background: %1; }").arg(Theme::background.name()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setStyleSheet(QString("background: %1;").arg(Theme::bg2.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    auto* title = new QLabel(name, header);
    title->setStyleSheet(QString("color: %1; font-size: 11pt; font-weight: 600;").arg(Theme::text.name()));
    modifiedBadge = new QLabel("MODIFIED", header);
    modifiedBadge->setStyleSheet(QString("color: %1; border: 1px solid %1; border-radius: 4px; padding: 1px 6px; "
                                         "font-family: Consolas; font-size: 8pt; font-weight: 700;")
                                     .arg(Theme::warning.name()));
    modifiedBadge->setObjectName("modifiedBadge");
    statusLabel = new QLabel(header);
    statusLabel->setObjectName("status");
    revertButton = headerButton("Revert", "Drop the session override and reload the shader from disk", header);
    applyButton = headerButton("Apply", "Compile and apply now (Ctrl+Enter)", header);
    QPushButton* closeButton = headerButton("Close", QString(), header);
    row->addWidget(title);
    row->addWidget(modifiedBadge);
    row->addStretch();
    row->addWidget(statusLabel);
    row->addWidget(revertButton);
    row->addWidget(applyButton);
    row->addWidget(closeButton);
    column->addWidget(header);

    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QString("background: %1;").arg(Theme::border.name()));
    column->addWidget(rule);

    editor = new QPlainTextEdit(this);
    QFont code("Consolas", 10);
    code.setStyleHint(QFont::Monospace);
    editor->setFont(code);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setTabStopDistance(2 * QFontMetricsF(code).horizontalAdvance(' '));
    editor->setStyleSheet(
        QString(
            "QPlainTextEdit { background: %1; color: %2; border: none; padding: 8px; selection-background-color: %3; }")
            .arg(Theme::background.name(), Theme::text.name(), Theme::pressed.name()));
    new GlslHighlighter(editor->document());
    column->addWidget(editor, 1);

    errorPanel = new QWidget(this);
    QColor tint = Theme::warning;
    tint.setAlphaF(0.12f);
    // HexArgb keeps the alpha, which a plain name() would drop. The sheet has no selector, so
    // background and top border would reach the child widgets too; that is why they set their own
    // to transparent and none.
    errorPanel->setStyleSheet(
        QString("background: %1; border-top: 1px solid %2;").arg(tint.name(QColor::HexArgb), Theme::border.name()));
    auto* errorColumn = new QVBoxLayout(errorPanel);
    errorColumn->setContentsMargins(10, 8, 10, 8);
    errorPanel->setObjectName("errorPanel");
    errorTitle = new QLabel(errorPanel);
    errorTitle->setObjectName("errorTitle");
    errorTitle->setStyleSheet(
        QString("color: %1; font-weight: 600; background: transparent; border: none;").arg(Theme::text.name()));
    auto* scroll = new QScrollArea(errorPanel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(100);
    scroll->setStyleSheet("background: transparent; border: none;");
    errorDetails = new QLabel(scroll);
    errorDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorDetails->setWordWrap(true);
    errorDetails->setStyleSheet(QString("color: %1; font-family: Consolas; font-size: 9pt; background: transparent; "
                                        "border: none;")
                                    .arg(Theme::text2.name()));
    scroll->setWidget(errorDetails);
    errorColumn->addWidget(errorTitle);
    errorColumn->addWidget(scroll);
    errorPanel->hide();
    column->addWidget(errorPanel);

    debounceTimer = new QTimer(this);
    debounceTimer->setSingleShot(true);
    debounceTimer->setInterval(kDebounceMs);
    connect(revertButton, &QPushButton::clicked, this, &ShaderCodeEditor::revert);
    connect(applyButton, &QPushButton::clicked, this, &ShaderCodeEditor::compileAndApply);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Qt treats the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    for (const char* keys : {"Ctrl+Return", "Ctrl+Enter"})
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this,
                &ShaderCodeEditor::compileAndApply);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    connect(debounceTimer, &QTimer::timeout, this, &ShaderCodeEditor::compileAndApply);
    // start() on a running timer begins the pause again, so a quick series of edits is compiled
    // once: edits at 0 ms and 300 ms give one compile at about 800 ms.
    connect(editor, &QPlainTextEdit::textChanged, this, [this] {
        debounceTimer->start();
        updateButtons();
    });
    // Comes last because it writes to the editor, labels, panel and buttons created above.
    reload();
}

void ShaderCodeEditor::reload() {
    // Without the block, setPlainText would start the pause timer as if the user had typed. That
    // also silences the updateButtons call of the textChanged slot, so it is made by hand below.
    const bool wasBlocked = editor->blockSignals(true);
    editor->setPlainText(EngineBridge::instance().shaderSource(shaderId));
    // Read back from the editor, not kept from the engine, because the document normalises line
    // ends: "a\r\nb" comes back as "a\nb". Comparing with the engine's string would then report an
    // edit nobody made.
    appliedSource = editor->toPlainText();
    statusLabel->clear();
    errorPanel->hide();
    errorLine = 0;
    editor->setExtraSelections({});
    updateButtons();
    editor->blockSignals(wasBlocked);
}

// Answers two separate questions: whether the engine holds an override (badge and Revert), and
// whether the editor's text differs from the baseline (Apply). Call it after a change to either.
void ShaderCodeEditor::updateButtons() {
    const bool hasOverride = EngineBridge::instance().shaderHasSourceOverride(shaderId);
    modifiedBadge->setVisible(hasOverride);
    revertButton->setEnabled(hasOverride);
    applyButton->setEnabled(editor->toPlainText() != appliedSource);
}

void ShaderCodeEditor::compileAndApply() {
    // A click on Apply during the pause would otherwise be followed by the timer compiling the
    // same failing text a second time.
    debounceTimer->stop();
    const QString text = editor->toPlainText();
    if (text == appliedSource) return;
    const ShaderCompileResult result = EngineBridge::instance().setShaderFragmentSource(shaderId, text);
    statusLabel->setText(QString("<span style='color:%1'>%2</span>")
                             .arg(result.ok ? Theme::success.name() : Theme::warning.name(),
                                  result.ok ? "✓ Compiled" : "⚠ Compile error"));
    errorPanel->setVisible(!result.ok);
    QList<QTextEdit::ExtraSelection> tints;
    if (result.ok) {
        // The baseline moves only on success, so after a failure Apply stays enabled and closing
        // still asks about the text.
        appliedSource = text;
        errorLine = 0;
        emit overrideChanged();
    } else {
        errorLine = result.errorLine;
        errorTitle->setText(errorLine >= 1 ? QString("Compile error — line %1").arg(errorLine) : "Compile error");
        errorDetails->setText(result.log.trimmed());
        if (errorLine > 0) {
            QTextEdit::ExtraSelection tint;
            tint.cursor = QTextCursor(editor->document()->findBlockByLineNumber(errorLine - 1));
            tint.format.setBackground(QColor(210, 153, 34, 50));
            // The cursor selects no text; this property makes the tint cover the whole line
            // instead of nothing.
            tint.format.setProperty(QTextFormat::FullWidthSelection, true);
            tints << tint;
        }
    }
    editor->setExtraSelections(tints);
    updateButtons();
}

// The engine drops its override first, since reload reads the text back from it. Typing that was
// not applied is lost without a question, and setPlainText clears the undo history.
void ShaderCodeEditor::revert() {
    EngineBridge::instance().revertShaderSource(shaderId);
    reload();
    emit overrideChanged();
}

void ShaderCodeEditor::closeEvent(QCloseEvent* event) {
    if (editor->toPlainText() != appliedSource) {
        // The pending compile waits for the answer: the changes asked about are not applied meanwhile.
        const bool isCompilePending = debounceTimer->isActive();
        debounceTimer->stop();
        const auto answer =
            QMessageBox::question(this, "Halcyra", "Close the editor and drop the changes that were not applied?",
                                  QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Discard) {
            // Only a compile that was waiting gets a new full pause. A text that has already
            // failed has no pending timer and is not compiled again just because the close was
            // cancelled.
            if (isCompilePending) debounceTimer->start();
            event->ignore();
            return;
        }
    }
    debounceTimer->stop();
    QWidget::closeEvent(event);
}
