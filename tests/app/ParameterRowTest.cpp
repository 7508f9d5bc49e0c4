// Parameter rows, their value field, the oscillator and driver panels, the waveform preview and the
// oscillators page, on the real engine: what a user action sends, what a refresh leaves alone, and
// pictures of each for review.
#include <QtGui/qopenglcontext_platform.h>

#include <QColorDialog>
#include <QLabel>
#include <QOpenGLContext>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Theme.h"
#include "app/inspector/DriverPanel.h"
#include "app/inspector/OscillatorPanel.h"
#include "app/inspector/OscillatorsPage.h"
#include "app/inspector/ParameterRow.h"
#include "app/inspector/WaveformPreview.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace {

constexpr int kSimpleBars = 65;    // Bool, Int, Float (with oscillators) and Color parameters
constexpr int kElectricEels = 78;  // "Orb X" ranges over -2..2

EngineBridge& bridge() {
    return EngineBridge::instance();
}

ParameterInfo parameterNamed(const QString& nodeId, const QString& name) {
    for (const ParameterInfo& p : bridge().parameters(nodeId))
        if (p.name == name) return p;
    return {};
}

// Types the text into the field and presses Enter.
void typeAndCommit(ValueField* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

class ParameterRowTest : public QObject {
    Q_OBJECT
private:
    QString bars;
    QString eels;

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, "midnight");
        QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        auto* glx = shared ? shared->nativeInterface<QNativeInterface::QGLXContext>() : nullptr;
        QVERIFY(glx);
        QVERIFY(bridge().start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR));
        bars = bridge().addShaderSource(kSimpleBars);
        eels = bridge().addShaderSource(kElectricEels);
        QVERIFY(!bars.isEmpty() && !eels.isEmpty());
        QVERIFY(parameterNamed(bars, "Bar Width").hasOscillator);
    }
    void cleanupTestCase() { bridge().stop(); }

    void valueFieldClampsIntoEitherOrderOfTheRange() {
        // A record whose range runs from 1 down to 0, on a parameter the engine lets reach -2..2.
        ParameterInfo orb = parameterNamed(eels, "Orb X");
        orb.minimum = 1;
        orb.maximum = 0;
        QWidget window;
        auto* row = new ParameterRow(orb, ParameterRow::Full, QString(), &window);
        window.show();
        QVERIFY(halcyra::uitest::activate(&window));
        ValueField* field = row->valueEditor();
        QVERIFY(field);

        struct Case {
            const char* typed;
            float sent;
            const char* shown;  // the field keeps the typed number until the next update
        };
        const Case cases[] = {{"5", 1.0f, "5.00"}, {"-3", 0.0f, "-3.00"}, {"0.25", 0.25f, "0.25"}};
        for (const Case& c : cases) {
            typeAndCommit(field, c.typed);
            QTRY_COMPARE(parameterNamed(eels, "Orb X").value, c.sent);
            QCOMPARE(field->text(), QString(c.shown));
            QCOMPARE(row->sliderControl()->value(), c.sent);
        }
        // Letters send nothing and show the stored value again; so does typing the stored value.
        bridge().setParameterValue(orb.paramId, -1.5f);
        QTRY_COMPARE(parameterNamed(eels, "Orb X").value, -1.5f);
        QSignalSpy committed(field, &ValueField::committed);
        typeAndCommit(field, "abc");
        typeAndCommit(field, "0.25");
        QCOMPARE(committed.count(), 0);
        QCOMPARE(field->text(), QString("0.25"));
        QTest::qWait(100);
        QCOMPARE(parameterNamed(eels, "Orb X").value, -1.5f);

        // Numbers no parameter can hold are refused before anything draws them.
        QTest::failOnWarning(QRegularExpression("QPainterPath|NaN", QRegularExpression::CaseInsensitiveOption));
        for (const char* typed : {"nan", "NaN", "inf", "-inf"}) {
            typeAndCommit(field, typed);
            QCOMPARE(field->text(), QString("0.25"));
            QVERIFY(std::isfinite(row->sliderControl()->value()));
        }
        halcyra::uitest::saveForReview(window.grab().toImage(), "value-field-refuses-nan");
        QCOMPARE(committed.count(), 0);
        QTest::qWait(100);
        QCOMPARE(parameterNamed(eels, "Orb X").value, -1.5f);
    }

    void refreshKeepsWhatTheUserIsTyping() {
        const ParameterInfo width = parameterNamed(bars, "Bar Width");
        QWidget window;
        auto* row = new ParameterRow(width, ParameterRow::Full, QString(), &window);
        window.show();
        QVERIFY(halcyra::uitest::activate(&window));
        ValueField* field = row->valueEditor();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "77");
        ParameterInfo fresh = width;
        fresh.value = 123.0f;
        row->update(fresh);
        QCOMPARE(field->text(), QString("77"));
        QCOMPARE(row->sliderControl()->value(), 123.0f);
        QTest::qWait(100);
        QCOMPARE(parameterNamed(bars, "Bar Width").value, width.value);  // no setter call
        // Escape gives up the typing and shows the refreshed value.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->text(), QString("123.00"));
    }

    void intRowStepsWithinTruncatedBoundsAndRoundsHalfAway() {
        ParameterInfo count = parameterNamed(bars, "Bar Count");
        QCOMPARE(count.type, 1);
        count.minimum = 0.9f;
        count.maximum = 5.7f;
        count.intValue = 2;
        ParameterRow row(count, ParameterRow::Full, QString(), nullptr);
        QVERIFY(row.increaseControl() && row.decreaseControl() && row.integerLabel());
        for (int i = 0; i < 6; ++i) row.increaseControl()->click();
        QCOMPARE(row.integerLabel()->text(), QString("5"));
        QTRY_COMPARE(parameterNamed(bars, "Bar Count").intValue, 5);
        for (int i = 0; i < 8; ++i) row.decreaseControl()->click();
        QCOMPARE(row.integerLabel()->text(), QString("0"));
        QCOMPARE(row.parameter().intValue, 0);

        ParameterInfo wide = count;
        wide.minimum = -10;
        wide.maximum = 10;
        ParameterRow rounding(wide, ParameterRow::Full, QString(), nullptr);
        const std::pair<float, const char*> halves[] = {{2.5f, "3"}, {-2.5f, "-3"}, {2.4f, "2"}, {-0.5f, "-1"}};
        for (const auto& [moved, shown] : halves) {
            emit rounding.sliderControl()->valueChanged(moved);
            QCOMPARE(rounding.integerLabel()->text(), QString(shown));
        }
    }

    void eachTypeGetsItsControl() {
        struct Case {
            const char* name;
            bool slider, field, toggle, swatch, attach;
        };
        const Case cases[] = {{"Bar Width", true, true, false, false, true},
                              {"Bar Count", true, false, false, false, true},
                              {"Vertical", false, false, true, false, false},
                              {"FillColor", false, false, false, true, false}};
        for (const Case& c : cases) {
            ParameterRow row(parameterNamed(bars, c.name), ParameterRow::Full, QString(), nullptr);
            QCOMPARE(row.sliderControl() != nullptr, c.slider);
            QCOMPARE(row.valueEditor() != nullptr, c.field);
            QCOMPARE(row.switchControl() != nullptr, c.toggle);
            QCOMPARE(row.swatch() != nullptr, c.swatch);
            QCOMPARE(row.audioDriverButton() != nullptr, c.attach);
            QVERIFY(row.resetControl() && row.favoriteControl());
            QCOMPARE(row.beginTypedEdit("4"), c.field);
            // The MIDI button waits for a MIDI panel.
            if (row.midiAttachButton()) QVERIFY(row.midiAttachButton()->isHidden());
        }
        ParameterRow readout(parameterNamed(bars, "Bar Width"), ParameterRow::Readout, "X", nullptr);
        QCOMPARE(readout.captionLabel()->text(), QString("X: 25.00"));
        QVERIFY(!readout.resetControl() && !readout.beginTypedEdit("4"));

        // A switch sends at once and tells the owner the graph may change.
        ParameterRow vertical(parameterNamed(bars, "Vertical"), ParameterRow::Full, QString(), nullptr);
        QSignalSpy mayChange(&vertical, &ParameterRow::graphMayChange);
        emit vertical.switchControl()->toggled(true);
        QCOMPARE(mayChange.count(), 1);
        QTRY_VERIFY(parameterNamed(bars, "Vertical").boolValue);
        bridge().setParameterBool(parameterNamed(bars, "Vertical").paramId, false);
    }

    void attachedMidiPanelJoinsTheOneOpenPanelRule() {
        const ParameterInfo width = parameterNamed(bars, "Bar Width");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* row = new ParameterRow(width, ParameterRow::Full, QString(), &window);
        layout->addWidget(row);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(row->midiAttachButton()->isHidden());
        int updates = 0;
        auto* midi = new QWidget;
        row->attachMidiPanel(midi, [&updates](const ParameterInfo&) { ++updates; });
        QVERIFY(row->midiAttachButton()->isVisible());
        QVERIFY(midi->isHidden());  // no binding yet

        QSignalSpy requested(row, &ParameterRow::midiRequested);
        row->midiAttachButton()->click();
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toString(), width.paramId);
        QVERIFY(midi->isVisible());
        row->audioDriverButton()->click();  // another panel closes it
        QVERIFY(midi->isHidden());
        row->midiAttachButton()->click();
        row->midiAttachButton()->click();  // a second click closes it and asks nothing
        QVERIFY(midi->isHidden());
        QCOMPARE(requested.count(), 2);
        row->update(width);
        QCOMPARE(updates, 1);
    }

    void openingTheOscillatorSwitchesItOnAndLocksTheSlider() {
        const ParameterInfo width = parameterNamed(bars, "Bar Width");
        QVERIFY(!width.oscillatorEnabled);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* row = new ParameterRow(width, ParameterRow::Full, QString(), &window);
        layout->addWidget(row);
        window.resize(320, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(row->oscillatorPanel()->isHidden());

        row->oscillatorButton()->click();
        QVERIFY(row->oscillatorPanel()->isVisible());
        QVERIFY(!row->sliderControl()->isEnabled());
        QVERIFY(row->valueEditor()->isReadOnly());
        QVERIFY(row->oscillatorPanel()->isOn());
        QVERIFY(row->oscillatorPanel()->oscillatorControls().preview->isAnimating());
        QTRY_VERIFY(parameterNamed(bars, "Bar Width").oscillatorEnabled);

        // The driver button closes the oscillator panel and opens its own.
        row->audioDriverButton()->click();
        QVERIFY(row->oscillatorPanel()->isHidden());
        QVERIFY(row->audioDriverPanel()->isVisible());
        row->audioDriverButton()->click();
        QVERIFY(row->audioDriverPanel()->isHidden());

        // The panel's controls reach the engine; Min above Max is sent as it is.
        row->oscillatorButton()->click();
        OscillatorPanel* panel = row->oscillatorPanel();
        emit panel->oscillatorControls().frequencySlider->valueChanged(9.0f);
        emit panel->oscillatorControls().shapePicker->currentIndexChanged(3);
        panel->oscillatorControls().minSlider->setValue(400.0f);
        panel->oscillatorControls().maxSlider->setValue(100.0f);
        emit panel->oscillatorControls().maxSlider->valueChanged(100.0f);
        QTRY_COMPARE(parameterNamed(bars, "Bar Width").oscillatorFrequency, 9.0f);
        QTRY_COMPARE(parameterNamed(bars, "Bar Width").oscillatorWaveShape, 3);
        QTRY_COMPARE(parameterNamed(bars, "Bar Width").oscillatorMin, 400.0f);
        QTRY_COMPARE(parameterNamed(bars, "Bar Width").oscillatorMax, 100.0f);
        row->update(parameterNamed(bars, "Bar Width"));
        QCOMPARE(panel->oscillatorControls().frequencySlider->value(), 9.0f);  // within the engine's 0..12
        QCOMPARE(panel->oscillatorControls().preview->rangeLabels(), QStringList({"100.0", "400.0"}));
        halcyra::uitest::saveForReview(window.grab().toImage(), "parameter-row-oscillator");

        // Switched off in the panel: the row unlocks with the next record.
        emit panel->oscillatorControls().onSwitch->toggled(false);
        QVERIFY(!panel->isOn());
        QVERIFY(panel->oscillatorControls().shapePicker->isHidden());
        QTRY_VERIFY(!parameterNamed(bars, "Bar Width").oscillatorEnabled);
        row->update(parameterNamed(bars, "Bar Width"));
        QVERIFY(row->sliderControl()->isEnabled());
        QVERIFY(!row->valueEditor()->isReadOnly());
    }

    void driverPanelOffersTheEnginesDriversAndLocksTheRow() {
        const ParameterInfo spacing = parameterNamed(bars, "Bar Spacing");
        const QStringList drivers = bridge().audioDrivers();
        {
            DriverPanel panel(spacing, nullptr);
            QVERIFY(!panel.unboundView()->isHidden());
            QVERIFY(panel.boundView()->isHidden());
            // Without an audio source the panel says so instead of offering "Assign".
            QCOMPARE(panel.missingSourceLabel()->isHidden(), !drivers.isEmpty());
            QCOMPARE(panel.assignControl()->isHidden(), drivers.isEmpty());
        }
        HALCYRA_QNEEDS_SERVICE("pulseaudio", !drivers.isEmpty(), "no audio source: nothing to bind");
        bridge().setParameterDriver(spacing.paramId, drivers.first());
        QTRY_VERIFY(parameterNamed(bars, "Bar Spacing").hasDriver);
        ParameterRow row(parameterNamed(bars, "Bar Spacing"), ParameterRow::Full, QString(), nullptr);
        QVERIFY(!row.audioDriverPanel()->isHidden());  // a bound driver opens its panel
        QVERIFY(!row.audioDriverPanel()->boundView()->isHidden());
        QCOMPARE(row.audioDriverPanel()->driverNameLabel()->text(), drivers.first());
        QVERIFY(!row.sliderControl()->isEnabled());
        QVERIFY(row.valueEditor()->isReadOnly());
        emit row.audioDriverPanel()->scaleControl()->valueChanged(1.5f);
        QTRY_COMPARE(parameterNamed(bars, "Bar Spacing").driverScale, 1.5f);
        bridge().removeParameterDriver(spacing.paramId);
        QTRY_VERIFY(!parameterNamed(bars, "Bar Spacing").hasDriver);
        row.update(parameterNamed(bars, "Bar Spacing"));
        QVERIFY(row.sliderControl()->isEnabled());
        QVERIFY(row.audioDriverPanel()->boundView()->isHidden());
    }

    void cancellingTheColourDialogPutsBackTheColourFromBefore() {
        const ParameterInfo fill = parameterNamed(bars, "FillColor");
        QWidget window;
        auto* row = new ParameterRow(fill, ParameterRow::Full, QString(), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        row->swatch()->click();
        auto* dialog = row->findChild<QColorDialog*>();
        QVERIFY(dialog);
        for (const QColor& tried : {QColor(Qt::red), QColor(Qt::blue)}) {
            dialog->setCurrentColor(tried);
            QTRY_COMPARE(parameterNamed(bars, "FillColor").color.rgb(), tried.rgb());
        }
        dialog->reject();
        QTRY_COMPARE(parameterNamed(bars, "FillColor").color.rgb(), fill.color.rgb());
    }

    void shapeValuesFollowTheTable() {
        constexpr double pi = 3.14159265358979323846;
        struct Case {
            int shape;
            double x, t, expected;
        };
        const Case cases[] = {
            {0, pi / 2, 0, 1.0},
            {0, pi, 0, 0.0},
            {1, 0.1, 0, 1.0},
            {1, 3 * pi / 2, 0, -1.0},
            {2, pi, 0, 0.0},
            {2, -pi / 2, 0, 0.5},  // a negative angle wraps
            {3, 0, 0, 1.0},
            {3, pi, 0, -1.0},
            {4, 0.1 * pi, 0, 1.0},
            {4, pi, 0, -1.0},
            {5, pi / 2, 0, (std::exp(1.0) - 1.175) / 1.55},
            {5, -pi / 2, 0, (-std::exp(-1.0) - 1.175) / 1.55},
            {6, pi / 2, 0, 0.75 / 1.75},
            {7, 0, 0, -1.0},
            {7, pi / 2, 0, 1.0},
            {8, pi / 2, 0, 1.0},
            {8, 0, 2.0, std::sin(5 * (0.5 * std::sin(1.46) + 0.3 * std::sin(2.62)))},
            {9, pi / 6 + 0.01, 0, 4 * 0.125 * 8 / 7},
            {9, pi / 2, 0, 1.0},  // 8/7 clamped
            {10, pi / 2, 0, 0.5},
            {11, pi / 2, 0, 0.0},
            {-1, pi / 2, 0, 0.0},
        };
        for (const Case& c : cases)
            QVERIFY2(std::abs(WaveformPreview::shapeValue(c.shape, c.x, c.t, 1.0, 0.0) - c.expected) < 1e-9,
                     qPrintable(QString("shape %1 at %2").arg(c.shape).arg(c.x)));
        QCOMPARE(WaveformPreview::shapeNames().size(), 11);
        QCOMPARE(WaveformPreview::shapeNames().at(10), QString("Moire"));
    }

    void previewLabelsEachLineWithItsOwnValueAndSleepsWhenOff() {
        WaveformPreview preview;
        preview.resize(240, 80);
        preview.setParameterRange(0, 1);
        preview.setOutputRange(0.8f, 0.2f);  // Min above Max
        QCOMPARE(preview.rangeLabels(), QStringList({"0.2", "0.8"}));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY(preview.isAnimating());
        halcyra::uitest::saveForReview(preview.grab().toImage(), "waveform-min-above-max");
        preview.setActive(false);
        QVERIFY(!preview.isAnimating());
        halcyra::uitest::saveForReview(preview.grab().toImage(), "waveform-off");
        preview.hide();
        preview.setActive(true);
        QVERIFY(!preview.isAnimating());  // hidden: waits for the show event
        preview.show();
        QVERIFY(preview.isAnimating());
    }

    void oscillatorsPageFollowsTheEngine() {
        OscillatorsPage page;
        page.resize(300, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.cardsById().isEmpty());
        QVERIFY(page.emptyHint()->isVisible());
        QCOMPARE(page.emptyHint()->geometry(), page.rect());
        halcyra::uitest::saveForReview(page.grab().toImage(), "oscillators-page-empty");

        const ParameterInfo width = parameterNamed(bars, "Bar Width");
        const ParameterInfo spacing = parameterNamed(bars, "Bar Spacing");
        bridge().setOscillatorEnabled(width.paramId, true);
        bridge().setOscillatorEnabled(spacing.paramId, true);
        bridge().setOscillatorFrequency(spacing.paramId, 3.0f);
        QTRY_COMPARE(page.cardsById().size(), 2);
        QVERIFY(!page.emptyHint()->isVisible());
        OscillatorCard* spacingCard = page.cardsById().value(spacing.paramId);
        QTRY_COMPARE(spacingCard->oscillatorControls().frequencySlider->value(), 3.0f);
        QVERIFY(spacingCard->title()->text().contains("Bar Spacing"));
        for (const OscillatorInfo& record : bridge().oscillators())
            if (record.paramId == spacing.paramId)
                QVERIFY(spacingCard->title()->text().contains(record.ownerName.toHtmlEscaped()));
        QTRY_VERIFY(spacingCard->isVisible());
        QTest::qWait(200);  // a few frames of the waves
        halcyra::uitest::saveForReview(page.grab().toImage(), "oscillators-page");

        // A release on the title asks for the node; a click elsewhere on the card does not.
        QSignalSpy requested(&page, &OscillatorsPage::nodeRequested);
        QTest::mouseClick(spacingCard, Qt::LeftButton, {}, QPoint(spacingCard->width() - 4, spacingCard->height() - 4));
        QCOMPARE(requested.count(), 0);
        QTest::mouseClick(spacingCard->title(), Qt::RightButton);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toString(), bars);

        // Holding Min keeps both sliders where the user has them through refreshes.
        DSSlider* minSlider = spacingCard->oscillatorControls().minSlider;
        DSSlider* maxSlider = spacingCard->oscillatorControls().maxSlider;
        const QRectF track = minSlider->trackRect();
        const QPoint grip(int(track.left() + track.width() * 0.25), int(track.center().y()));
        maxSlider->setValue(150.0f);
        QTest::mousePress(minSlider, Qt::LeftButton, {}, grip);
        QVERIFY(minSlider->isDragging());
        const float held = minSlider->value();
        page.refresh();
        QCOMPARE(minSlider->value(), held);
        QCOMPARE(maxSlider->value(), 150.0f);
        QTest::mouseRelease(minSlider, Qt::LeftButton, {}, grip);
        QTRY_COMPARE(parameterNamed(bars, "Bar Spacing").oscillatorMin, held);
        QTRY_COMPARE(parameterNamed(bars, "Bar Spacing").oscillatorMax, 150.0f);

        // Switched off on its card: greyed at once, gone from the page within one poll.
        OscillatorCard* widthCard = page.cardsById().value(width.paramId);
        emit widthCard->oscillatorControls().onSwitch->toggled(false);
        QVERIFY(!widthCard->isActive());
        QVERIFY(widthCard->oscillatorControls().shapePicker->isHidden());
        // The page's next poll after the engine has published the change removes the card (timed by
        // the poll, not the clock: a loaded engine may take a while to publish).
        const auto isPublished = [&] {
            for (const OscillatorInfo& record : bridge().publishedOscillators())
                if (record.paramId == width.paramId) return true;
            return false;
        };
        QTRY_VERIFY(!isPublished());
        QSignalSpy polled(&page.refreshTimer(), &QTimer::timeout);
        QVERIFY(polled.wait(2000));
        QVERIFY(!page.cardsById().contains(width.paramId));
        QCOMPARE(page.orderedCards().size(), 1);
        bridge().setOscillatorEnabled(spacing.paramId, false);
        QTRY_VERIFY(page.emptyHint()->isVisible());
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<ParameterRowTest>(argc, argv);
}
#include "ParameterRowTest.moc"
