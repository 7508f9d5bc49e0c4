// The design-system controls driven by synthetic mouse and key events.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "app/DSPicker.h"
#include "app/DSSegmented.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Theme.h"
#include "tests/app/UiTestSupport.h"

namespace {

// The x at which the slider maps to the fraction u of its track.
int xForFraction(const DSSlider& slider, double u) {
    // The track is inset 7 px at each end, so a 214 px wide slider has 200 px of travel: u = 0.6
    // gives 7 + 120 = 127. A u below 0 gives an x left of the track.
    return int(std::lround(7 + (slider.width() - 14) * u));
}

}  // namespace

// Qt Test runs each private slot as a test. The slots share only the application-wide theme: each
// builds its own controls on the stack, so none depends on what another left behind.
class DSControlsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, so the theme is in place before the first control is
    // built.
    void initTestCase() { Theme::applyTheme(*qApp, "midnight"); }

    // Qt Test pairs this with sliderSnapsAndClamps by the _data suffix and runs that slot once per
    // row, each time with a fresh slider.
    void sliderSnapsAndClamps_data() {
        QTest::addColumn<float>("minimum");
        QTest::addColumn<float>("maximum");
        QTest::addColumn<float>("step");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<float>("expected");
        // 0.6 lies 0.1 from the stop at 0.5 and 0.15 from the one at 0.75, so the nearer one wins.
        QTest::newRow("quarter steps at 0.6") << 0.f << 1.f << 0.25f << 0.6 << 0.5f;
        // 10 / 4 is 2.5 steps. Rounded up to 3 that would be 12, which is beyond the maximum and
        // comes back to 10.
        QTest::newRow("step past the end clamps") << 0.f << 10.f << 4.f << 1.0 << 10.f;
        QTest::newRow("continuous") << 0.f << 10.f << 0.f << 0.5 << 5.f;
        QTest::newRow("reversed range left end") << 1.f << 0.f << 0.f << 0.0 << 1.f;
        // The value falls from left to right: 0.2 of the way from 1 to 0 is 0.8, and the nearest
        // quarter is 0.75.
        QTest::newRow("reversed range snapped") << 1.f << 0.f << 0.25f << 0.2 << 0.75f;
        // With both ends equal, every position has to give 3, without a division by the zero span
        // spoiling the result.
        QTest::newRow("empty range") << 3.f << 3.f << 0.f << 0.7 << 3.f;
        // The press lands at x = 7 - 100 = -93, and the value stops at the minimum.
        QTest::newRow("left of the track") << 0.f << 1.f << 0.f << -0.5 << 0.f;
    }
    void sliderSnapsAndClamps() {
        QFETCH(float, minimum);
        QFETCH(float, maximum);
        QFETCH(float, step);
        QFETCH(double, fraction);
        QFETCH(float, expected);
        DSSlider slider;
        slider.resize(214, 14);
        slider.setRange(minimum, maximum);
        slider.setValue(-99);  // stored as given: any snapped result differs from it
        slider.setStep(step);
        QSignalSpy spy(&slider, &DSSlider::valueChanged);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(xForFraction(slider, fraction), 7));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(xForFraction(slider, fraction), 7));
        QCOMPARE(slider.value(), expected);
        // One signal covers the press and the release together: a release at the same spot must
        // not emit again.
        QCOMPARE(spy.count(), 1);
    }

    void sliderIgnoresOutsideValuesWhileDragging() {
        DSSlider slider;
        slider.resize(120, 14);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(60, 7));
        QVERIFY(slider.isDragging());
        const float dragged = slider.value();
        // While the button is held the user's drag wins, so a value set from code leaves the
        // slider where it is. The same call takes effect after the release.
        slider.setValue(0.9f);
        QCOMPARE(slider.value(), dragged);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(60, 7));
        slider.setValue(0.9f);
        QCOMPARE(slider.value(), 0.9f);
    }

    void pressAboveTheTrackIsIgnored() {
        DSSlider slider;
        slider.setLabel("Amount");
        slider.resize(120, 34);
        QSignalSpy spy(&slider, &DSSlider::valueChanged);
        // The label makes the slider 34 px tall, and y = 10 falls in the row above the track. A
        // press there must neither start a drag nor change the value.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(30, 10));
        QVERIFY(!slider.isDragging());
        QCOMPARE(spy.count(), 0);
    }

    void valueBoxCommitsOnceAndCancelsSilently() {
        QWidget window;
        auto* slider = new DSSlider(&window);
        // A second focusable widget, placed below the slider, gives the focus somewhere to go when
        // it leaves the value box.
        auto* other = new QLineEdit(&window);
        other->move(0, 60);
        slider->setRange(0, 100);
        slider->setShowValue(true);
        slider->setGeometry(0, 0, 200, 34);
        window.show();
        // Focus changes reach the widgets only in an active window, and the focus-out steps below
        // rely on them.
        QVERIFY(halcyra::uitest::activate(&window));
        QSignalSpy spy(slider, &DSSlider::valueChanged);

        // Enter: the typed number as it is (out of range, unsnapped), once, though focus-out follows.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(180, 8));
        QVERIFY(slider->editor());
        slider->editor()->setText("250");
        QTest::keyClick(slider->editor(), Qt::Key_Return);
        other->setFocus();
        QCoreApplication::processEvents();
        // Both Return and the loss of focus can commit, so a second signal here would mean the
        // same edit was committed twice.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toFloat(), 250.f);
        QCOMPARE(slider->value(), 250.f);
        QVERIFY(!slider->editor());

        // Escape: nothing.
        slider->editValue();
        slider->editor()->setText("7");
        QTest::keyClick(slider->editor(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(slider->value(), 250.f);

        // Text that does not parse: dropped, the editor closes.
        slider->editValue();
        slider->editor()->setText("loud");
        QTest::keyClick(slider->editor(), Qt::Key_Enter);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(slider->value(), 250.f);
        QVERIFY(!slider->editor());

        // "nan" and "inf" parse as numbers but are dropped like any other text nothing can draw.
        QTest::failOnWarning(QRegularExpression("QPainterPath|NaN", QRegularExpression::CaseInsensitiveOption));
        for (const char* typed : {"nan", "inf", "-inf"}) {
            slider->editValue();
            slider->editor()->setText(typed);
            QTest::keyClick(slider->editor(), Qt::Key_Return);
            QCoreApplication::processEvents();
            slider->grab();
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(slider->value(), 250.f);

        // Focus leaving the box commits.
        slider->editValue();
        slider->editor()->setText("12.5");
        other->setFocus();
        QCoreApplication::processEvents();
        // The one signal from Return plus this one: the cancelled and rejected edits in between
        // added none.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(slider->value(), 12.5f);
    }

    void sliderSizeHints() {
        DSSlider slider;
        QCOMPARE(slider.sizeHint(), QSize(120, 14));
        slider.setShowValue(true);
        // Showing the value adds a 20 px row above the 14 px the bare slider needs.
        QCOMPARE(slider.sizeHint(), QSize(120, 34));
    }

    void segmentedEmitsOnlyOnChange() {
        DSSegmented segmented({"Lines", "Bars", "Waveform"});
        QCOMPARE(segmented.sizeHint(), QSize(180, 22));
        segmented.resize(180, 22);
        QSignalSpy spy(&segmented, &DSSegmented::currentIndexChanged);
        QTest::mouseClick(&segmented, Qt::LeftButton, {}, QPoint(10, 10));  // already current
        QCOMPARE(spy.count(), 0);
        // x = 179 is the last pixel inside the 180 px width and must still map to the last
        // segment, index 2, not to one past it.
        QTest::mouseClick(&segmented, Qt::LeftButton, {}, QPoint(179, 10));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(segmented.currentIndex(), 2);
        // A change made from code moves the selection without emitting, so the count stays at 1.
        segmented.setCurrentIndex(1);
        QCOMPARE(spy.count(), 1);

        // With no segments there is nothing to hit, and a click must pass without a signal.
        DSSegmented empty({});
        empty.resize(100, 22);
        QSignalSpy emptySpy(&empty, &DSSegmented::currentIndexChanged);
        QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(emptySpy.count(), 0);
    }

    void toggleFlipsOnReleaseInside() {
        DSToggle bare;
        QCOMPARE(bare.sizeHint(), QSize(36, 20));
        bare.setCompact(true);
        QCOMPARE(bare.sizeHint(), QSize(28, 16));

        DSToggle toggle("Loop");
        // The label has to widen the hint beyond the bare 36 px switch by more than 8 px.
        QVERIFY(toggle.sizeHint().width() > 36 + 8);
        toggle.resize(toggle.sizeHint());
        QSignalSpy spy(&toggle, &DSToggle::toggled);
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 5, 10));
        QCOMPARE(spy.count(), 1);
        QVERIFY(toggle.isChecked());
        QTest::mouseClick(&toggle, Qt::RightButton, {}, QPoint(toggle.width() - 5, 10));
        QCOMPARE(spy.count(), 1);
        // This does change the state, from checked to unchecked, yet emits nothing: toggled
        // reports the user's clicks only.
        toggle.setChecked(false);
        QCOMPARE(spy.count(), 1);
    }

    void pickerShowsItemsAndKeepsOutOfRangeIndexes() {
        DSPicker picker;
        picker.setItems({"Sine", "Square"});
        QVERIFY(picker.text().isEmpty());
        picker.setCurrentIndex(1);
        QCOMPARE(picker.text(), QString("Square"));
        // An index beyond the two items is kept and shown as empty text, not clamped. Once six
        // items are set, the same index 5 names the last one, "F".
        picker.setCurrentIndex(5);
        QVERIFY(picker.text().isEmpty());
        QCOMPARE(picker.currentIndex(), 5);
        picker.setItems({"A", "B", "C", "D", "E", "F"});
        QCOMPARE(picker.text(), QString("F"));
    }

    void pickerMenuChoiceEmitsEvenForTheCurrentItem() {
        DSPicker picker;
        picker.setItems({"Sine", "Square", "Saw"});
        picker.setCurrentIndex(2);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QSignalSpy spy(&picker, &DSPicker::currentIndexChanged);
        QSignalSpy clicks(&picker, &QToolButton::clicked);
        for (int pass = 0; pass < 2; ++pass) {
            // Queued before the click because the open menu keeps mouseClick from returning. The
            // timer fires while the menu is up and makes the choice that closes it.
            QTimer::singleShot(50, &picker, [&picker] {
                auto* menu = picker.findChild<QMenu*>();
                QVERIFY(menu);
                QCOMPARE(menu->actions().size(), 3);
                QVERIFY(menu->actions().at(2)->isChecked());
                // Return triggers the highlighted entry, so the current item is highlighted first.
                menu->setActiveAction(menu->actions().at(2));
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QTest::mouseClick(&picker, Qt::LeftButton);
        }
        QCOMPARE(clicks.count(), 2);
        // Index 2 was current all along, so both signals come from choosing it again, one per
        // pass.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), 2);
    }
};

// In a test that uses Qt Widgets this macro's main creates the QApplication that qApp refers to in
// initTestCase.
QTEST_MAIN(DSControlsTest)
#include "DSControlsTest.moc"
