/*
 * Reads and writes settings by id, against the engine while it runs and against the Qt settings
 * otherwise. With a running engine, set only forwards the value; the engine's settingChanged
 * notice then makes mirror store the result before changed is emitted. engineStarted has to run
 * once the engine is up, since it carries old keys over and then brings the mirror in line. At the
 * quit, storeAtQuit collects values in memory and startQuitWrite puts them on disk.
 */
#include "app/Prefs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <functional>

#include "bridge/EngineBridge.h"
#include "common/BoundedThread.h"

namespace {

// This is a mask, not a bit index: a restartOn of 2 or 3 passes the test, while 1 or 4 does not.
constexpr int kRestartBit = 2;

// Kinds 3, 4 and 5 are read and written as text; the other kinds go through the number calls.
bool isStringKind(int kind) {
    return kind == 3 || kind == 4 || kind == 5;
}
bool isAction(int kind) {
    return kind == 6;
}
QString prefsKey(const QString& id) {
    return "prefs/" + id;
}

// Keys that an earlier release kept in the Qt settings, and how their values read today.
struct Legacy {
    // The id has to match a schema id, or the migration skips the row. An empty convert means the
    // old value is taken as it is, and it must be tested first because calling an empty
    // std::function throws.
    const char* id;
    const char* legacyKey;
    std::function<QVariant(const QVariant&)> convert;
};

const QList<Legacy>& legacy() {
    // Conversions run on every read of an old key: a stored "Dark" reads as "dark", and a format
    // other than exactly "jpg" reads as "png".
    static const QList<Legacy> table = {
        {"appearance.theme", "ui/theme", [](const QVariant& v) { return QVariant(v.toString().toLower()); }},
        {"display.nodeHints", "ui/showNodeHints", nullptr},
        {"output.autoAdvance", "ui/autoAdvanceOutputWindow", nullptr},
        {"output.advanceFade", "ui/outputWindowFadeSeconds", nullptr},
        {"output.stretchPreviews", "ui/stretchPreviews", nullptr},
        {"graph.clearOnDisconnect", "ui/clearOnDisconnect", nullptr},
        {"browser.livePreview", "browser/livePreview", nullptr},
        {"screenshots.format", "screenshots/format",
         [](const QVariant& v) { return QVariant(v.toString() == "jpg" ? "jpeg" : "png"); }},
        {"screenshots.folder", "screenshots/folder", nullptr},
        {"updates.check", "updates/check", nullptr},
    };
    return table;
}

// Settings that only an explicit sync writes: the write a setValue posts to the event loop is
// passed over.
class HeldSettings : public QSettings {
protected:
    // Returning true marks the update request as handled, so QSettings never sees it and does not
    // sync on its own.
    bool event(QEvent* event) override { return event->type() == QEvent::UpdateRequest || QSettings::event(event); }
};

const Legacy* legacyFor(const QString& id) {
    for (const Legacy& row : legacy())
        if (id == row.id) return &row;
    return nullptr;
}

}  // namespace

double toNumber(const QVariant& value) {
    const QString text = value.toString();
    if (text == "true") return 1;
    if (text == "false") return 0;
    return value.toDouble();
}

Prefs& Prefs::instance() {
    static Prefs* prefs = new Prefs();
    return *prefs;
}

Prefs::Prefs() {
    qtSettings = new QSettings(this);
    // Asked before this run writes any of these keys itself (the browser stores its tab as it is built).
    for (const char* probe : {"ui/theme", "workspaces/recent", "help/completed", "browser/tab"})
        isOlderInstall = isOlderInstall || qtSettings->contains(probe);
    settings = EngineBridge::instance().settingSchema();
    // These are the values restartPending compares with. They come from the stored side, whether
    // or not the engine is running yet.
    for (const SettingInfo& info : settings)
        if (info.restartOn & kRestartBit) launchValues.insert(info.id, storedValue(info));
    // The mirror is written first, so a slot that reads the stored value finds the new one.
    connect(&EngineBridge::instance(), &EngineBridge::settingChanged, this, [this](const QString& id) {
        mirror(id);
        emit changed(id);
    });
}

const SettingInfo* Prefs::find(const QString& id) const {
    for (const SettingInfo& info : settings)
        if (info.id == id) return &info;
    return nullptr;
}

QVariant Prefs::value(const SettingInfo& info) const {
    EngineBridge& bridge = EngineBridge::instance();
    if (!bridge.isRunning()) return storedValue(info);
    if (isStringKind(info.kind)) return bridge.settingString(info.id);
    return bridge.settingNumber(info.id);
}

QVariant Prefs::storedValue(const SettingInfo& info) const {
    QVariant stored;
    // The new key wins over the old key, and the schema default comes last. The result is then
    // brought to a string or a double, so a stored "true" for a numeric setting comes out as 1.0.
    if (qtSettings->contains(prefsKey(info.id))) {
        stored = qtSettings->value(prefsKey(info.id));
    } else if (const Legacy* row = legacyFor(info.id); row && qtSettings->contains(row->legacyKey)) {
        stored = qtSettings->value(row->legacyKey);
        if (row->convert) stored = row->convert(stored);
    } else {
        return isStringKind(info.kind) ? QVariant(info.defaultString) : QVariant(info.defaultNumber);
    }
    return isStringKind(info.kind) ? QVariant(stored.toString()) : QVariant(toNumber(stored));
}

// An unknown id gives 0, which a caller can't tell from a real zero.
double Prefs::number(const QString& id) {
    const SettingInfo* info = instance().find(id);
    return info ? toNumber(instance().value(*info)) : 0.0;
}

QString Prefs::string(const QString& id) {
    const SettingInfo* info = instance().find(id);
    return info ? instance().value(*info).toString() : QString();
}

void Prefs::setNumber(const QString& id, double value) {
    instance().set(id, value);
}
void Prefs::setString(const QString& id, const QString& value) {
    instance().set(id, value);
}

void Prefs::set(const QString& id, const QVariant& value) {
    EngineBridge& bridge = EngineBridge::instance();
    // The value's own type picks the call, not the setting's kind. Nothing is stored or announced
    // in this branch, because the engine's notice does both.
    if (bridge.isRunning()) {
        // The engine validates; its change notice comes back as settingChanged.
        if (value.typeId() == QMetaType::QString)
            bridge.setSettingString(id, value.toString());
        else
            bridge.setSettingNumber(id, value.toDouble());
        return;
    }
    // No engine notice will come here, so the value is stored and announced directly.
    qtSettings->setValue(prefsKey(id), value);
    emit changed(id);
}

void Prefs::mirror(const QString& id) {
    const SettingInfo* info = find(id);
    // Without a running engine, value would read the stored side, and writing that back would turn
    // a mere default into a stored choice.
    if (!info || isAction(info->kind) || !EngineBridge::instance().isRunning()) return;
    qtSettings->setValue(prefsKey(id), value(*info));
}

void Prefs::engineStarted() {
    EngineBridge& bridge = EngineBridge::instance();
    if (!bridge.isRunning()) return;
    // This snapshot must be taken before the migration and the mirroring, as both can change what
    // storedValue returns.
    QHash<QString, QVariant> shown;
    for (const SettingInfo& info : settings) shown.insert(info.id, storedValue(info));

    if (!qtSettings->value("prefs/migrated").toBool()) {
        for (const Legacy& row : legacy()) {
            const SettingInfo* info = find(row.id);
            if (!info) continue;
            // storedValue prefers the new key, so a value already set under the new id is not
            // replaced by the old one.
            if (qtSettings->contains(row.legacyKey)) {
                if (isStringKind(info->kind))
                    bridge.setSettingString(info->id, storedValue(*info).toString());
                else
                    bridge.setSettingNumber(info->id, toNumber(storedValue(*info)));
            } else if (isOlderInstall && info->id == "graph.clearOnDisconnect") {
                // Installations from before the setting existed never cleared on disconnect.
                bridge.setSettingNumber(info->id, 0);
            }
        }
        // The flag is set even when no old key was found, so a fresh installation doesn't look
        // again either.
        qtSettings->setValue("prefs/migrated", true);
    }

    for (const SettingInfo& info : settings) {
        mirror(info.id);
        // Only real differences are announced: if the stored side gave 1 and the engine reports 0,
        // changed goes out; if both say 1, it does not.
        if (value(info) != shown.value(info.id)) emit changed(info.id);
    }
}

// The comparison is with the launch value, so setting an option back to it clears the pending
// state.
bool Prefs::restartPending() const {
    for (auto it = launchValues.cbegin(); it != launchValues.cend(); ++it)
        if (const SettingInfo* info = find(it.key()); info && value(*info) != it.value()) return true;
    return false;
}

// Call this before startQuitWrite; a value stored after that sync has run is not part of it.
void Prefs::storeAtQuit(const QString& key, const QVariant& value) {
    static QSettings* held = new HeldSettings;  // never destroyed: its destructor would write the file
    held->setValue(key, value);
}

std::unique_ptr<BoundedThread> Prefs::startQuitWrite() {
    // Every settings object of the process shares the file's pending changes: any sync writes them all.
    auto write = [] { QSettings().sync(); };
    return BoundedThread::startOrRunHere("hlc-settings", write, [](const std::string& error) {
        qWarning("Settings: can't start the writing thread (%s); writing on this one", error.c_str());
    });
}
