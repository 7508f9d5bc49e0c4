// The shader code editor on the real engine: debounced live compiles, the error line, revert, asking
// before an unapplied edit is dropped, and the highlighter's rules.
#include <QtGui/qopenglcontext_platform.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "app/Theme.h"
#include "app/inspector/GlslHighlighter.h"
#include "app/inspector/ShaderCodeEditor.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"
#include "tests/app/UiTestSupport.h"

namespace {

const QString kRed = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
const QString kBroken = "#version 330 core\nout vec4 fragColor;\nvoid main() {\n    fragColor = vec4(1.0)\n}\n";
constexpr unsigned kOpaqueRed = 0xffff0000u;

unsigned centrePixel(const QString& id) {
    return hlc_debug_frame_pixel(id.toUtf8().constData(), 0.5f, 0.5f);
}

// The colour the highlighter gave the character at `column` of line `line`.
QColor colourAt(QTextDocument* document, int line, int column) {
    const QTextBlock block = document->findBlockByLineNumber(line);
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length) return range.format.foreground().color();
    return QColor();
}

// Answers the next message box with `button` once it is shown, `afterMs` after this call.
int questionsAnswered = 0;
void answerNextQuestion(QMessageBox::StandardButton button, int afterMs = 100) {
    QTimer::singleShot(afterMs, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        ++questionsAnswered;
        box->button(button)->click();
    });
}

}  // namespace

class ShaderCodeEditorTest : public QObject {
    Q_OBJECT
private:
    QString sourceId;

    template <class T>
    static T* part(ShaderCodeEditor* editor, const char* name) {
        return editor->findChild<T*>(name);
    }

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, "midnight");
        QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        auto* glx = shared ? shared->nativeInterface<QNativeInterface::QGLXContext>() : nullptr;
        QVERIFY(glx);
        QVERIFY(EngineBridge::instance().start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR));
        sourceId = EngineBridge::instance().addShaderSource(12);  // Plasma
        QVERIFY(!sourceId.isEmpty());
    }
    void cleanupTestCase() { EngineBridge::instance().stop(); }

    void goodEditCompilesHalfASecondAfterTheLastKey() {
        auto* editor = new ShaderCodeEditor(sourceId, "Plasma", nullptr);
        editor->show();
        auto* text = editor->findChild<QPlainTextEdit*>();
        QVERIFY(text->toPlainText().contains("uniform float speed;"));
        QVERIFY(part<QLabel>(editor, "modifiedBadge")->isHidden());

        // Typing a key and deleting it again sends nothing.
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, "x");
        QTest::keyClick(text, Qt::Key_Backspace);
        QTest::qWait(700);
        QVERIFY(part<QLabel>(editor, "status")->text().isEmpty());
        QVERIFY(!EngineBridge::instance().shaderHasSourceOverride(sourceId));

        // The compile waits half a second after the edit: timed from the editor's own signal, as a
        // busy machine may run the test's own steps late.
        QElapsedTimer sinceEdit;
        sinceEdit.start();
        auto compiledAfterMs = std::make_shared<qint64>(-1);
        connect(editor, &ShaderCodeEditor::overrideChanged, this, [sinceEdit, compiledAfterMs] {
            if (*compiledAfterMs < 0) *compiledAfterMs = sinceEdit.elapsed();
        });
        text->setPlainText(kRed);
        QTRY_VERIFY_WITH_TIMEOUT(EngineBridge::instance().shaderHasSourceOverride(sourceId), 10000);
        // Half a second less the 5 % by which Qt's coarse timers may fire early.
        QVERIFY2(*compiledAfterMs >= 475, qPrintable(QString("compiled %1 ms after the edit").arg(*compiledAfterMs)));
        QVERIFY(part<QLabel>(editor, "modifiedBadge")->isVisible());
        QVERIFY(part<QLabel>(editor, "status")->text().contains("Compiled"));
        QTRY_COMPARE(centrePixel(sourceId), kOpaqueRed);
        editor->close();
    }

    void brokenLineIsShownAndTheRunningProgramKept() {
        auto* editor = new ShaderCodeEditor(sourceId, "Plasma", nullptr);
        editor->resize(820, 620);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QVERIFY(part<QLabel>(editor, "modifiedBadge")->isVisible());  // the override is still in force
        auto* text = editor->findChild<QPlainTextEdit*>();
        QCOMPARE(text->toPlainText(), kRed);
        text->setPlainText(kBroken);
        editor->compileAndApply();
        QVERIFY(part<QLabel>(editor, "status")->text().contains("Compile error"));
        QVERIFY(part<QWidget>(editor, "errorPanel")->isVisible());
        QCOMPARE(part<QLabel>(editor, "errorTitle")->text(), QString("Compile error — line 5"));
        QCOMPARE(text->extraSelections().size(), 1);
        QCOMPARE(text->extraSelections().first().cursor.blockNumber(), 4);
        QTest::qWait(100);
        QCOMPARE(centrePixel(sourceId), kOpaqueRed);
        QTest::qWait(200);
        halcyra::uitest::saveForReview(editor->grab().toImage(), "shader-editor-error");

        // Closing with the broken, unapplied text asks first; Cancel keeps the editor.
        QPointer<ShaderCodeEditor> guard(editor);
        QVERIFY(halcyra::uitest::activate(editor));
        answerNextQuestion(QMessageBox::Cancel);
        QTest::keyClick(text, Qt::Key_Escape);
        QCOMPARE(questionsAnswered, 1);
        QVERIFY(guard && editor->isVisible());

        // Revert: the file's text and program come back, the badge goes.
        auto* revert = editor->findChildren<QPushButton*>().at(0);
        QCOMPARE(revert->text(), QString("Revert"));
        revert->click();
        QVERIFY(!EngineBridge::instance().shaderHasSourceOverride(sourceId));
        QVERIFY(text->toPlainText().contains("uniform float speed;"));
        QVERIFY(part<QLabel>(editor, "modifiedBadge")->isHidden());
        QVERIFY(text->extraSelections().isEmpty());
        QTRY_VERIFY(centrePixel(sourceId) != kOpaqueRed);

        // Answered after the edit's half second of debounce: the edit it drops is never applied.
        text->setPlainText(text->toPlainText() + "\n// a note");
        answerNextQuestion(QMessageBox::Discard, 1000);
        QVERIFY(editor->close());
        QCOMPARE(questionsAnswered, 2);
        QTRY_VERIFY(!guard);
        QVERIFY(!EngineBridge::instance().shaderHasSourceOverride(sourceId));
    }

    void unknownIdGivesEmptyText() {
        ShaderCodeEditor editor("no-such-node", "Nothing", nullptr);
        QVERIFY(editor.findChild<QPlainTextEdit*>()->toPlainText().isEmpty());
    }

    void highlighterRules() {
        QTextDocument document;
        auto* highlighter = new GlslHighlighter(&document);
        document.setPlainText(
            "  #define N 4\n"
            "float x1 = 1.5e-3f + 2. * 10; vec3a y;\n"
            "uniform vec3 c; // if 12 vec3\n"
            "/*/ still a comment\n"
            "float a; */ float b = sin(a);\n");
        highlighter->rehighlight();
        const QColor keyword(198, 120, 221), type(97, 175, 239), builtin(86, 182, 194), number(209, 154, 102),
            preprocessor(229, 192, 123), comment(127, 132, 142);
        QCOMPARE(colourAt(&document, 0, 2), preprocessor);
        QCOMPARE(colourAt(&document, 0, 12), preprocessor);  // the whole line, number included
        QCOMPARE(colourAt(&document, 1, 0), type);
        QCOMPARE(colourAt(&document, 1, 6), QColor());  // x1: no number inside a word
        QCOMPARE(colourAt(&document, 1, 11), number);   // 1.5e-3f
        QCOMPARE(colourAt(&document, 1, 17), number);
        QCOMPARE(colourAt(&document, 1, 21), number);    // 2.
        QCOMPARE(colourAt(&document, 1, 26), number);    // 10
        QCOMPARE(colourAt(&document, 1, 30), QColor());  // vec3a is no type
        QCOMPARE(colourAt(&document, 2, 0), keyword);
        QCOMPARE(colourAt(&document, 2, 8), type);
        QCOMPARE(colourAt(&document, 2, 20), comment);  // "if" inside the line comment
        QCOMPARE(colourAt(&document, 2, 23), comment);  // "12" too
        QCOMPARE(colourAt(&document, 3, 0), comment);   // "/*/" opens a comment that runs on
        QCOMPARE(colourAt(&document, 3, 10), comment);
        QCOMPARE(colourAt(&document, 4, 0), comment);  // ...until "*/" on the next line
        QCOMPARE(colourAt(&document, 4, 10), comment);
        QCOMPARE(colourAt(&document, 4, 12), type);     // after the comment: code again
        QCOMPARE(colourAt(&document, 4, 22), builtin);  // sin
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    QApplication app(argc, argv);
    ShaderCodeEditorTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ShaderCodeEditorTest.moc"
