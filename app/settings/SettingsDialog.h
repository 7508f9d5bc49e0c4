#pragma once
// The settings window. It keeps no list of settings of its own: sections, groups and rows all come from
// the preference schema, and every row reads and writes its setting through Prefs by id, so a value
// changed anywhere shows at once. A sidebar of sections with a search field, a scrolling page, and a
// bar offering a restart once a setting that applies only after a restart has changed.
//
// The MIDI section also lists the connected MIDI inputs and the MIDI assignments, polled once a
// second while the window is shown and rebuilt only when their signature changes.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "bridge/BridgeRecords.h"

class QLineEdit;
class QListWidget;
class QScrollArea;
class QFrame;
class QTimer;
class QVBoxLayout;
class QLabel;

// Where the MIDI lists come from. Each member may be empty: no inputs, no assignments, no removal
// (what a stopped engine gives).
struct SettingsMidiSource {
    struct Input {
        QString name;
        bool open = false;
    };
    struct Assignment {
        QString paramId;
        QString paramName;
        QString ownerName;
        QString descriptor;
    };
    std::function<QList<Input>()> inputs;
    std::function<QList<Assignment>()> assignments;
    std::function<void(const QString& paramId)> removeBinding;
};

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    void setMidiSource(const SettingsMidiSource& source);
    // Rebuilds the MIDI lists when their signature changed since the last rebuild.
    void refreshMidi();
    void runAction(const QString& id);

    static QString formatValue(const SettingInfo& info, double x);
    static bool conditionMet(const QString& condition);
    static void setDependentEnabled(QWidget* row, bool on);
    // Whether the dialog lists the setting at all.
    static bool isListed(const SettingInfo& info);

    QLineEdit* searchField() const { return search; }
    QListWidget* sidebar() const { return sectionList; }
    QWidget* page() const;
    QFrame* restartBar() const { return restart; }
    const QStringList& sectionTitles() const { return sections; }
    // The row container of a setting on the current page, or null.
    QWidget* rowOf(const QString& id) const { return rows.value(id); }
    const QString& midiSignature() const { return signature; }
    int midiRebuilds() const { return midiRebuildCount; }

signals:
    void restartRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    QWidget* rowFor(const SettingInfo& info, QWidget* parent);
    void onPrefChanged(const QString& id);
    void updateDependents(const QString& id);
    void updateAllDependents();
    QVBoxLayout* addGroup(const QString& title, QWidget* page, QVBoxLayout* pageLayout);
    QWidget* labelledRow(const QString& label, QWidget* control, QWidget* parent);
    QLabel* noteLabel(const QString& text, QWidget* parent);
    QWidget* folderControl(const SettingInfo& info, QWidget* parent, std::function<void()>& refresher);
    void clearLayout(QVBoxLayout* layout);

    QLineEdit* search = nullptr;
    QListWidget* sectionList = nullptr;
    QScrollArea* pageArea = nullptr;
    QFrame* restart = nullptr;
    QStringList sections;
    QHash<QString, std::function<void()>> refreshers;
    QHash<QString, QList<QWidget*>> dependents;
    QHash<QString, QWidget*> rows;
    QPointer<QVBoxLayout> devicesLayout;
    QPointer<QVBoxLayout> assignmentsLayout;
    QString signature = "-";
    QTimer* midiTimer = nullptr;
    SettingsMidiSource midi;
    int midiRebuildCount = 0;
};
