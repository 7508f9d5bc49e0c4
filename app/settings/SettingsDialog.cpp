/*
 * Builds a settings dialog from the preference schema: the sidebar picks a section or searches
 * them all, and a scrolling page holds a row for each match. rebuild replaces the whole page, and
 * rowFor gives a row its control and a refresher that copies the stored value into it. Value
 * controls write to Prefs at once; onPrefChanged then runs the refresher of the changed id,
 * updates the rows depending on it and the restart bar. The refreshers, dependents and MIDI
 * layouts point into the current page, so they are reset whenever it is replaced. MIDI lists are
 * polled while the dialog is visible.
 */
#include "app/settings/SettingsDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Icons.h"
#include "app/Prefs.h"
#include "app/Screenshots.h"
#include "app/Theme.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/UpdateCheck.h"
#include "bridge/EngineBridge.h"

namespace {

// The values are compared with SettingInfo::kind, so the order matters: ToggleRow is 0 and
// ActionRow is 6. A kind inserted in the middle would shift the ones after it and give existing
// settings the wrong control.
enum RowKind { ToggleRow, IntegerRow, NumberRow, ChoiceRow, TextRow, FolderRow, ActionRow };
constexpr int kListedBit = 2;
constexpr int kRestartBit = 2;
constexpr int kMidiPollMs = 1000;
constexpr int kPathWidthPx = 220;

QString colourStyle(const QColor& colour) {
    return QString("color: %1;").arg(colour.name());
}
QString smallStyle(const QColor& colour) {
    return QString("color: %1; font-size: 8pt;").arg(colour.name());
}

QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Push buttons in a QDialog are auto-default, so without this Enter in the search field or a
    // text row could click one of them, such as Restart Now.
    button->setAutoDefault(false);
    return button;
}

// Lower-case text a search word must occur in.
QString searchText(const SettingInfo& info) {
    // The fields are joined with spaces, and search words contain none, so a word can't match
    // across the end of one field and the start of the next.
    return QStringList{info.label, info.description, info.keywords, info.section, info.group}.join(' ').toLower();
}

// Every word must occur somewhere, in any order and also inside a longer word: "fold scr" matches
// "screenshot folder". An empty word list matches everything.
bool matchesAll(const QString& text, const QStringList& words) {
    for (const QString& word : words)
        if (!text.contains(word)) return false;
    return true;
}

}  // namespace

// The sidebar and the page both use this test, so a section whose settings are all unlisted gets
// no sidebar entry. The update check is listed only for a direct download, even when its platform
// bit is set.
bool SettingsDialog::isListed(const SettingInfo& info) {
    return (info.platforms & kListedBit) && !(info.id == "updates.check" && !isDirectDownload());
}

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Settings");
    setObjectName("Settings");
    // The rules find their widgets by object name, so the names given with setObjectName here, in
    // addGroup and in rebuild must stay in step with them. A renamed frame would simply lose its
    // background.
    setStyleSheet(QString("#Settings { background: %1; }QFrame#Group { background: %2; border-radius: 8px; }"
                          "QFrame#Sidebar { background: %2; border-right: 1px solid %3; }"
                          "QListWidget { background: transparent; border: none; outline: none; }"
                          "QListWidget::item { color: %4; padding: 6px 10px; border-radius: 6px; }"
                          "QListWidget::item:hover { background: %5; }"
                          "QListWidget::item:selected { background: %6; color: %4; }"
                          "QFrame#Restart { background: %6; border-radius: 8px; }")
                      .arg(Theme::background.name(), Theme::bg2.name(), Theme::borderSoft.name(), Theme::text.name(),
                           Theme::hover.name(), Theme::accentSoft.name()));
    resize(760, 560);
    setMinimumSize(560, 400);

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    auto* side = new QFrame(this);
    side->setObjectName("Sidebar");
    side->setFixedWidth(190);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(10, 12, 10, 12);
    sideLayout->setSpacing(8);
    search = new QLineEdit(side);
    search->setPlaceholderText("Search");
    search->setClearButtonEnabled(true);
    sectionList = new QListWidget(side);
    sideLayout->addWidget(search);
    sideLayout->addWidget(sectionList, 1);
    top->addWidget(side);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    auto* restartWrap = new QVBoxLayout;
    restartWrap->setContentsMargins(16, 12, 16, 0);
    restart = new QFrame(this);
    restart->setObjectName("Restart");
    auto* restartLayout = new QHBoxLayout(restart);
    restartLayout->setContentsMargins(12, 8, 8, 8);
    auto* restartLabel = new QLabel("The new theme is used after a restart.", restart);
    restartLabel->setStyleSheet(colourStyle(Theme::text));
    restartLayout->addWidget(restartLabel, 1);
    QPushButton* restartNow = plainButton("Restart Now", restart);
    restartLayout->addWidget(restartNow);
    connect(restartNow, &QPushButton::clicked, this, &SettingsDialog::restartRequested);
    restartWrap->addWidget(restart);
    right->addLayout(restartWrap);
    pageArea = new QScrollArea(this);
    pageArea->setWidgetResizable(true);
    pageArea->setFrameShape(QFrame::NoFrame);
    pageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    right->addWidget(pageArea, 1);
    top->addLayout(right, 1);

    // Sections keep the order in which the schema first mentions them, each listed once.
    for (const SettingInfo& info : Prefs::instance().schema())
        if (isListed(info) && !sections.contains(info.section)) sections << info.section;
    sectionList->addItems(sections);
    // Selected before the signals are connected, so the page isn't built here; the rebuild call at
    // the end of the constructor does that once everything it needs exists.
    sectionList->setCurrentRow(0);

    // Choosing another section ends a search. Clearing the field emits textChanged, whose handler
    // rebuilds, so calling rebuild here as well would build the page twice.
    connect(sectionList, &QListWidget::currentRowChanged, this, [this] {
        if (search->text().isEmpty())
            rebuild();
        else
            search->clear();
    });
    // Pressing the section that is already current doesn't change the row, so currentRowChanged
    // stays silent. This handler lets such a press leave the search too.
    connect(sectionList, &QListWidget::itemPressed, this, [this] {
        if (!search->text().isEmpty()) search->clear();
    });
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A search covers all sections, so the highlight is taken off while there is text. Only
        // the selection changes, not the current item, which is how rebuild finds the section
        // again once the field is empty.
        if (QListWidgetItem* item = sectionList->currentItem()) item->setSelected(text.isEmpty());
        rebuild();
    });
    connect(&Prefs::instance(), &Prefs::changed, this, &SettingsDialog::onPrefChanged);
    midiTimer = new QTimer(this);
    midiTimer->setInterval(kMidiPollMs);
    connect(midiTimer, &QTimer::timeout, this, &SettingsDialog::refreshMidi);

    rebuild();
    restart->setVisible(Prefs::instance().restartPending());
}

QWidget* SettingsDialog::page() const {
    return pageArea->widget();
}

void SettingsDialog::setMidiSource(const SettingsMidiSource& source) {
    midi = source;
    // A real signature always contains "|", so "-" never equals one and the next refresh must fill
    // the lists. If the MIDI section isn't on the page, refreshMidi returns early and rebuild
    // fills them when the section is shown.
    signature = "-";
    refreshMidi();
}

// ---- Page -----------------------------------------------------------------------------------------

void SettingsDialog::rebuild() {
    // The refreshers and dependents hold bare pointers to widgets of the old page, which is
    // deleted further down. They are emptied first so that no preference change can reach a
    // deleted row. The layouts become null because the new page may have no MIDI lists.
    refreshers.clear();
    dependents.clear();
    rows.clear();
    devicesLayout = nullptr;
    assignmentsLayout = nullptr;

    auto* page = new QWidget;
    page->setObjectName("Settings");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(6);

    // Text made only of spaces gives no words and counts as no search, so the current section is
    // shown. With words, all sections are gone through and those without a match are skipped.
    const QStringList words = search->text().toLower().split(' ', Qt::SkipEmptyParts);
    QStringList shown = words.isEmpty() ? QStringList{sectionList->currentItem() ? sectionList->currentItem()->text()
                                                                                 : QString()}
                                        : sections;
    bool anything = false;
    for (const QString& section : shown) {
        QList<SettingInfo> sectionRows;
        for (const SettingInfo& info : Prefs::instance().schema())
            if (isListed(info) && info.section == section && (words.isEmpty() || matchesAll(searchText(info), words)))
                sectionRows << info;
        // The two MIDI lists aren't settings in the schema, so they get search text of their own:
        // "midi dev" finds them even if no MIDI setting matches. They can appear only if the
        // schema has a listed setting in the MIDI section, since that is what puts the section
        // into the list.
        const bool midiLists =
            section == "MIDI" && (words.isEmpty() || matchesAll("midi devices assignments controller", words));
        if (sectionRows.isEmpty() && !midiLists) continue;
        anything = true;

        auto* title = new QLabel(section, page);
        title->setStyleSheet(
            QString(words.isEmpty() ? "color: %1; font-size: 14pt; font-weight: 600; padding: 4px 2px 4px 2px;"
                                    : "color: %1; font-size: 10pt; font-weight: 600; padding: 10px 2px 0 2px;")
                .arg(Theme::text.name()));
        layout->addWidget(title);

        QVBoxLayout* group = nullptr;
        QString groupTitle;
        bool resettable = false;
        for (const SettingInfo& info : sectionRows) {
            // Only neighbouring rows share a frame: groups in the order A, A, B, A give three
            // frames. The null check is needed for a first row without a group name, as its name
            // equals the empty groupTitle.
            if (!group || info.group != groupTitle) {
                group = addGroup(info.group, page, layout);
                groupTitle = info.group;
            }
            group->addWidget(rowFor(info, page));
            // Folder and action rows don't count, so a section made only of those gets no reset
            // button.
            resettable = resettable || (info.kind != FolderRow && info.kind != ActionRow);
        }
        if (midiLists) {
            devicesLayout = addGroup("MIDI Devices", page, layout);
            assignmentsLayout = addGroup("MIDI Assignments", page, layout);
        }
        if (section == "Screenshots" && words.isEmpty())
            layout->addWidget(
                noteLabel("In a preview window: S to save, Shift+S to choose the folder, C to copy.", page));
        if (words.isEmpty() && resettable) {
            auto* line = new QHBoxLayout;
            line->setContentsMargins(0, 8, 0, 0);
            line->addStretch();
            QPushButton* reset = plainButton(QString("Reset %1 to Defaults").arg(section), page);
            connect(reset, &QPushButton::clicked, this, [section] { EngineBridge::instance().resetSettings(section); });
            line->addWidget(reset);
            layout->addLayout(line);
        }
    }
    if (!anything)
        layout->addWidget(noteLabel(QString("No settings match “%1”.").arg(search->text().trimmed()), page));
    layout->addStretch();
    // The page can be replaced here because rebuild is started only by the constructor, the
    // sidebar list and the search field, which all live outside it. A call from one of the page's
    // own controls would delete that control during its signal.
    pageArea->setWidget(page);  // deletes the previous page and its rows

    // This waits until all rows exist, because it goes through the dependents that rowFor has
    // collected.
    updateAllDependents();
    if (devicesLayout && assignmentsLayout) {
        // The new layouts are empty although the devices may not have changed, so the old
        // signature has to go or refreshMidi would return without filling them. It also needs the
        // page to be set already, as it takes the parent of its rows from the scroll area.
        signature = "-";
        refreshMidi();
    }
}

// Adds a framed box to the page and returns the layout inside it, to which the caller adds its
// rows. An empty title leaves out the heading but still makes the frame.
QVBoxLayout* SettingsDialog::addGroup(const QString& title, QWidget* page, QVBoxLayout* pageLayout) {
    if (!title.isEmpty()) {
        auto* label = new QLabel(title, page);
        label->setStyleSheet(QString("color: %1; font-size: 9pt; font-weight: 600; padding: 8px 4px 2px 4px;")
                                 .arg(Theme::text2.name()));
        pageLayout->addWidget(label);
    }
    auto* frame = new QFrame(page);
    frame->setObjectName("Group");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    pageLayout->addWidget(frame);
    return layout;
}

// Adding the control to the layout makes it a child of the new row, whatever its parent was
// before, so it is deleted together with the row.
QWidget* SettingsDialog::labelledRow(const QString& label, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(label, row);
    text->setStyleSheet(colourStyle(Theme::text));
    layout->addWidget(text);
    layout->addStretch();
    layout->addWidget(control);
    return row;
}

QLabel* SettingsDialog::noteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(smallStyle(Theme::text2));
    return label;
}

// Each case makes a control and a refresher, and the shared end of the method adds the label and
// note, loads the first value by running the refresher, and registers the row under its id. An
// action row has neither control nor refresher, since its button carries the label itself. An
// unknown kind returns an empty row that isn't registered.
QWidget* SettingsDialog::rowFor(const SettingInfo& info, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    const QString id = info.id;
    std::function<void()> refresher;
    QWidget* control = nullptr;
    switch (info.kind) {
    case ToggleRow: {
        auto* toggle = new DSToggle(QString(), row);
        connect(toggle, &DSToggle::toggled, this, [id](bool on) { Prefs::setNumber(id, on ? 1 : 0); });
        refresher = [toggle, id] { toggle->setChecked(Prefs::number(id) != 0); };
        control = toggle;
        break;
    }
    case IntegerRow: {
        auto* spin = new QSpinBox(row);
        spin->setRange(int(info.minimum), int(info.maximum));
        // The schema's step may be a fraction: 0.5 becomes 0 as an integer, and a step of 0 would
        // leave the arrows without effect, so at least 1 is used.
        spin->setSingleStep(std::max(1, int(info.step)));
        if (!info.unit.isEmpty()) spin->setSuffix(" " + info.unit);
        // Typing 120 stores one value when the entry is finished, not 1, then 12, then 120.
        spin->setKeyboardTracking(false);
        spin->setMinimumWidth(110);
        connect(spin, &QSpinBox::valueChanged, this, [id](int v) { Prefs::setNumber(id, v); });
        refresher = [spin, id] {
            // setValue clamps to the range and would emit the result. Without the blocker, merely
            // showing a stored 500 in a range up to 100 would overwrite it with 100.
            const QSignalBlocker block(spin);
            spin->setValue(int(Prefs::number(id)));
        };
        control = spin;
        break;
    }
    case NumberRow: {
        control = new QWidget(row);
        auto* line = new QHBoxLayout(control);
        line->setContentsMargins(0, 0, 0, 0);
        auto* slider = new DSSlider(control);
        slider->setRange(float(info.minimum), float(info.maximum));
        slider->setStep(float(info.step));
        slider->setDecimals(info.decimals);
        slider->setMinimumWidth(180);
        auto* value = new QLabel(control);
        value->setFixedWidth(60);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet(smallStyle(Theme::text2));
        line->addWidget(slider, 1);
        line->addWidget(value);
        connect(slider, &DSSlider::valueChanged, this, [info, value](float x) {
            value->setText(formatValue(info, x));
            Prefs::setNumber(info.id, x);
        });
        refresher = [info, slider, value] {
            const double x = Prefs::number(info.id);
            // The slider isn't moved while the user drags it or has its editor open, so a change
            // arriving then can't pull it away. The text beside it is still updated from the
            // stored value.
            if (!slider->isDragging() && !slider->editor()) slider->setValue(float(x));
            value->setText(formatValue(info, x));
        };
        break;
    }
    case ChoiceRow: {
        auto* picker = new DSPicker(row);
        picker->setItems(info.optionLabels);
        // Labels and values are matched by index: choosing the label at index 2 stores the value
        // at index 2.
        const QStringList values = info.optionValues;
        connect(picker, &DSPicker::currentIndexChanged, this, [id, values](int i) {
            if (i >= 0 && i < values.size()) Prefs::setString(id, values[i]);
        });
        // A stored value that isn't among the options gives index -1. The bounds check in the
        // handler above keeps such an index from reading outside the list.
        refresher = [picker, id, values] { picker->setCurrentIndex(int(values.indexOf(Prefs::string(id)))); };
        control = picker;
        break;
    }
    case TextRow: {
        auto* field = new QLineEdit(row);
        field->setMinimumWidth(180);
        // Stored on Enter or when the field loses the focus, not at each key.
        connect(field, &QLineEdit::editingFinished, this, [field, id] { Prefs::setString(id, field->text()); });
        refresher = [field, id] {
            // Text the user is still editing is left alone.
            if (!field->hasFocus()) field->setText(Prefs::string(id));
        };
        control = field;
        break;
    }
    case FolderRow:
        control = folderControl(info, row, refresher);
        break;
    case ActionRow: {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        QPushButton* button = plainButton(info.label, row);
        connect(button, &QPushButton::clicked, this, [this, id] { runAction(id); });
        line->addWidget(button);
        line->addStretch();
        layout->addLayout(line);
        break;
    }
    default:
        return row;
    }
    if (control) layout->addWidget(labelledRow(info.label, control, row));

    QString note = info.description;
    // The restart sentence is joined to the description with a space, or stands alone when there
    // is no description.
    if (info.restartOn & kRestartBit) note += (note.isEmpty() ? "" : " ") + QString("Applies after a restart.");
    if (!note.isEmpty()) layout->addWidget(noteLabel(note, row));

    if (refresher) {
        // Run after the control is complete, so the first value takes the same path as every later
        // update.
        refresher();
        refreshers.insert(id, refresher);
    }
    if (!info.dependsOn.isEmpty()) {
        // The row keeps the whole condition, while the map is keyed by the id alone: "mode=manual"
        // is filed under "mode", the id that onPrefChanged receives.
        row->setProperty("dependsOn", info.dependsOn);
        dependents[info.dependsOn.section('=', 0, 0)].append(row);
    }
    rows.insert(id, row);
    return row;
}

// The refresher is handed back through the reference for rowFor to run and register. The
// screenshot folder goes through its own functions for reading and choosing; other folders are
// read from and written to Prefs under their id.
QWidget* SettingsDialog::folderControl(const SettingInfo& info, QWidget* parent, std::function<void()>& refresher) {
    auto* control = new QWidget(parent);
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    auto* path = new QLabel(control);
    path->setObjectName("FolderPath");
    path->setMinimumWidth(140);
    QPushButton* change = plainButton("Change…", control);
    line->addWidget(path, 1);
    line->addWidget(change);
    const QString id = info.id;
    const bool isScreenshots = id == "screenshots.folder";
    refresher = [path, id, isScreenshots] {
        const QString folder = isScreenshots ? screenshotFolder() : Prefs::string(id);
        const QString shown = folder.isEmpty()
                                  ? QString(isScreenshots ? "Not set, chosen on first capture" : "Not set")
                                  : QDir::toNativeSeparators(folder);
        // A long path loses its beginning, so the last folder names, which tell paths apart, stay
        // readable; the tooltip has the path in full. The texts for an unset folder are cut at the
        // end instead.
        path->setText(QFontMetrics(path->font())
                          .elidedText(shown, folder.isEmpty() ? Qt::ElideRight : Qt::ElideLeft, kPathWidthPx));
        path->setToolTip(folder.isEmpty() ? QString() : shown);
        path->setStyleSheet(smallStyle(folder.isEmpty() ? Theme::text2 : Theme::text));
    };
    connect(change, &QPushButton::clicked, this, [this, id, isScreenshots] {
        if (isScreenshots) {
            chooseScreenshotFolder(this);
            return;
        }
        const QString folder =
            QFileDialog::getExistingDirectory(this, "Choose a folder", Prefs::string(id), QFileDialog::ShowDirsOnly);
        // Cancelling the folder dialog returns an empty string, which must not replace the stored
        // folder.
        if (!folder.isEmpty()) Prefs::setString(id, folder);
    });
    return control;
}

// ---- Dependents and changes -----------------------------------------------------------------------

QString SettingsDialog::formatValue(const SettingInfo& info, double x) {
    // Milliseconds ignore the setting's decimals: 250 gives "250 ms" and 1500 gives "1.50 s".
    // Other units use them, with no space before a percent sign: 40 with no decimals is "40%", or
    // "40 px" for the unit px.
    if (info.unit == "ms") {
        if (x >= 1000) return QString::number(x / 1000, 'f', 2) + " s";
        return QString::number(std::round(x), 'f', 0) + " ms";  // std::round: halves away from zero
    }
    const QString number = QString::number(x, 'f', info.decimals);
    if (info.unit.isEmpty()) return number;
    if (info.unit == "%") return number + "%";
    return number + " " + info.unit;
}

// A bare id is met when its number isn't zero. Otherwise the text is split at the first equals
// sign and compared exactly: "mode=manual" has it at index 4, so preference "mode" must be
// "manual".
bool SettingsDialog::conditionMet(const QString& condition) {
    const int equals = int(condition.indexOf('='));
    if (equals < 0) return Prefs::number(condition) != 0;
    return Prefs::string(condition.left(equals)) == condition.mid(equals + 1);
}

void SettingsDialog::setDependentEnabled(QWidget* row, bool on) {
    row->setEnabled(on);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    // The effect is made once per row, which owns it from then on, and is reused for later
    // changes.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(row);
        row->setGraphicsEffect(effect);
    }
    effect->setOpacity(on ? 1.0 : 0.4);
    // The effect runs only for a greyed row; an enabled one is drawn directly, without the detour
    // through the effect.
    effect->setEnabled(!on);
}

// An id that nothing depends on gives an empty list. The condition looks only at the stored value,
// so a row can be enabled even if the row it depends on is itself greyed.
void SettingsDialog::updateDependents(const QString& id) {
    for (QWidget* row : dependents.value(id)) setDependentEnabled(row, conditionMet(row->property("dependsOn").toString()));
}

void SettingsDialog::updateAllDependents() {
    for (auto it = dependents.cbegin(); it != dependents.cend(); ++it) updateDependents(it.key());
}

void SettingsDialog::onPrefChanged(const QString& id) {
    // An id without a row on the current page gives an empty function, which is skipped. The
    // restart bar is still checked below, whichever setting changed.
    if (auto refresher = refreshers.value(id)) refresher();
    updateDependents(id);
    restart->setVisible(Prefs::instance().restartPending());
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Brings the whole page up to date before it is seen. The MIDI lists are forced as well, since
    // they weren't polled while the dialog was hidden.
    for (const auto& refresher : std::as_const(refreshers)) refresher();
    updateAllDependents();
    restart->setVisible(Prefs::instance().restartPending());
    signature = "-";
    refreshMidi();
    midiTimer->start();
}

void SettingsDialog::hideEvent(QHideEvent* event) {
    midiTimer->stop();
    QDialog::hideEvent(event);
}

// ---- MIDI lists -------------------------------------------------------------------------------------

void SettingsDialog::clearLayout(QVBoxLayout* layout) {
    // takeAt hands over the item, which has to be deleted here; deleting it doesn't delete its
    // widget. The widget is hidden at once because deleteLater waits for the event loop, and until
    // then the old row would be visible among the new ones.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();  // never inside the click that removed it
        }
        delete item;
    }
}

void SettingsDialog::refreshMidi() {
    // Both layouts are null while the page doesn't show the MIDI lists, so the timer can keep
    // running and cost next to nothing.
    if (!devicesLayout || !assignmentsLayout) return;
    const QList<SettingsMidiSource::Input> inputs = midi.inputs ? midi.inputs() : QList<SettingsMidiSource::Input>{};
    const QList<SettingsMidiSource::Assignment> assignments =
        midi.assignments ? midi.assignments() : QList<SettingsMidiSource::Assignment>{};
    // One open input "Pad" and no assignments give "Pad+;|". If that equals the last signature the
    // rows stay as they are, so the poll doesn't replace a remove button under the mouse each
    // second.
    QString next;
    for (const auto& input : inputs) next += input.name + (input.open ? "+" : "-") + ";";
    next += "|";
    for (const auto& assignment : assignments) next += assignment.paramId + assignment.descriptor + ";";
    if (next == signature) return;
    signature = next;
    // Counts the times the lists were really refilled, not the polls.
    ++midiRebuildCount;

    QWidget* page = pageArea->widget();
    clearLayout(devicesLayout);
    if (inputs.isEmpty()) devicesLayout->addWidget(noteLabel("No MIDI devices connected", page));
    for (const auto& input : inputs) {
        auto* dot = new QLabel(input.open ? "●" : "○", page);
        dot->setStyleSheet(colourStyle(input.open ? Theme::success : Theme::text2));
        devicesLayout->addWidget(labelledRow(input.name, dot, page));
    }

    clearLayout(assignmentsLayout);
    if (assignments.isEmpty()) assignmentsLayout->addWidget(noteLabel("No MIDI assignments", page));
    for (const auto& assignment : assignments) {
        auto* row = new QWidget(page);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(assignment.ownerName + " / " + assignment.paramName, row);
        name->setStyleSheet(smallStyle(Theme::text));
        texts->addWidget(name);
        texts->addWidget(noteLabel(assignment.descriptor, row));
        line->addLayout(texts, 1);
        auto* remove = new QToolButton(row);
        remove->setIcon(Icons::icon(Delete, Theme::danger));
        remove->setToolTip("Remove this assignment");
        remove->setStyleSheet("QToolButton { background: transparent; border: none; }");
        // Copied because the assignment belongs to a local list that is gone by the time the
        // button is clicked.
        const QString paramId = assignment.paramId;
        connect(remove, &QToolButton::clicked, this, [this, paramId] {
            if (midi.removeBinding) midi.removeBinding(paramId);
            // Shows the result at once instead of at the next poll. This may clear the row whose
            // button is still handling the click, which is why clearLayout deletes later.
            refreshMidi();
        });
        line->addWidget(remove);
        assignmentsLayout->addWidget(row);
    }
}

// ---- Actions ----------------------------------------------------------------------------------------

void SettingsDialog::runAction(const QString& id) {
    // The id of an action row decides what its button does; an id not handled below does nothing.
    const QString appData = qApp->property("appDataDir").toString();
    if (id == "advanced.copyDiagnostics") {
        QApplication::clipboard()->setText(diagnosticsReport());
        QToolTip::showText(QCursor::pos(), "Copied to the clipboard", this);
    } else if (id == "advanced.openLogs") {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(appData).filePath("logs")));
    } else if (id == "advanced.openData") {
        QDesktopServices::openUrl(QUrl::fromLocalFile(appData));
    } else if (id == "advanced.resetAll") {
        QMessageBox box(QMessageBox::Question, "Reset All Settings",
                        "Put every setting back to its default? Workspaces aren't affected.", QMessageBox::NoButton,
                        this);
        QPushButton* reset = box.addButton("Reset", QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        // Cancel is the default, so pressing Enter straight away resets nothing. Closing the box
        // or pressing Escape doesn't match the reset button either, and the settings stay as they
        // are.
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() == reset) EngineBridge::instance().resetSettings(QString());
    }
}
