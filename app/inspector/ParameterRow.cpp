/*
 * Shows one parameter as a row and turns edits into engine calls. ParameterRow keeps a copy of the
 * parameter's record in info: build picks the widgets from its type, edits go to the engine under
 * its paramId, and update replaces the copy and pushes the new values into whichever widgets
 * exist. Float and plain Int rows can also open oscillator, driver and MIDI panels below the
 * value. ValueField is the typed number beside a Float slider; it holds its own last number, so a
 * refresh can arrive while the user types.
 */
#include "app/inspector/ParameterRow.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Icons.h"
#include "app/ParamSelection.h"
#include "app/Theme.h"
#include "app/inspector/DriverPanel.h"
#include "app/inspector/InspectorWidgets.h"
#include "app/inspector/OscillatorPanel.h"
#include "bridge/EngineBridge.h"

using namespace InspectorWidgets;

namespace {

// The numbers are compared with ParameterInfo::type, so they must match what the bridge sends. A
// type not listed, such as 4, gets the Float layout in build but no panels, since takesPanels does
// not accept it.
enum RowType { FloatType = 0, IntType = 1, BoolType = 2, ColorType = 3, TextType = 5 };

// A Float knob with option names (a texture choice) is a choice like an Int one: a list, not a slider.
int rowTypeOf(const ParameterInfo& info) {
    return info.type == FloatType && !info.options.isEmpty() ? IntType : info.type;
}

// True for Float and Int rows that have no option names. A Float with options counts as Int in
// rowTypeOf and then fails the empty-options test, so a choice gets no panels.
bool takesPanels(const ParameterInfo& info) {
    return rowTypeOf(info) == FloatType || (rowTypeOf(info) == IntType && info.options.isEmpty());
}

}  // namespace

// ---- Value field ---------------------------------------------------------------------------------

ValueField::ValueField(QWidget* parent) : QLineEdit(parent) {
    setFixedWidth(56);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setStyleSheet(QString("QLineEdit { background: transparent; border: 1px solid transparent; border-radius: 3px; "
                          "color: %1; font-family: Consolas; font-size: 8pt; padding: 0 3px; }"
                          "QLineEdit:hover { background: %2; }"
                          "QLineEdit:focus { background: %2; border-color: %3; color: %4; }")
                      .arg(Theme::text2.name(), Theme::bg3.name(), Theme::accent.name(), Theme::text.name()));
    setText(QString::number(stored, 'f', 2));
}

void ValueField::setValue(float value) {
    stored = value;
    // While the user types, the text is left alone, but stored has already taken the new value.
    if (hasFocus()) return;
    const QString shown = QString::number(value, 'f', 2);
    if (text() != shown) setText(shown);  // the 100 ms refresh mostly brings the same value
}

// Text that does not parse, such as "abc", leaves stored as it was, and the last line writes the
// old number back. stored is set before the signal goes out, so that a setValue called from a
// connected slot is not overwritten on return.
void ValueField::commit() {
    bool ok = false;
    const float number = text().toFloat(&ok);  // C locale: "." is the decimal point
    // "nan" and "inf" parse too; no parameter can hold them (nor can a slider draw them).
    if (ok && std::isfinite(number) && number != stored) {
        stored = number;
        emit committed(number);
    }
    setText(QString::number(stored, 'f', 2));
}

// Enter and Escape return without reaching QLineEdit, so its returnPressed signal does not fire
// for them; committed is the signal to connect to.
void ValueField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            setText(QString::number(stored, 'f', 2));
            clearFocus();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            commit();
            clearFocus();
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

void ValueField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Leaving the field counts as confirming the text, as Enter does.
    commit();
}

// ---- Parameter row -------------------------------------------------------------------------------

ParameterRow::ParameterRow(const ParameterInfo& record, int rowMode, const QString& readoutPrefix, QWidget* parent)
    : QWidget(parent), info(record), mode(rowMode), prefix(readoutPrefix) {
    column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(4);
    // Comes before the panels, which are appended to the same column and must land below the
    // value. It also makes the buttons that refreshIcons and attachMidiPanel work on.
    build();
    if (takesPanels(info)) {
        if (info.hasOscillator) {
            oscPanel = new OscillatorPanel(info, this);
            // The oscillator panel starts folded even when the oscillator is on, while the driver
            // panel starts open if a driver is bound.
            oscPanel->hide();
            column->addWidget(oscPanel);
        }
        driverPanel = new DriverPanel(info, this);
        driverPanel->setVisible(info.hasDriver);
        column->addWidget(driverPanel);
        // The test is needed because calling an empty std::function throws. By now the MIDI button
        // exists, so a maker can call attachMidiPanel on the row.
        if (midiPanelMaker()) midiPanelMaker()(*this);
    }
    refreshIcons();
    updateEnabled();
    ParamSelection::track(this, info.paramId);
}

// One hook shared by the rows, empty until someone assigns through the returned reference. The
// constructor reads it, so it has to be set before a row is made to have an effect on that row.
std::function<void(ParameterRow&)>& ParameterRow::midiPanelMaker() {
    static std::function<void(ParameterRow&)> maker;
    return maker;
}

// Prefix "Size" and value 0.5 give "Size: 0.50". update compares this text with the label's to see
// whether it needs setting.
QString ParameterRow::readoutText() const {
    return QString("%1: %2").arg(prefix, QString::number(info.value, 'f', 2));
}

// A row makes just the widgets its mode and type need, which is why update and the other methods
// test a pointer before they use it. A Readout row stops after its caption and has no editor.
void ParameterRow::build() {
    auto* caption = new QHBoxLayout;
    caption->setSpacing(2);

    if (mode == Readout) {
        nameLabel = makeLabel(readoutText(), this, Theme::text3);
        caption->addWidget(nameLabel);
        caption->addStretch();
        addAttachMenu(caption);
        column->addLayout(caption);
        return;
    }

    switch (rowTypeOf(info)) {
        case IntType:
            nameLabel = makeLabel(info.name, this, Theme::text);
            caption->addWidget(nameLabel);
            caption->addStretch();
            if (!info.options.isEmpty()) {
                addResetAndFavorite(caption);
                column->addLayout(caption);
                auto* line = new QHBoxLayout;
                picker = new DSPicker(this);
                picker->setItems(info.options);
                // The picker's index is itself the parameter's value, in both directions.
                picker->setCurrentIndex(info.intValue);
                line->addWidget(picker);
                line->addStretch();
                column->addLayout(line);
                connect(picker, &DSPicker::currentIndexChanged, this, [this](int index) {
                    EngineBridge::instance().setParameterInt(info.paramId, index);
                    emit graphMayChange();
                });
            } else {
                addAttachMenu(caption);
                addResetAndFavorite(caption);
                column->addLayout(caption);
                auto* line = new QHBoxLayout;
                line->setSpacing(6);
                const QString stepStyle = QString(
                                              "QToolButton { border: none; border-radius: 4px; background: %1; }"
                                              "QToolButton:hover { background: %2; }")
                                              .arg(Theme::surface.name(), Theme::hover.name());
                decreaseButton = makeIconButton(Minus, Theme::text, "Decrease", this);
                decreaseButton->setStyleSheet(stepStyle);
                increaseButton = makeIconButton(Plus, Theme::text, "Increase", this);
                increaseButton->setStyleSheet(stepStyle);
                slider = new DSSlider(this);
                slider->setRange(info.minimum, info.maximum);
                slider->setStep(1);
                slider->setValue(float(info.intValue));
                intLabel = makeLabel(QString::number(info.intValue), this, Theme::text2);
                intLabel->setMinimumWidth(28);
                intLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                line->addWidget(decreaseButton);
                line->addWidget(slider, 1);
                line->addWidget(increaseButton);
                line->addWidget(intLabel);
                column->addLayout(line);
                // Half-way values round away from zero: 2.5 gives 3, -2.5 gives -3.
                connect(slider, &DSSlider::valueChanged, this,
                        [this](float value) { setIntValue(int(std::lround(value))); });
                connect(decreaseButton, &QToolButton::clicked, this, [this] { setIntValue(info.intValue - 1); });
                connect(increaseButton, &QToolButton::clicked, this, [this] { setIntValue(info.intValue + 1); });
            }
            break;
        case BoolType:
            toggle = new DSToggle(info.name, this);
            toggle->setCompact(true);
            toggle->setChecked(info.boolValue);
            caption->addWidget(toggle);
            caption->addStretch();
            addResetAndFavorite(caption);
            column->addLayout(caption);
            connect(toggle, &DSToggle::toggled, this, [this](bool on) {
                EngineBridge::instance().setParameterBool(info.paramId, on);
                emit graphMayChange();
            });
            break;
        case ColorType:
            nameLabel = makeLabel(info.name, this, Theme::text);
            caption->addWidget(nameLabel);
            caption->addStretch();
            colorButton = new QToolButton(this);
            colorButton->setFixedSize(34, 18);
            colorButton->setCursor(Qt::PointingHandCursor);
            colorButton->setToolTip("Choose colour");
            caption->addWidget(colorButton);
            addResetAndFavorite(caption);
            column->addLayout(caption);
            updateSwatch();
            connect(colorButton, &QToolButton::clicked, this, &ParameterRow::openColorDialog);
            break;
        case TextType:
            // This type uses no caption line. The layout has no parent yet, so nothing else would
            // free it.
            delete caption;
            column->addWidget(makeLabel(info.name, this, Theme::text));
            textEdit = new QLineEdit(info.stringValue, this);
            column->addWidget(textEdit);
            // textEdited fires for the user's typing and not for setText, so text written by
            // update is not sent back to the engine.
            connect(textEdit, &QLineEdit::textEdited, this,
                    [this](const QString& text) { EngineBridge::instance().setParameterString(info.paramId, text); });
            break;
        default:  // Float, and any type without a layout of its own
            nameLabel = makeLabel(info.name, this, Theme::text);
            caption->addWidget(nameLabel);
            caption->addStretch();
            valueField = new ValueField(this);
            valueField->setValue(info.value);
            caption->addWidget(valueField);
            addAttachMenu(caption);
            addResetAndFavorite(caption);
            column->addLayout(caption);
            slider = new DSSlider(this);
            slider->setRange(info.minimum, info.maximum);
            slider->setValue(info.value);
            column->addWidget(slider);
            connect(slider, &DSSlider::valueChanged, this, [this](float value) {
                valueField->setValue(value);
                EngineBridge::instance().setParameterValue(info.paramId, value);
            });
            connect(valueField, &ValueField::committed, this, [this](float value) {
                // std::clamp needs low <= high, so the limits are sorted first. With a range given
                // as 1 to 0, low is 0 and high is 1, and a typed 5 becomes 1.
                const float low = std::min(info.minimum, info.maximum);
                const float high = std::max(info.minimum, info.maximum);
                const float clamped = std::clamp(value, low, high);
                slider->setValue(clamped);
                EngineBridge::instance().setParameterValue(info.paramId, clamped);
            });
            break;
    }
}

void ParameterRow::addResetAndFavorite(QHBoxLayout* caption) {
    resetButton = makeIconButton(Reset, Theme::text2, "Reset to default", this);
    favoriteButton = makeIconButton(Star, Theme::text2, "Favorite", this);
    caption->addWidget(resetButton);
    caption->addWidget(favoriteButton);
    connect(resetButton, &QToolButton::clicked, this, [this] {
        EngineBridge::instance().resetParameter(info.paramId);
        emit graphMayChange();
    });
    connect(favoriteButton, &QToolButton::clicked, this, [this] {
        EngineBridge::instance().toggleParameterFavorite(info.paramId);
        // The local copy is flipped so the star changes at once; the next update replaces it with
        // the engine's record.
        info.favorited = !info.favorited;
        refreshIcons();
    });
}

void ParameterRow::addAttachMenu(QHBoxLayout* caption) {
    if (info.hasOscillator) {
        oscButton = makeIconButton(Wave, Theme::text2, "Oscillator", this);
        caption->addWidget(oscButton);
        connect(oscButton, &QToolButton::clicked, this, [this] {
            // Read before togglePanel changes it. It is false without a panel, which also guards
            // the oscPanel call below.
            const bool wasHidden = oscPanel && oscPanel->isHidden();
            togglePanel(oscPanel);
            // Opening the panel switches the oscillator on.
            if (wasHidden && !info.oscillatorEnabled) {
                EngineBridge::instance().setOscillatorEnabled(info.paramId, true);
                // The copy is changed by hand so the panel, icons and lock below show the new
                // state before the next record. Closing the panel does not switch the oscillator
                // off.
                info.oscillatorEnabled = true;
                oscPanel->setState(info);
                refreshIcons();
                updateEnabled();
            }
        });
    }
    driverButton = makeIconButton(Audio, Theme::text2, "Audio driver", this);
    midiButton = makeIconButton(Midi, Theme::text2, "MIDI", this);
    midiButton->hide();  // shown once a MIDI panel is attached
    caption->addWidget(driverButton);
    caption->addWidget(midiButton);
    // The panel pointer is read at the click, not here: build runs before the constructor makes
    // the panels.
    connect(driverButton, &QToolButton::clicked, this, [this] { togglePanel(driverPanel); });
    connect(midiButton, &QToolButton::clicked, this, [this] {
        const bool wasHidden = !midiPanel || midiPanel->isHidden();
        togglePanel(midiPanel);
        if (wasHidden) emit midiRequested(info.paramId);
    });
}

// The first panel wins: a null panel, a second one or a choice row is ignored, and the panel then
// stays with the caller. An accepted panel becomes a child of the row. setParent hides a widget,
// so setVisible has to follow it.
void ParameterRow::attachMidiPanel(QWidget* panel, std::function<void(const ParameterInfo&)> setState) {
    if (!panel || midiPanel || !takesPanels(info)) return;
    midiPanel = panel;
    midiPanelState = std::move(setState);
    panel->setParent(this);
    panel->setVisible(info.hasMidi);
    column->addWidget(panel);
    if (midiButton) midiButton->show();
}

void ParameterRow::setIntValue(int value) {
    // A range of -1.5 to 3.7 gives the limits -1 and 3, so a value of 9 becomes 3.
    const int low = int(info.minimum);  // truncated toward zero
    const int high = int(info.maximum);
    if (value > high)
        value = high;
    else if (value < low)
        value = low;
    // Kept at once, so a second click on a step button counts on from here without waiting for a
    // record. Dragging the slider to 2.6 arrives as 3, and slider, label and engine are then given
    // 3.
    info.intValue = value;
    if (slider) slider->setValue(float(value));
    if (intLabel) intLabel->setText(QString::number(value));
    EngineBridge::instance().setParameterInt(info.paramId, value);
}

// Opening one panel closes the other two, and a click on the open one closes it. A null panel
// changes nothing. isHidden tells whether the panel itself was hidden, so the answer holds even
// when the whole row is not on screen, where isVisible would be false.
void ParameterRow::togglePanel(QWidget* panel) {
    if (!panel) return;
    const bool wasHidden = panel->isHidden();
    for (QWidget* each : {static_cast<QWidget*>(oscPanel), static_cast<QWidget*>(driverPanel), midiPanel})
        if (each) each->setVisible(wasHidden && each == panel);
}

void ParameterRow::refreshIcons() {
    if (oscButton)
        oscButton->setIcon(Icons::icon(Wave, info.oscillatorEnabled ? Theme::accent : Theme::text2, QColor()));
    if (driverButton)
        driverButton->setIcon(Icons::icon(Audio, info.hasDriver ? Theme::warning : Theme::text2, QColor()));
    if (midiButton) midiButton->setIcon(Icons::icon(Midi, info.hasMidi ? kMidiPurple : Theme::text2, QColor()));
    if (favoriteButton)
        favoriteButton->setIcon(info.favorited ? Icons::icon(StarFilled, Theme::warning, QColor())
                                               : Icons::icon(Star, Theme::text2, QColor()));
}

void ParameterRow::updateEnabled() {
    if (!slider) return;
    // An oscillator or driver supplies the value, so the slider is disabled and the field
    // read-only. update still moves them, and beginTypedEdit refuses a read-only field.
    const bool driven = info.oscillatorEnabled || info.hasDriver;  // a MIDI binding does not lock
    slider->setEnabled(!driven);
    if (valueField) valueField->setReadOnly(driven);
}

void ParameterRow::updateSwatch() {
    // swatchApplied covers the first call: a first colour equal to swatchColour's starting value
    // would otherwise leave the button without its style.
    if (!colorButton || (swatchApplied && swatchColour == info.color)) return;  // style sheets are costly
    swatchApplied = true;
    swatchColour = info.color;
    // HexArgb puts alpha first: red with alpha 128 is written as #80ff0000, so the swatch shows
    // transparency.
    colorButton->setStyleSheet(QString("QToolButton { background: %1; border: 1px solid %2; border-radius: 4px; }")
                                   .arg(info.color.name(QColor::HexArgb), Theme::border.name()));
}

void ParameterRow::openColorDialog() {
    // Both are copied because update can replace info while the dialog is open, and live changes
    // would then have overwritten the colour to go back to.
    const QColor before = info.color;
    const QString paramId = info.paramId;
    auto* dialog = new QColorDialog(before, this);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    // open returns at once, so the dialog lives on the heap and frees itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::currentColorChanged, this,
            [paramId](const QColor& colour) { EngineBridge::instance().setParameterColor(paramId, colour); });
    // Cancelling puts back the colour from before the dialog, after any tried live.
    connect(dialog, &QColorDialog::rejected, this,
            [paramId, before] { EngineBridge::instance().setParameterColor(paramId, before); });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

bool ParameterRow::beginTypedEdit(const QString& text) {
    if (!valueField || !valueField->isEnabled() || valueField->isReadOnly()) return false;
    // Focus comes first, because a refresh leaves the text alone just while the field has focus.
    // The text replaces what was shown and the cursor goes to its end, so "5" followed by a typed
    // 3 reads "53". False means the row did not take the text.
    valueField->setFocus(Qt::OtherFocusReason);
    valueField->setText(text);
    valueField->setCursorPosition(int(text.size()));
    return true;
}

void ParameterRow::update(const ParameterInfo& record) {
    // Compared before info is replaced, or no difference would be found. A state already flipped
    // locally by a click counts as unchanged once the record agrees with it.
    const bool changed = info.oscillatorEnabled != record.oscillatorEnabled || info.hasDriver != record.hasDriver ||
                         info.hasMidi != record.hasMidi || info.favorited != record.favorited;
    info = record;
    if (mode == Readout && nameLabel && nameLabel->text() != readoutText()) nameLabel->setText(readoutText());
    if (valueField) valueField->setValue(record.value);
    // The raw type is enough here: a Float with options has a picker and no slider, so it does not
    // need rowTypeOf.
    if (slider) slider->setValue(record.type == IntType ? float(record.intValue) : record.value);
    if (intLabel && intLabel->text() != QString::number(record.intValue))
        intLabel->setText(QString::number(record.intValue));
    if (toggle) toggle->setChecked(record.boolValue);
    if (picker) picker->setCurrentIndex(record.intValue);
    // Text being typed is not overwritten, and setting equal text is skipped because it would move
    // the cursor.
    if (textEdit && !textEdit->hasFocus() && textEdit->text() != record.stringValue)
        textEdit->setText(record.stringValue);
    updateSwatch();
    if (oscPanel) oscPanel->setState(record);
    if (driverPanel) driverPanel->setState(record);
    // Empty until attachMidiPanel stores a function, so a row without a MIDI panel passes over it.
    if (midiPanelState) midiPanelState(record);
    if (changed) {
        refreshIcons();
        updateEnabled();
    }
}
