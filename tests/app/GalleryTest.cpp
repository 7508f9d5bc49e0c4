// One picture per palette with every shell control, for review.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include "app/ActionBar.h"
#include "app/DSPicker.h"
#include "app/DSSegmented.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Icons.h"
#include "app/LogPanel.h"
#include "app/ParamSelection.h"
#include "app/Theme.h"
#include "app/Toast.h"
#include "tests/app/UiTestSupport.h"

namespace {

// A strip of every icon in the text colour, the accent for every fifth.
class IconStrip : public QWidget {
public:
    // Tall enough for two rows of icons: the second row starts at y 28 and its 16-pixel icons end
    // at 44.
    IconStrip() { setMinimumHeight(52); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Icons sit on a 24-pixel pitch, 22 to a row: kind 23 lands in column 1 of row 1, at (28,
        // 28). The last column ends at x 524, inside the 540 of the size hint.
        for (int kind = 0; kind < kIconKindCount; ++kind)
            Icons::paint(&painter, QRectF(4 + kind % 22 * 24, 4 + kind / 22 * 24, 16, 16), kind,
                         kind % 5 == 0 ? Theme::accent : Theme::text);
    }
    QSize sizeHint() const override { return {540, 52}; }
};

// The caller owns the returned window. Widgets added to the grid become its children, so deleting
// the window deletes them too.
QWidget* buildGallery() {
    auto* window = new QWidget;
    window->setObjectName("gallery");
    window->resize(640, 700);
    auto* grid = new QGridLayout(window);
    auto* picker = new DSPicker;
    picker->setItems({"Sine", "Square", "Triangle"});
    picker->setCurrentIndex(0);
    auto* segmented = new DSSegmented({"Lines", "Bars", "Waveform"});
    segmented->setCurrentIndex(1);
    auto* slider = new DSSlider;
    slider->setLabel("Amount");
    slider->setShowValue(true);
    slider->setValue(0.62f);
    auto* selected = new DSSlider;
    selected->setLabel("Hue (selected)");
    selected->setShowValue(true);
    selected->setValue(0.3f);
    // The same key goes to both calls, so the selection falls on this slider and leaves the other
    // two plain.
    ParamSelection::track(selected, "Hue-gallery");
    ParamSelection::instance().select("Hue-gallery");
    auto* disabled = new DSSlider;
    disabled->setLabel("Disabled");
    disabled->setValue(0.8f);
    disabled->setEnabled(false);
    auto* on = new DSToggle("Loop");
    on->setChecked(true);
    auto* off = new DSToggle("Mute");
    auto* compact = new DSToggle;
    compact->setCompact(true);
    auto* button = new QPushButton("Save");
    button->setDefault(true);
    auto* field = new QLineEdit("120.0");
    grid->addWidget(new QLabel("Picker"), 0, 0);
    grid->addWidget(picker, 0, 1);
    grid->addWidget(segmented, 1, 0, 1, 2);
    grid->addWidget(slider, 2, 0, 1, 2);
    grid->addWidget(selected, 3, 0, 1, 2);
    grid->addWidget(disabled, 4, 0, 1, 2);
    auto* toggles = new QWidget;
    auto* row = new QHBoxLayout(toggles);
    row->addWidget(on);
    row->addWidget(off);
    row->addWidget(compact);
    row->addWidget(button);
    row->addWidget(field);
    grid->addWidget(toggles, 5, 0, 1, 2);
    grid->addWidget(new IconStrip, 6, 0, 1, 2);
    auto* log = new LogPanel;
    log->append("[engine] starting, data path /opt/halcyra/data");
    log->append("[graph] 3 nodes, 2 connections");
    log->append("[file] ERROR could not save /tmp/show.json");
    log->setMinimumHeight(70);
    grid->addWidget(log, 7, 0, 1, 2);
    auto* canvas = new QWidget;
    canvas->setMinimumHeight(220);
    canvas->setAutoFillBackground(true);
    grid->addWidget(canvas, 8, 0, 1, 2);
    new ActionBar(canvas);
    auto* toast = new Toast(canvas);
    // The zero timer waits for the event loop, so the message appears after the caller has shown
    // the window. Passing the toast as context drops the call if the toast is destroyed first.
    QTimer::singleShot(0, toast, [toast] { toast->showMessage("Tap tempo: 120.0 BPM", 60000); });
    return window;
}

}  // namespace

class GalleryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { halcyra::uitest::useTemporarySettings(); }

    void everyControlInEveryPalette() {
        // The first entry of the list is skipped. The lower-case name serves both to apply the
        // palette and to name the saved picture.
        for (const QString& name : Theme::themeNames().mid(1)) {
            Theme::applyTheme(*qApp, name.toLower());
            // Built after the palette is applied. The pointer deletes the window at the end of
            // each pass, and also when a failed check returns early from the slot.
            std::unique_ptr<QWidget> gallery(buildGallery());
            gallery->show();
            QVERIFY(QTest::qWaitForWindowExposed(gallery.get()));
            QTest::qWait(400);  // the toast's fade-in
            // The pixel at (2, 2) lies in the grid's outer margin, where no control covers the
            // window background.
            const QImage picture = gallery->grab().toImage();
            // The window background is the palette's and the accent shows somewhere (toggle, knob, frame).
            QCOMPARE(picture.pixelColor(2, 2).rgb(), Theme::bg2.rgb());
            // Only an exact match counts, so an antialiased edge blended with the accent does not.
            // Both loops stop at the first hit.
            bool accentSeen = false;
            for (int y = 0; y < picture.height() && !accentSeen; ++y)
                for (int x = 0; x < picture.width() && !accentSeen; ++x)
                    accentSeen = picture.pixelColor(x, y).rgb() == Theme::accent.rgb();
            QVERIFY2(accentSeen, qPrintable(name));
            // Reached only when the checks above pass: a failing one leaves the slot, so neither
            // this picture nor those of the later palettes are saved.
            halcyra::uitest::saveForReview(picture, "controls-" + name.toLower());
        }
    }
};

QTEST_MAIN(GalleryTest)
#include "GalleryTest.moc"
