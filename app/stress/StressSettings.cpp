// Settings scenarios of the stress harness. "settings" checks the engine's settings schema and store
// through the bridge: defaults, clamping, refused choices, the resolution preference across a workspace
// and a section reset. "settingsui" drives the settings dialog like a user, saving a picture of every
// section and search, checks that it follows changes made elsewhere, and reads the diagnostics report.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "app/DSToggle.h"
#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/settings/SettingsDialog.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/UpdateCheck.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"

namespace {

// Values of SettingInfo::kind that the scenarios tell apart.
constexpr int kChoiceKind = 3;
constexpr int kTextKind = 4;
constexpr int kFolderKind = 5;
constexpr int kActionKind = 6;
// Compared with SettingInfo::restartOn.
constexpr int kRestartOnWindows = 2;
// Indexes that outputResolution() must return for the preferences "480p" and "1080p".
constexpr int k480p = 2;
constexpr int k1080p = 4;

// Kinds whose value is read as a string; the others are read as a number.
bool isTextKind(int kind) { return kind == kChoiceKind || kind == kTextKind || kind == kFolderKind; }

// The text must match exactly, with the "&" of the mnemonic and any ellipsis. Without a match
// nothing is triggered and nothing is reported here.
void triggerActions(QWidget* window, const QString& text) {
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == text) action->trigger();
}

// Returns the first label with exactly this text, or null when the dialog has none.
QLabel* labelWithText(QWidget* dialog, const QString& text) {
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

// grab() renders the widget itself, so other windows lying over it don't show in the picture.
void saveGrab(QWidget* widget, const QDir& dir, const QString& file) { widget->grab().save(dir.filePath(file)); }

}  // namespace

// The user's names that the diagnostics report must not contain: the home folder and the login name
// from USER, LOGNAME or USERNAME. Empty values are left out, as an empty text is found in any report.
QStringList StressTest::userIdentifiers() {
    QStringList names{QDir::homePath()};
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) names << qEnvironmentVariable(variable);
    // Login variables often hold the same name, so repeats are dropped. A home folder of "/" is
    // dropped as well, since it would be found in any report that prints a path.
    QStringList kept;
    for (const QString& name : names)
        if (!name.isEmpty() && name != "/" && !kept.contains(name)) kept << name;
    return kept;
}

// A chain of steps in which each one checks what the step before it wrote and then sets up the
// next, so their order can't be changed.
void StressTest::settings() {
    schedule(
        [this] {
            EngineBridge& bridge = EngineBridge::instance();
            const QList<SettingInfo> schema = bridge.settingSchema();
            // Sections are kept in the order in which the schema first names them.
            QStringList sections;
            for (const SettingInfo& info : schema)
                if (!sections.contains(info.section)) sections << info.section;
            log(QString("[stress] settings: %1 settings in %2").arg(schema.size()).arg(sections.join(", ")));
            if (schema.isEmpty()) fail("settings: no schema");
            // Read before the reset at the end of this step, so it expects that nothing has
            // changed this setting earlier.
            if (bridge.settingNumber("audio.beatOffsetSystem") != 35)
                fail("settings: System Audio offset default isn't 35 ms");
            for (const SettingInfo& info : schema) {
                if (info.id == "output.advanceFade" &&
                    (info.dependsOn != "output.autoAdvance" || info.decimals != 1 || info.defaultNumber != 0.3))
                    fail("settings: advanceFade's dependsOn/decimals/default");
                if (info.id == "appearance.theme" && info.restartOn != kRestartOnWindows)
                    fail("settings: theme should need a restart on Windows only");
                // An action is something to trigger, so it must read back as an empty string.
                if (info.kind == kActionKind && !bridge.settingString(info.id).isEmpty())
                    fail("settings: an action has a value");
            }
            // The reset comes before the writes below, otherwise it could wipe the values that the
            // next step checks.
            bridge.setSettingNumber("advanced.resetAll", 1);
            // Above the maximum on purpose: the next step expects 2 to be stored instead of 99.
            bridge.setSettingNumber("output.advanceFade", 99);
            // Not an accepted choice: the next step expects the format still to be "png".
            bridge.setSettingString("screenshots.format", "gif");
            bridge.setSettingNumber("display.nodeHints", 0);
            bridge.setSettingString("output.resolution", "1080p");
        },
        200);
    schedule(
        [this] {
            EngineBridge& bridge = EngineBridge::instance();
            if (const double fade = bridge.settingNumber("output.advanceFade"); fade != 2)
                fail(QString("settings: advanceFade %1, expected the max 2").arg(stressNumber(fade)));
            if (bridge.settingString("screenshots.format") != "png") fail("settings: an invalid choice was taken");
            if (bridge.settingNumber("display.nodeHints") != 0) fail("settings: nodeHints not set");
            // The preference was written as text, but the index comes from the engine, so this
            // shows that the setting reached it.
            if (const int index = bridge.outputResolution(); index != k1080p)
                fail(QString("settings: engine resolution index %1 after 1080p").arg(index));
            // Saved while 1080p is in force; the preference then moves to 480p, so the file and
            // the preference disagree when the workspace is opened in the next step.
            bridge.saveWorkspace(QDir(workDir).filePath("settings-ws.json"), "settings");
            bridge.setSettingString("output.resolution", "480p");
        },
        300);
    schedule(
        [this] {
            EngineBridge& bridge = EngineBridge::instance();
            bridge.loadWorkspace(QDir(workDir).filePath("settings-ws.json"));
            // Both the engine's index and the stored preference must stay at 480p; either could
            // change without the other.
            if (const int index = bridge.outputResolution(); index != k480p)
                fail(QString("settings: opening a workspace set resolution index %1 (preference 480p)").arg(index));
            if (bridge.settingString("output.resolution") != "480p")
                fail("settings: the workspace changed the preference");
            // Goes the other way round: the resolution is set by index, and the next step expects
            // the preference to read "720p".
            bridge.setResolution(3);
        },
        500);
    schedule(
        [this] {
            EngineBridge& bridge = EngineBridge::instance();
            if (bridge.settingString("output.resolution") != "720p")
                fail("settings: hlc_set_resolution didn't set the preference");
            // Resets one section by its name. Sections don't follow the id prefix:
            // display.nodeHints is expected to come back with "Appearance".
            bridge.resetSettings("Appearance");
        },
        300);
    schedule(
        [this] {
            EngineBridge& bridge = EngineBridge::instance();
            if (bridge.settingNumber("display.nodeHints") != 1) fail("settings: reset didn't restore nodeHints");
            // These three values are only logged, not checked.
            log(QString("[stress] settings: checked (fade %1, format %2, resolution %3)")
                    .arg(stressNumber(bridge.settingNumber("output.advanceFade")),
                         bridge.settingString("screenshots.format"), bridge.settingString("output.resolution")));
        },
        800);
}

// Null when no dialog exists. Each step looks it up again, as a pointer kept from an earlier step
// could outlive the dialog.
SettingsDialog* StressTest::settingsDialog() const { return window->findChild<SettingsDialog*>(); }

// Opens the dialog, walks through it, changes settings behind its back, checks that it followed,
// reads the report, and finally resets and closes. Later steps need the dialog left open by the
// first one.
void StressTest::settingsUi() {
    const QDir dir(workDir);
    schedule(
        [this] {
            QStringList items;
            for (const SettingInfo& info : Prefs::instance().schema()) {
                // Actions have no value to print.
                if (info.kind == kActionKind) continue;
                items << info.id + "=" +
                             (isTextKind(info.kind) ? Prefs::string(info.id) : stressNumber(Prefs::number(info.id)));
            }
            log("[stress] settingsui: values " + items.join(' '));
            // Opens the dialog through its menu action. The text holds a non-ASCII ellipsis, hence
            // the explicit UTF-8 decoding.
            triggerActions(window, QString::fromUtf8("&Settings…"));
        },
        600);
    schedule(
        [this, dir] {
            SettingsDialog* dialog = settingsDialog();
            if (!dialog) {
                fail("settingsui: no settings window");
                return;
            }
            QStringList titles;
            if (QListWidget* list = dialog->findChild<QListWidget*>()) {
                for (int row = 0; row < list->count(); ++row) {
                    list->setCurrentRow(row);
                    // Lets pending layout and paint events run before the picture is taken. The
                    // next step can't start meanwhile, because the step timer is restarted only
                    // after this step returns.
                    QCoreApplication::processEvents();
                    const QString title = list->item(row)->text();
                    titles << title;
                    saveGrab(dialog, dir, "settings-" + title.toLower() + ".png");
                }
            }
            log("[stress] settingsui: sections " + titles.join(", "));
            // The section must be present exactly when isDirectDownload() is true, so both a
            // missing and a surplus one fail.
            if (titles.contains("Updates") != isDirectDownload()) fail("settingsui: Updates shown wrongly");
            if (QLineEdit* search = dialog->findChild<QLineEdit*>()) {
                // Each term gets its own picture, such as settings-search-fade.png.
                for (const QString term : {"fade", "midi", "zzz"}) {
                    search->setText(term);
                    QCoreApplication::processEvents();
                    saveGrab(dialog, dir, "settings-search-" + term + ".png");
                }
                // Ends the search before the Output section is looked up and selected below.
                search->clear();
            }
            // Leaves the dialog on Output, the page whose labels and toggle the next step
            // inspects.
            if (QListWidget* list = dialog->findChild<QListWidget*>()) {
                const QList<QListWidgetItem*> output = list->findItems("Output", Qt::MatchExactly);
                if (!output.isEmpty()) list->setCurrentItem(output.first());
            }
            // Written through Prefs and not through the dialog's own controls, so the open dialog
            // has to notice both changes by itself.
            Prefs::setNumber("output.autoAdvance", 0);
            Prefs::setString("appearance.theme", "ember");
        },
        400);
    schedule(
        [this, dir] {
            SettingsDialog* dialog = settingsDialog();
            if (!dialog) {
                fail("settingsui: no settings window to follow changes");
            } else {
                QCoreApplication::processEvents();
                saveGrab(dialog, dir, "settings-output-noadvance.png");
                // isEnabledTo() looks only at the widgets between the label and the dialog, so the
                // state of the dialog itself doesn't affect the result.
                if (QLabel* fade = labelWithText(dialog, "Advance Fade"); fade && fade->isEnabledTo(dialog))
                    fail("settingsui: Advance Fade not disabled with auto advance off");
                QLabel* advance = labelWithText(dialog, "Advance Output Window Automatically");
                // The toggle has no text to search for, so it is reached through the parent it
                // shares with its label. A missing label, parent or toggle counts as a failure
                // below.
                DSToggle* toggle = advance && advance->parentWidget()
                                       ? advance->parentWidget()->findChild<DSToggle*>()
                                       : nullptr;
                if (!toggle || toggle->isChecked()) fail("settingsui: the toggle didn't follow a change made elsewhere");
                const QFrame* banner = nullptr;
                for (const QFrame* frame : dialog->findChildren<QFrame*>())
                    if (frame->objectName() == "Restart") banner = frame;
                // isVisible() is true only if all the parents are visible too, so a banner in a
                // closed dialog fails as well.
                if (!banner || !banner->isVisible()) fail("settingsui: no restart banner");
            }
            // Outside the else branch, so the pending restart is checked even when the dialog is
            // missing.
            if (!Prefs::instance().restartPending()) fail("settingsui: no restart pending after a theme change");
            // Prepares the next step, which looks for this value in the report and for its effect
            // on the menu.
            Prefs::setNumber("display.nodeHints", 0);
        },
        400);
    schedule(
        [this] {
            const QDir logs(QDir(qApp->property("appDataDir").toString()).filePath("logs"));
            // The folder must exist before the file can be created in it.
            logs.mkpath(".");
            // Plants a log of an earlier session with a single hang line, which the report must
            // count as "1 report(s)". Any log already there under this name is overwritten.
            QFile previous(logs.filePath("engine.previous.log"));
            if (previous.open(QIODevice::WriteOnly | QIODevice::Truncate))
                previous.write("starting\n=== HANG: the UI thread has been unresponsive for 2100 ms ===\n");
            // Closing flushes the buffered text to disk, so that the report can read it.
            previous.close();
            const QString report = diagnosticsReport();
            // Every line gets the prefix, so a report line that itself begins with the failure
            // mark isn't taken for a failure by log().
            for (const QString& line : report.split('\n')) log("[stress] settingsui: diagnostics | " + line);
            if (report.contains("Graphics: unavailable")) fail("settingsui: diagnostics without the GPU");
            if (!report.contains("1 report(s)")) fail("settingsui: diagnostics missed the previous session's hang");
            if (!report.contains("display.nodeHints=0")) fail("settingsui: diagnostics missed a changed setting");
            for (const QString& name : userIdentifiers())
                if (report.contains(name)) {
                    // The message leaves out which name was found, so the log doesn't repeat it.
                    // One hit is enough.
                    fail("settingsui: diagnostics name the user");
                    break;
                }
            for (QAction* action : window->findChildren<QAction*>())
                if (action->text() == "Show Node &Hints" && action->isChecked())
                    fail("settingsui: the menu didn't follow node hints");
            // Comes after the checks above, since they need node hints still switched off.
            EngineBridge::instance().resetSettings(QString());
        },
        400);
    // Logs the values left by the reset without judging them, then closes the dialog.
    schedule(
        [this] {
            log(QString("[stress] settingsui: done; after reset theme %1, hints %2, restart pending %3")
                    .arg(Prefs::string("appearance.theme"), stressNumber(Prefs::number("display.nodeHints")))
                    .arg(Prefs::instance().restartPending() ? 1 : 0));
            if (SettingsDialog* dialog = settingsDialog()) dialog->close();
        },
        400);
}
