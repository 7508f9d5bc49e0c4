// The file, text and icon source panels on the real engine: a clip made by ffmpeg, a text source
// and the icon library. Each panel is refreshed as the inspector does, with fresh records.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <cstdlib>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Theme.h"
#include "app/panels/FileSourcePanel.h"
#include "app/panels/IconSourcePanel.h"
#include "app/panels/PointPad.h"
#include "app/panels/TextSourcePanel.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"
#include "tests/app/PanelTestSupport.h"

namespace {

using halcyra::uitest::bridge;
using halcyra::uitest::part;

// Takes over a string the engine allocated: the text is copied before the buffer goes to
// std::free, so nothing may use the pointer afterwards. A null pointer gives an empty string,
// which the callers' isEmpty checks catch, and freeing it does nothing.
QString take(char* text) {
    QString copy = QString::fromUtf8(text);
    std::free(text);
    return copy;
}

// Counts the items whose icon is not null. A listed icon whose image has not arrived, or could not
// be read, is not counted, so the result rises towards the number of readable images.
int itemsWithPicture(QListWidget* grid) {
    int count = 0;
    for (int row = 0; row < grid->count(); ++row) count += grid->item(row)->icon().isNull() ? 0 : 1;
    return count;
}

// Identifies the selected items by tooltip, which holds the icon's file name and stays the same
// when a filter gives the item another row.
QStringList selectedTooltips(QListWidget* grid) {
    QStringList names;
    for (QListWidgetItem* item : grid->selectedItems()) names.append(item->toolTip());
    return names;
}

}  // namespace

// The slots run in the order they are declared, and that order matters. The first two need a
// stopped engine; filePanelDrivesTheClip starts it and leaves it running for the text and icon
// tests. The media folder serves both the clip and the unreadable image, and is removed with the
// test object.
class SourcePanelsTest : public QObject {
    Q_OBJECT
    QTemporaryDir media;

private slots:
    // Runs before the first test slot, so the theme is applied before any panel is built.
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, "midnight");
    }
    // Stops the engine here and not in the test that started it, because the later tests still use
    // it.
    void cleanupTestCase() { bridge().stop(); }

    // Records as the panel shows them (the engine is not running yet, so nothing is sent).
    void fileStatesShowAsText() {
        // The times are cut to whole seconds, not rounded: half of 75.9 s is 37.95 s and shows as
        // 0:37, and the whole as 1:15. A duration of zero gives 0:00 at any position. The cache
        // text depends on two values: not ready with 0 frames, not ready with 40 frames, and ready
        // with 250.
        const struct {
            float duration, position, speed;
            bool muted, cacheReady;
            int cachedFrames;
            const char *elapsed, *total, *speedText, *cacheText;
        } cases[] = {
            {75.9f, 0.5f, 0.0f, true, false, 0, "0:37", "1:15", "0.0x", "No cache"},
            {10.0f, 1.0f, 2.0f, false, false, 40, "0:10", "0:10", "2.0x", "Caching\u2026 40 frames"},
            {0.0f, 0.3f, 1.0f, false, true, 250, "0:00", "0:00", "1.0x", "250 frames cached"},
        };
        for (const auto& c : cases) {
            FileSourceState state;
            state.valid = true;
            state.duration = c.duration;
            state.position = c.position;
            state.speed = c.speed;
            state.muted = c.muted;
            state.cacheReady = c.cacheReady;
            state.cachedFrames = c.cachedFrames;
            FileSourcePanel panel("none", state);
            QCOMPARE(part<QLabel>(&panel, "elapsedLabel")->text(), QString(c.elapsed));
            QCOMPARE(part<QLabel>(&panel, "durationLabel")->text(), QString(c.total));
            QCOMPARE(part<QLabel>(&panel, "speedLabel")->text(), QString(c.speedText));
            QCOMPARE(part<QLabel>(&panel, "cacheLabel")->text(), QString::fromUtf8(c.cacheText));
            // Only a finished cache can be switched on or off, so of the three rows just the last
            // one enables the toggle.
            QCOMPARE(part<DSToggle>(&panel, "cacheToggle")->isEnabled(), c.cacheReady);
            QCOMPARE(part<DSSlider>(&panel, "volumeSlider")->isEnabled(), !c.muted);
            QCOMPARE(part<QToolButton>(&panel, "muteButton")->toolTip(), QString(c.muted ? "Unmute" : "Mute"));
            // Muting or unmuting shows at once, before any refresh.
            part<QToolButton>(&panel, "muteButton")->click();
            // The click inverts the muted state, so the slider is now enabled exactly when the
            // record said muted. In the first row it goes from disabled to enabled. No setState
            // runs in between, so the panel has to do this itself.
            QCOMPARE(part<DSSlider>(&panel, "volumeSlider")->isEnabled(), c.muted);
        }
    }

    void textPanelWithoutFontsHasNoFontLine() {
        TextSourceState state;
        state.valid = true;
        state.text = "Hello";
        state.fontSize = 72;
        TextSourcePanel panel("none", state);
        // The record's font list is left empty. The check uses isHidden because the panel is never
        // shown, and isVisible would be false for every child whatever the panel had decided.
        QVERIFY(part<DSPicker>(&panel, "fontPicker")->isHidden());
        QCOMPARE(part<QPlainTextEdit>(&panel, "textEdit")->toPlainText(), QString("Hello"));
        QCOMPARE(part<QLabel>(&panel, "positionLabel")->text(), QString("0.50, 0.50"));
    }

    void filePanelDrivesTheClip() {
        // The engine starts before the check for ffmpeg, so the text and icon tests find it
        // running even where this test cannot go on.
        QVERIFY(halcyra::uitest::startEngine());
        HALCYRA_QNEEDS_SERVICE("ffmpeg", !QStandardPaths::findExecutable("ffmpeg").isEmpty(), "no ffmpeg");
        const QString clip = media.filePath("ten.mp4");
        QProcess ffmpeg;
        // Draws a test pattern of 10 seconds at 25 frames a second, 250 frames in all. The round
        // length keeps the later numbers simple: position 0.5 is second 5.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=640x360:r=25:d=10", "-c:v",
                                "libx264", "-pix_fmt", "yuv420p", clip});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        const QString id = take(hlc_add_file_video_source("ten.mp4", clip.toUtf8().constData()));
        QVERIFY(!id.isEmpty());
        // The duration stays at zero until the engine has opened the clip. A panel built earlier
        // would start with 0:00, and the duration check below would fail.
        QTRY_VERIFY(bridge().fileSourceState(id).duration > 0.0f);

        FileSourcePanel panel(id, bridge().fileSourceState(id));
        panel.resize(320, 170);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTimer refresh;  // as the inspector refreshes its panels
        // Starts with the text the panel had before any refresh. The timer then appends a text
        // only when it differs from the last one, so the list is the sequence of labels a person
        // would have seen.
        QStringList cacheTexts{part<QLabel>(&panel, "cacheLabel")->text()};
        connect(&refresh, &QTimer::timeout, &panel, [&] {
            panel.setState(bridge().fileSourceState(id));
            const QString text = part<QLabel>(&panel, "cacheLabel")->text();
            if (cacheTexts.isEmpty() || cacheTexts.last() != text) cacheTexts.append(text);
        });
        refresh.start(100);
        QCOMPARE(part<QLabel>(&panel, "durationLabel")->text(), QString("0:10"));

        // The frame cache fills in the background: the label counts up, then reports the whole clip.
        QTRY_VERIFY_WITH_TIMEOUT(cacheTexts.last().endsWith(" frames cached"), 30000);
        // Which text comes first depends on how far the cache had got when the panel was built, so
        // both are accepted. The next check still demands that counting was seen at least once.
        QVERIFY2(cacheTexts.first().startsWith(QString::fromUtf8("Caching\u2026 ")) || cacheTexts.first() == "No cache",
                 qPrintable(cacheTexts.join(" | ")));
        QVERIFY(cacheTexts.filter(QString::fromUtf8("Caching\u2026 ")).size() >= 1);
        QVERIFY(part<DSToggle>(&panel, "cacheToggle")->isEnabled());
        halcyra::uitest::saveForReview(panel.grab().toImage(), "file-source-panel");

        auto* play = part<QToolButton>(&panel, "playButton");
        QVERIFY(bridge().fileSourceState(id).playing);
        QCOMPARE(play->toolTip(), QString("Pause"));
        play->click();
        // Read straight after the click, without waiting: the button has to reach the engine at
        // once and not at the next refresh.
        QVERIFY(!bridge().fileSourceState(id).playing);
        QCOMPARE(play->toolTip(), QString("Play"));
        QTest::qWait(100);  // the engine's next frame step shows where the clip stopped
        const float paused = bridge().fileSourceState(id).position;
        QTest::qWait(300);
        QCOMPARE(bridge().fileSourceState(id).position, paused);

        // Seeking moves the clip there (and plays on from it).
        emit part<DSSlider>(&panel, "positionSlider")->valueChanged(0.5f);
        // Half of 10 seconds is 0:05, and the label has to show it before a refresh brings the
        // engine's position.
        QCOMPARE(part<QLabel>(&panel, "elapsedLabel")->text(), QString("0:05"));
        // The clip may play on from the new position, so the check allows 0.08 of its length,
        // which is 0.8 seconds here.
        QTRY_VERIFY(std::fabs(bridge().fileSourceState(id).position - 0.5f) < 0.08f);
        play->click();
        // Whether this click pauses or plays depends on what the seek did, so the test only asks
        // that engine and button agree. The next line then pauses the clip if it is still playing.
        QCOMPARE(bridge().fileSourceState(id).playing, play->toolTip() == "Pause");
        if (bridge().fileSourceState(id).playing) play->click();
        QVERIFY(!bridge().fileSourceState(id).playing);
        // The slider gets its value from the refresh timer. With the clip paused the engine's
        // position stands still, so the two can meet within 0.01, a tenth of a second.
        QTRY_VERIFY(std::fabs(part<DSSlider>(&panel, "positionSlider")->value() -
                              bridge().fileSourceState(id).position) < 0.01f);

        auto* mute = part<QToolButton>(&panel, "muteButton");
        QVERIFY(bridge().fileSourceState(id).muted);  // a clip starts muted
        mute->click();
        QVERIFY(!bridge().fileSourceState(id).muted);
        QVERIFY(part<DSSlider>(&panel, "volumeSlider")->isEnabled());
        emit part<DSSlider>(&panel, "volumeSlider")->valueChanged(0.8f);
        QCOMPARE(bridge().fileSourceState(id).volume, 0.8f);
        mute->click();
        QVERIFY(bridge().fileSourceState(id).muted);

        emit part<DSSlider>(&panel, "speedSlider")->valueChanged(1.5f);
        QCOMPARE(part<QLabel>(&panel, "speedLabel")->text(), QString("1.5x"));
        QCOMPARE(bridge().fileSourceState(id).speed, 1.5f);
        emit part<DSToggle>(&panel, "cacheToggle")->toggled(false);
        QVERIFY(!bridge().fileSourceState(id).useFrameCache);
        // Emitting a signal does not by itself change the widget that sends it, so the wait gives
        // the timer time to bring the engine's value back to the toggle.
        QTRY_VERIFY(!part<DSToggle>(&panel, "cacheToggle")->isChecked());
    }

    void textPanelSendsTypingAndKeepsIt() {
        const QString id = take(hlc_add_text_video_source("Words"));
        QVERIFY(!id.isEmpty());
        // This copy is kept as it was when the panel was built, and serves below as the outdated
        // record of a late refresh.
        TextSourceState state = bridge().textSourceState(id);
        QVERIFY(state.valid);
        TextSourcePanel panel(id, state);
        panel.resize(320, 420);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // A widget gets the keyboard focus only in an active window, and the typing checks depend
        // on that focus.
        QVERIFY(halcyra::uitest::activate(&panel));
        auto* text = part<QPlainTextEdit>(&panel, "textEdit");
        QCOMPARE(text->toPlainText(), state.text);

        // Typing sends every change; a refresh with the engine's older text leaves the box alone.
        text->setFocus();
        QTRY_VERIFY(text->hasFocus());
        text->selectAll();
        QTest::keyClicks(text, "Hi");
        // The record still holds the text from before the typing. If the panel put it into the
        // focused box, the words typed next would join the old text and "Hi there" would never
        // appear.
        panel.setState(state);
        QTest::keyClicks(text, " there");
        QCOMPARE(text->toPlainText(), QString("Hi there"));
        QCOMPARE(bridge().textSourceState(id).text, QString("Hi there"));

        // Without focus a refresh shows a text changed elsewhere, and sends nothing back.
        text->clearFocus();
        bridge().setTextSourceText(id, "From the engine");
        panel.setState(bridge().textSourceState(id));
        QCOMPARE(text->toPlainText(), QString("From the engine"));

        emit part<DSSlider>(&panel, "sizeSlider")->valueChanged(30.7f);
        // The size is cut to a whole number: 30.7 becomes 30, not 31.
        QCOMPARE(bridge().textSourceState(id).fontSize, 30);
        auto* fonts = part<DSPicker>(&panel, "fontPicker");
        QVERIFY(!state.fonts.isEmpty() && !fonts->isHidden());
        QCOMPARE(fonts->items(), state.fonts);
        // The fonts depend on the machine, so the switch to the second one is tested only where
        // there is one.
        if (state.fonts.size() > 1) {
            emit fonts->currentIndexChanged(1);
            QCOMPARE(bridge().textSourceState(id).fontIndex, 1);
        }

        auto* pad = part<PointPad>(&panel, "positionPad");
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(pad->width() / 4, pad->height() / 2));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(pad->width() / 4, pad->height() / 2));
        const TextSourceState moved = bridge().textSourceState(id);
        // A press at a quarter of the width and half the height means 0.25 and 0.5. The tolerance
        // covers the whole-pixel division.
        QVERIFY(std::fabs(moved.x - 0.25f) < 0.01f && std::fabs(moved.y - 0.5f) < 0.01f);
        QCOMPARE(part<QLabel>(&panel, "positionLabel")->text(),
                 QString("%1, %2").arg(moved.x, 0, 'f', 2).arg(moved.y, 0, 'f', 2));
        // Center asks the engine, which measures the drawn text; the label follows at a refresh.
        part<QToolButton>(&panel, "centerButton")->click();
        // The centred x depends on the width of the drawn text, so no exact value is expected,
        // only that it has left 0.25.
        QTRY_VERIFY_WITH_TIMEOUT(std::fabs(bridge().textSourceState(id).x - 0.25f) > 0.01f, 5000);
        panel.setState(bridge().textSourceState(id));
        QCOMPARE(part<PointPad>(&panel, "positionPad")->position().x(), bridge().textSourceState(id).x);
        halcyra::uitest::saveForReview(panel.grab().toImage(), "text-source-panel");
    }

    void iconPanelLoadsThumbnailsOnceOffTheGuiThread() {
        const QString id = take(hlc_add_icon_video_source("Icon"));
        IconSourceState state = bridge().iconSourceState(id);
        QVERIFY(state.valid && state.icons.size() >= 8);
        // An unreadable image: listed, with an empty picture.
        const QString broken = media.filePath("broken.png");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
        file.close();
        // The entry goes into this local record only and comes last, so the broken image is always
        // the last row of an unfiltered grid. Its category also adds one to the shapes counted
        // below.
        state.icons.append(IconEntry{"broken.png", broken, "shapes"});

        // The counter is shared by all panels, so the test compares differences from this value
        // and not totals.
        const int loadsBefore = IconSourcePanel::loadsStarted();
        IconSourcePanel first(id, state);
        first.resize(320, 300);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        auto* grid = part<QListWidget>(&first, "grid");
        QCOMPARE(grid->count(), state.icons.size());
        QCOMPARE(IconSourcePanel::loadsStarted() - loadsBefore, state.icons.size());
        first.rebuildGrid();  // while the loads run: the new items get the pictures as they arrive
        // Building the grid again must not ask for pictures that are already on their way, so the
        // count stays at one load for each icon.
        QCOMPARE(IconSourcePanel::loadsStarted() - loadsBefore, state.icons.size());
        // One less than the number of icons, because the broken image never gets a picture.
        QTRY_COMPARE(itemsWithPicture(grid), state.icons.size() - 1);
        QTRY_COMPARE(IconSourcePanel::loadsDecodedOffGuiThread(), IconSourcePanel::loadsStarted());
        QVERIFY(grid->item(grid->count() - 1)->icon().isNull());
        QCOMPARE(grid->item(grid->count() - 1)->toolTip(), QString("broken.png"));
        QVERIFY(grid->visualItemRect(grid->item(0)).width() >= 40);  // cells hold whole thumbnails
        const QSize thumbnail = grid->item(0)->icon().availableSizes().value(0);
        QVERIFY(thumbnail.width() <= 80 && thumbnail.height() <= 80);

        // Another panel shows the cached pictures at once and starts no load.
        IconSourcePanel second(id, state);
        // The count stays the same for the broken image too: its failed load is not tried again.
        // The pictures are checked without waiting, since they must come from the cache.
        QCOMPARE(IconSourcePanel::loadsStarted() - loadsBefore, state.icons.size());
        QCOMPARE(itemsWithPicture(part<QListWidget>(&second, "grid")), state.icons.size() - 1);

        // Chips: "All" first, then the categories; the search ignores case and narrows either.
        const QList<QToolButton*> chips = part<QWidget>(&first, "chips")->findChildren<QToolButton*>();
        QCOMPARE(chips.first()->text(), QString("All"));
        QVERIFY(chips.first()->isChecked());
        QToolButton* shapes = nullptr;
        for (QToolButton* chip : chips)
            if (chip->text() == "Shapes") shapes = chip;
        QVERIFY(shapes);
        int shapeCount = 0;
        for (const IconEntry& entry : state.icons) shapeCount += entry.category == "shapes" ? 1 : 0;
        auto* search = part<QLineEdit>(&first, "searchEdit");
        // The spaces around "CIRCLE" show that the query is trimmed. Searching "shapes" under
        // "All" finds nothing, because the search does not look at the category. The last row
        // brings back the full grid, which the search for the star needs.
        const struct {
            QToolButton* chip;
            const char* query;
            int count;
        } filters[] = {{shapes, "", shapeCount},
                       {shapes, "  CIRCLE ", 1},
                       {chips.first(), "CIRCLE", 1},
                       {chips.first(), "shapes", 0},
                       {chips.first(), "", static_cast<int>(state.icons.size())}};
        for (const auto& f : filters) {
            f.chip->click();
            search->setText(f.query);
            QCOMPARE(grid->count(), f.count);
        }

        // A chosen icon goes to the engine and stays highlighted across filters.
        QListWidgetItem* star = nullptr;
        for (int row = 0; row < grid->count(); ++row)
            if (grid->item(row)->toolTip() == "star.png") star = grid->item(row);
        QVERIFY(star);
        // The item carries the icon's index in the engine's list, as its row changes with each
        // filter and could not be sent.
        const int starIndex = star->data(Qt::UserRole).toInt();
        emit grid->itemClicked(star);
        QCOMPARE(bridge().iconSourceState(id).currentIcon, starIndex);
        shapes->click();
        chips.first()->click();
        // Both chip clicks changed the filter without a new record from the engine, so the panel
        // itself has to remember the choice and select it again.
        QCOMPARE(selectedTooltips(grid), QStringList{"star.png"});
        halcyra::uitest::saveForReview(first.grab().toImage(), "icon-source-panel");
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<SourcePanelsTest>(argc, argv);
}
#include "SourcePanelsTest.moc"
