// The settings window on the real engine's schema: search, dependents, the restart bar, the MIDI lists
// fed by a stand-in source, the folder row, the reset question and a picture of each section.
#include <QtGui/qopenglcontext_platform.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPushButton>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/settings/SettingsDialog.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace {

// Gathers label texts in findChildren order. A label hidden on its own is still listed while its
// direct parent is not hidden; it is dropped only when it is not visible to the root and that
// parent is hidden too. A null root gives an empty list, so a missing row or page fails the
// caller's comparison instead of crashing.
QStringList labelTexts(const QWidget* root) {
    QStringList texts;
    if (!root) return texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) || !label->parentWidget()->isHidden()) texts << label->text();
    return texts;
}

// The ids come in schema order, whatever the order on the page, so expected lists must be written
// in schema order.
QStringList rowIds(const SettingsDialog& dialog) {
    QStringList ids;
    for (const SettingInfo& info : Prefs::instance().schema())
        if (dialog.rowOf(info.id)) ids << info.id;
    return ids;
}

// A disabled effect keeps its last opacity value without painting it, so both a missing and a
// disabled effect count as 1.0.
qreal shownOpacity(QWidget* row) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

// Answers the next modal question box by pressing the button with the text.
void answerQuestion(const QString& buttonText) {
    // Armed before the call that opens the box, so that the click comes from the event loop while
    // the box is up. With no message box active after 200 ms, nothing is pressed.
    QTimer::singleShot(200, [buttonText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText) button->click();
    });
}

void selectSection(SettingsDialog& dialog, const QString& section) {
    // Relies on the sidebar rows standing in the order of sectionTitles(). An unknown title gives
    // -1, which leaves the list with no current row.
    dialog.sidebar()->setCurrentRow(int(dialog.sectionTitles().indexOf(section)));
}

}  // namespace

// One engine and one Prefs instance serve all the cases, while each case that needs a dialog
// builds its own. A preference set in one case therefore stays set for the next unless it is put
// back.
class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        // The native interface is null unless Qt runs on GLX, and the case then stops here, before
        // the engine is started with the shared context.
        auto* glx = QOpenGLContext::globalShareContext()->nativeInterface<QNativeInterface::QGLXContext>();
        QVERIFY(glx);
        QVERIFY(EngineBridge::instance().start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR));
        // Comes after a successful start, since the schema the cases read is the running engine's.
        Prefs::instance().engineStarted();
    }
    void cleanupTestCase() { EngineBridge::instance().stop(); }

    void searchListsMatchingRows_data() {
        QTest::addColumn<QString>("text");
        // Expected setting rows in schema order. The next column says whether both MIDI list
        // headings appear, and an empty note means the label texts are not compared as a whole.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("midiLists");
        QTest::addColumn<QString>("note");
        QTest::newRow("midi glide") << "midi glide" << QStringList{"midi.smoothing", "midi.smoothingMs"} << false
                                    << "";
        // One word can match a setting row and the MIDI lists together; "devices" below matches
        // the lists alone.
        QTest::newRow("controller") << "controller" << QStringList{"midi.smoothing"} << true << "";
        QTest::newRow("devices") << "devices" << QStringList{} << true << "";
        // The blanks around the text are dropped before matching, so the note quotes “xyz” and not
        // “  xyz ”.
        QTest::newRow("no match") << "  xyz " << QStringList{} << false << "No settings match “xyz”.";
    }
    void searchListsMatchingRows() {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(bool, midiLists);
        QFETCH(QString, note);
        SettingsDialog dialog;
        dialog.searchField()->setText(text);
        QCOMPARE(rowIds(dialog), rows);
        const QStringList texts = labelTexts(dialog.page());
        QCOMPARE(texts.contains("MIDI Devices"), midiLists);
        QCOMPARE(texts.contains("MIDI Assignments"), midiLists);
        // The note has to be the only label left on the page, with no group titles beside it.
        if (!note.isEmpty()) QCOMPARE(texts, QStringList{note});
        // Search results belong to no single section, so the sidebar shows none selected and the
        // page offers no section reset, either as a label or as a button.
        QVERIFY(dialog.sidebar()->selectedItems().isEmpty());
        QVERIFY(!texts.contains("Reset MIDI to Defaults"));
        for (QPushButton* button : dialog.page()->findChildren<QPushButton*>())
            QVERIFY(!button->text().startsWith("Reset "));
        // Choosing a section clears the search and shows that section.
        selectSection(dialog, "Audio");
        QVERIFY(dialog.searchField()->text().isEmpty());
        QVERIFY(dialog.rowOf("audio.startOnLaunch"));
    }

    void dependentsDimUntilTheirConditionHolds() {
        SettingsDialog dialog;
        selectSection(dialog, "Output");
        struct Case {
            const char* row;
            const char* controller;
            QVariant off, on;
        };
        for (const Case& c : {Case{"output.customWidth", "output.resolution", "720p", "custom"},
                              Case{"output.customHeight", "output.resolution", "720p", "custom"},
                              Case{"output.advanceFade", "output.autoAdvance", 0, 1}}) {
            qInfo("row %s", c.row);
            QWidget* row = dialog.rowOf(c.row);
            QVERIFY(row);
            // The variant's type picks the setter: "720p" and "custom" go in as strings, 0 and 1
            // as numbers.
            const auto set = [&](const QVariant& v) {
                v.typeId() == QMetaType::QString ? Prefs::setString(c.controller, v.toString())
                                                 : Prefs::setNumber(c.controller, v.toDouble());
            };
            set(c.off);
            QTRY_VERIFY(!row->isEnabled());
            // Compared without a further wait, so the row must already be dimmed by the time it
            // reports itself disabled.
            QCOMPARE(shownOpacity(row), 0.4);
            set(c.on);
            QTRY_VERIFY(row->isEnabled());
            QCOMPARE(shownOpacity(row), 1.0);
        }
        // The untitled group comes before the "Output Window" one, which holds all four of its rows.
        QStringList texts = labelTexts(dialog.page());
        QVERIFY(texts.indexOf("Output Window") > texts.indexOf("Resolution"));
        QCOMPARE(dialog.rowOf("output.autoAdvance")->parentWidget(), dialog.rowOf("output.stretchPreviews")->parentWidget());
        // The width and height cases leave the resolution on "custom", and Prefs outlives this
        // dialog, so the value is set back here.
        Prefs::setString("output.resolution", "720p");
        halcyra::uitest::saveForReview(dialog.grab().toImage(), "settings-output");
    }

    void restartBarFollowsTheTheme() {
        SettingsDialog dialog;
        dialog.show();
        QVERIFY(!dialog.restartBar()->isVisible());
        QVERIFY(labelTexts(dialog.rowOf("appearance.theme")).last().endsWith(" Applies after a restart."));
        // The bar depends on the difference from this value, not on whether a change was made:
        // setting it back at the end hides the bar again. It must differ from "ember" for the bar
        // to appear at all.
        const QString launch = Prefs::string("appearance.theme");
        Prefs::setString("appearance.theme", "ember");
        QTRY_VERIFY(dialog.restartBar()->isVisible());
        halcyra::uitest::saveForReview(dialog.grab().toImage(), "settings-appearance-restart");
        QSignalSpy restart(&dialog, &SettingsDialog::restartRequested);
        dialog.restartBar()->findChild<QPushButton*>()->click();
        QCOMPARE(restart.count(), 1);
        Prefs::setString("appearance.theme", launch);
        QTRY_VERIFY(!dialog.restartBar()->isVisible());
    }

    void midiListsRebuildOnlyWhenTheirSignatureChanges() {
        QList<SettingsMidiSource::Input> inputs{{"Launch Control XL", true}, {"nanoKONTROL2", false}};
        QList<SettingsMidiSource::Assignment> assignments{{"p1", "Zoom", "Kaleidoscope", "Launch Control XL/cc/21/1"}};
        int queries = 0;
        QStringList removed;
        SettingsDialog dialog;
        // The callbacks capture the locals by reference, so editing inputs or assignments below is
        // what the next poll sees. Only the inputs callback counts queries.
        dialog.setMidiSource({[&] { ++queries; return inputs; }, [&] { return assignments; },
                              [&](const QString& id) {
                                  removed << id;
                                  assignments.clear();
                              }});
        selectSection(dialog, "MIDI");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Each input adds its name, + when open or - when closed, and a semicolon. After the bar
        // each assignment adds its id and control path run together, so "p1" and "Launch Control
        // XL/cc/21/1" give "p1Launch Control XL/cc/21/1;". The parameter and node names are not
        // part of it.
        QCOMPARE(dialog.midiSignature(), QString("Launch Control XL+;nanoKONTROL2-;|p1Launch Control XL/cc/21/1;"));
        QStringList texts = labelTexts(dialog.page());
        QVERIFY(texts.contains("●") && texts.contains("○") && texts.contains("Kaleidoscope / Zoom"));
        halcyra::uitest::saveForReview(dialog.grab().toImage(), "settings-midi-lists");

        const int rebuilds = dialog.midiRebuilds();
        const int asked = queries;
        QTest::qWait(2300);  // two ticks with nothing changed: asked, not rebuilt
        QVERIFY(queries >= asked + 2);
        QCOMPARE(dialog.midiRebuilds(), rebuilds);

        // Turns "nanoKONTROL2-" into "nanoKONTROL2+" in the signature with the list's length
        // unchanged, which must cause exactly one rebuild within the next poll.
        inputs[1].open = true;  // a port opening alone
        QTRY_COMPARE_WITH_TIMEOUT(dialog.midiRebuilds(), rebuilds + 1, 1500);
        QVERIFY(!labelTexts(dialog.page()).contains("○"));

        QToolButton* remove = dialog.page()->findChild<QToolButton*>();
        QVERIFY(remove);
        QCOMPARE(remove->toolTip(), QString("Remove this assignment"));
        // The callback runs within the click, so the removed id can be checked at once; the
        // emptied list on the page may follow later and is waited for.
        remove->click();
        QCOMPARE(removed, QStringList{"p1"});
        QTRY_VERIFY(labelTexts(dialog.page()).contains("No MIDI assignments"));

        dialog.hide();  // no polling while hidden
        const int hiddenQueries = queries;
        QTest::qWait(1200);
        QCOMPARE(queries, hiddenQueries);
    }

    void folderRowShowsWhereScreenshotsGo() {
        QTemporaryDir parent;
        const QString deep = parent.filePath("a-very-long-folder-name-for-screenshots/and-another-long-one/shots");
        // The folder has to exist, since a path to a missing one is shown as not set, as the end
        // of this case checks.
        QVERIFY(QDir().mkpath(deep));
        SettingsDialog dialog;
        selectSection(dialog, "Screenshots");
        auto* path = dialog.rowOf("screenshots.folder")->findChild<QLabel*>("FolderPath");
        Prefs::setString("screenshots.folder", deep);
        // The path is shortened from the left, keeping the last folder readable, and the tooltip
        // carries it whole.
        QTRY_VERIFY(path->text().startsWith("…"));
        QVERIFY(path->text().endsWith("shots"));
        QCOMPARE(path->toolTip(), deep);
        QVERIFY(path->styleSheet().contains(Theme::text.name()));
        QVERIFY(labelTexts(dialog.page()).contains("In a preview window: S to save, Shift+S to choose the folder, C to copy."));
        // Deleting the folder does not change the preference, so the row needs the differing
        // string set next before it looks again.
        QDir(deep).removeRecursively();
        Prefs::setString("screenshots.folder", deep + "/");  // a change of the id refreshes the row
        QTRY_COMPARE(path->text(), QString("Not set, chosen on first capture"));
        QVERIFY(path->toolTip().isEmpty());
        QVERIFY(path->styleSheet().contains(Theme::text2.name()));
    }

    void resetAllAsksFirst() {
        SettingsDialog dialog;
        selectSection(dialog, "Advanced");
        QVERIFY(!labelTexts(dialog.page()).contains("Reset Advanced to Defaults"));
        for (QPushButton* button : dialog.page()->findChildren<QPushButton*>())
            QVERIFY(!button->text().startsWith("Reset Advanced"));
        // Moves the value off its default of 1, so that a reset can be told from no reset.
        Prefs::setNumber("display.nodeHints", 0);
        QTRY_COMPARE(Prefs::number("display.nodeHints"), 0.0);
        // Cancel has to come first: it must find the 0 still there, and Reset then brings back 1.
        for (const QString& answer : {QString("Cancel"), QString("Reset")}) {
            answerQuestion(answer);
            dialog.runAction("advanced.resetAll");
            // Outlasts the 200 ms timer of answerQuestion, so the answer is in even if runAction
            // returns before it.
            QTest::qWait(300);
            QCOMPARE(Prefs::number("display.nodeHints"), answer == "Cancel" ? 0.0 : 1.0);
        }
    }

    void valuesAreFormattedWithTheirUnit() {
        struct Case {
            const char* unit;
            int decimals;
            double x;
            const char* shown;
        };
        // From 1000 ms up the value is shown in seconds with two decimals, whatever info.decimals
        // says: 1500 gives "1.50 s", while 999.4 stays "999 ms". 79.5 rounds up to 80. The percent
        // sign follows without a space, and an empty unit leaves no trailing one.
        for (const Case& c : {Case{"ms", 0, 1500, "1.50 s"}, Case{"ms", 0, 79.5, "80 ms"}, Case{"ms", 0, 999.4, "999 ms"},
                              Case{"s", 1, 0.3, "0.3 s"}, Case{"%", 0, 40, "40%"}, Case{"", 2, 0.5, "0.50"}}) {
            SettingInfo info;
            info.unit = c.unit;
            info.decimals = c.decimals;
            QCOMPARE(SettingsDialog::formatValue(info, c.x), QString(c.shown));
        }
    }

    void everySectionForReview() {
        SettingsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const QString& section : dialog.sectionTitles()) {
            selectSection(dialog, section);
            QVERIFY(!labelTexts(dialog.page()).isEmpty());
            QTest::qWait(50);  // rows added to a shown page appear on the next turn
            halcyra::uitest::saveForReview(dialog.grab().toImage(), "settings-" + section.toLower());
        }
        // Typing replaces the last section's page with the search results, so this picture has to
        // come after the loop.
        dialog.searchField()->setText("midi glide");
        QTest::qWait(50);
        halcyra::uitest::saveForReview(dialog.grab().toImage(), "settings-search-midi-glide");
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<SettingsDialogTest>(argc, argv, "default");
}

#include "SettingsDialogTest.moc"
