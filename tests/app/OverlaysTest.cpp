// The action bar, the toast, the log panel and the parameter selection frames.
#include <QApplication>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

#include "app/ActionBar.h"
#include "app/DSSlider.h"
#include "app/LogPanel.h"
#include "app/ParamSelection.h"
#include "app/Theme.h"
#include "app/Toast.h"
#include "tests/app/UiTestSupport.h"

namespace {

bool frameShown(QWidget* control) {
    auto* frame = control->findChild<QWidget*>("ParamHighlight");
    return frame && frame->isVisible() && frame->geometry() == control->rect();
}

}  // namespace

class OverlaysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, "midnight");
    }

    void actionBarCollapsesIntoTheCornerAndRemembers() {
        QWidget canvas;
        canvas.resize(800, 500);
        {
            ActionBar bar(&canvas);
            canvas.show();
            QVERIFY(QTest::qWaitForWindowExposed(&canvas));
            QVERIFY(bar.isExpanded());
            QVERIFY(bar.width() > 200);
            QCOMPARE(bar.geometry().right() + 1, 800 - 16);
            QCOMPARE(bar.geometry().bottom() + 1, 500 - 16);

            auto* collapse = bar.findChildren<QToolButton*>().first();
            QCOMPARE(collapse->toolTip(), QString("Collapse action bar"));
            QTest::mouseClick(collapse, Qt::LeftButton);
            QVERIFY(!bar.isExpanded());
            QCOMPARE(bar.size(), QSize(40, 40));
            QCOMPARE(bar.pos(), QPoint(800 - 40 - 16, 500 - 40 - 16));
            QCOMPARE(collapse->toolTip(), QString("Expand action bar"));

            canvas.resize(1000, 600);
            QCoreApplication::processEvents();
            QCOMPARE(bar.pos(), QPoint(1000 - 40 - 16, 600 - 40 - 16));
        }
        QCOMPARE(QSettings().value("ui/actionBarExpanded").toBool(), false);
        ActionBar again(&canvas);
        QVERIFY(!again.isExpanded());
        again.setExpanded(true);
        QCOMPARE(again.geometry().right() + 1, 1000 - 16);
        QCOMPARE(QSettings().value("ui/actionBarExpanded").toBool(), true);
    }

    void actionBarButtonsEmitAndDisable() {
        QWidget canvas;
        canvas.resize(800, 500);
        ActionBar bar(&canvas);
        QSignalSpy undo(&bar, &ActionBar::undo), fit(&bar, &ActionBar::zoomToFit);
        auto buttonWithTip = [&](const QString& tip) {
            for (auto* button : bar.findChildren<QToolButton*>())
                if (button->toolTip() == tip) return button;
            return static_cast<QToolButton*>(nullptr);
        };
        QTest::mouseClick(buttonWithTip("Undo (Ctrl+Z)"), Qt::LeftButton);
        QTest::mouseClick(buttonWithTip("Zoom to fit all nodes"), Qt::LeftButton);
        QCOMPARE(undo.count(), 1);
        QCOMPARE(fit.count(), 1);
        bar.setUndoRedoEnabled(false, true);
        QVERIFY(!buttonWithTip("Undo (Ctrl+Z)")->isEnabled());
        QVERIFY(buttonWithTip("Redo (Ctrl+Shift+Z)")->isEnabled());
        QTest::mouseClick(buttonWithTip("Undo (Ctrl+Z)"), Qt::LeftButton);
        QCOMPARE(undo.count(), 1);
    }

    void toastSitsAboveTheBottomAndFadesAway() {
        QWidget canvas;
        canvas.resize(900, 600);
        Toast toast(&canvas);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        toast.showMessage("Copied the output", 1000);
        QVERIFY(toast.isVisible());
        QCOMPARE(toast.y(), 600 - 68);
        QCOMPARE(toast.height(), 36);
        QCOMPARE(toast.x(), (900 - toast.width()) / 2);
        QTRY_COMPARE_WITH_TIMEOUT(toast.opacity(), 1.0, 1000);

        QTest::qWait(200);
        toast.showMessage("Nothing to capture yet", 400);  // replaces, with its full time
        QCOMPARE(toast.message(), QString("Nothing to capture yet"));
        QTest::qWait(300);
        QVERIFY(toast.isVisible());
        canvas.resize(700, 400);
        QCoreApplication::processEvents();
        QCOMPARE(toast.y(), 400 - 68);
        QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), 1500);

        toast.showMessage("", 100);
        QCOMPARE(toast.size(), QSize(40, 36));
    }

    void logPanelKeepsTheNewest2000LinesAsPlainText() {
        LogPanel panel;
        for (int i = 0; i < 2500; ++i) panel.append(QString("[engine] line %1 <b>bold</b>").arg(i));
        QTextDocument* document = panel.textView()->document();
        QTRY_COMPARE(document->blockCount(), 2000);
        QTRY_COMPARE(document->lastBlock().text(), QString("[engine] line 2499 <b>bold</b>"));
        QCOMPARE(document->firstBlock().text(), QString("[engine] line 500 <b>bold</b>"));
        QCOMPARE(document->lastBlock().text(), QString("[engine] line 2499 <b>bold</b>"));
    }

    void selectionFramesFollowTheSelectedParameter() {
        QWidget panel;
        auto* first = new DSSlider(&panel);
        auto* twin = new DSSlider(&panel);
        auto* other = new DSSlider(&panel);
        first->setGeometry(0, 0, 200, 14);
        twin->setGeometry(0, 20, 200, 14);
        other->setGeometry(0, 40, 200, 14);
        ParamSelection::track(first, "Hue-abcd1234");
        ParamSelection::track(twin, "Hue-abcd1234");
        ParamSelection::track(other, "Amount-0000beef");
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy changed(&ParamSelection::instance(), &ParamSelection::changed);

        // A click selects and still reaches the slider.
        QTest::mousePress(first, Qt::LeftButton, {}, QPoint(150, 7));
        QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(150, 7));
        QCOMPARE(ParamSelection::instance().selectedId(), QString("Hue-abcd1234"));
        QVERIFY(first->value() > 0.5f);
        QVERIFY(frameShown(first) && frameShown(twin) && !frameShown(other));
        QTest::mouseClick(twin, Qt::LeftButton, {}, QPoint(10, 7));
        QCOMPARE(changed.count(), 1);

        QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(10, 7));
        QVERIFY(!frameShown(first) && !frameShown(twin) && frameShown(other));

        other->resize(300, 14);
        QCoreApplication::processEvents();
        QVERIFY(frameShown(other));

        // A control built while its parameter is selected lights up at once; children added later select.
        auto* late = new QWidget(&panel);
        late->setGeometry(0, 60, 200, 30);
        ParamSelection::track(late, "Amount-0000beef");
        QVERIFY(late->findChild<QWidget*>("ParamHighlight")->isVisibleTo(late));
        ParamSelection::instance().select("");
        QVERIFY(!frameShown(other));
        auto* child = new DSSlider(late);
        child->setGeometry(0, 0, 200, 14);
        child->show();
        QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(10, 7));
        QCOMPARE(ParamSelection::instance().selectedId(), QString("Amount-0000beef"));

        // A tracker with no id never lights up.
        auto* unnamed = new QWidget(&panel);
        ParamSelection::track(unnamed, "");
        ParamSelection::instance().select("");
        QVERIFY(!unnamed->findChild<QWidget*>("ParamHighlight")->isVisibleTo(unnamed));
    }
};

QTEST_MAIN(OverlaysTest)
#include "OverlaysTest.moc"
