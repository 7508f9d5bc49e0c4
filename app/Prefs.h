#pragma once
// The user interface's one door to the application settings, by dotted id. While the engine runs its
// settings store is the truth and the Qt settings ("prefs/<id>") mirror it; before it starts and after
// it stops, reads are served from that mirror, the keys of an earlier release, or the schema defaults.
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>
#include <memory>

#include "bridge/BridgeRecords.h"

class BoundedThread;
class QSettings;

// A stored value as a number: the texts "true" and "false" give 1 and 0.
double toNumber(const QVariant& value);

class Prefs : public QObject {
    Q_OBJECT
public:
    static Prefs& instance();

    static double number(const QString& id);
    static QString string(const QString& id);
    static void setNumber(const QString& id, double value);
    static void setString(const QString& id, const QString& value);

    const QList<SettingInfo>& schema() const { return settings; }
    const SettingInfo* find(const QString& id) const;
    QVariant value(const SettingInfo& info) const;
    QVariant storedValue(const SettingInfo& info) const;
    void mirror(const QString& id);
    // Called once the engine runs: the one-time migration, then the first mirror.
    void engineStarted();
    // Whether a setting that takes effect only after a restart has changed since launch.
    bool restartPending() const;

    // Qt settings at the quit. Writing the settings file ends in an fsync, which a busy disk can hold
    // for seconds: while the program quits, values are kept in memory (storeAtQuit), and the file is
    // written once, on a thread of its own (startQuitWrite), while the engine stops. Null when no
    // thread could be started: the file is then written on the calling thread.
    static void storeAtQuit(const QString& key, const QVariant& value);
    static std::unique_ptr<BoundedThread> startQuitWrite();

signals:
    void changed(const QString& id);

private:
    Prefs();
    void set(const QString& id, const QVariant& value);

    QSettings* qtSettings = nullptr;
    QList<SettingInfo> settings;
    QHash<QString, QVariant> launchValues;
    // The Qt settings held keys of an earlier release when this run began.
    bool isOlderInstall = false;
};
