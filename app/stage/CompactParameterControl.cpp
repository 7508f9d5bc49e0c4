/*
 * Builds the widgets that suit one parameter record and passes edits between them and the engine.
 * The constructor chooses the widgets by type, adds the oscillator panel if there is an oscillate
 * button, and finally calls refresh to fill in the values. Widgets a type does not need stay null,
 * and refresh and updateOscillator test for that. Most handlers write to the local copy in
 * parameter before sending the change, so the display can follow at once; the next record replaces
 * the whole copy. The wave preview hooks are shared by every control and should be installed
 * before the first one is built.
 */
#include "app/stage/CompactParameterControl.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Icons.h"
#include "app/ParamSelection.h"
#include "app/Theme.h"
#include "bridge/EngineBridge.h"

namespace {

// The numbers are matched against ParameterInfo::type, so they must stay in step with the records.
// Internal has no case in the constructor and ends up with no widgets.
enum Kind { Float = 0, Int = 1, Bool = 2, Colour = 3, Internal = 4, TextKind = 5 };

// One instance for the whole program, created on first use. The order of the names matters,
// because a wave-shape number is used directly as an index into the list.
WavePreviewHooks& hooks() {
    static WavePreviewHooks installed{
        nullptr, nullptr,
        {"Sine", "Square", "Sawtooth", "Triangle", "Pulse Train", "Exp Sine", "Harmonic", "Rectified", "Noise Sine",
         "Bitcrushed", "Moire"}};
    return installed;
}

QString captionStyle(const QColor& colour) {
    return QString("color: %1; font-size: 8pt;").arg(colour.name());
}

EngineBridge& engine() {
    return EngineBridge::instance();
}

// Refreshes skip a slider in this state, so an incoming record cannot move the value away while
// the user is changing it.
bool userHolds(const DSSlider* slider) {
    return slider->isDragging() || slider->editor();
}

// A parameter's name in a narrow strip: too long for its width it ends in "…" rather than being
// cut mid-word, and its tooltip tells the whole name.
class ElidedCaption : public QLabel {
public:
    // The Ignored policy together with the zero minimum width lets the layout squeeze the caption
    // below its text width; otherwise a long name would widen the strip. The whole name is kept in
    // full because text() may hold the shortened form.
    ElidedCaption(const QString& text, QWidget* parent) : QLabel(text, parent), full(text) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, width());
        // Setting a label's text can trigger another layout pass, so an unchanged text is not set
        // again.
        if (shown != text()) setText(shown);
        setToolTip(shown == full ? QString() : full);
    }

private:
    QString full;
};

}  // namespace

// An empty name list keeps the names already installed. A panel gets its wave widget from the
// create hook in force when it is built, but looks up show on each update, so replacing the hooks
// later would hand old widgets to the new show.
void CompactParameterControl::setWavePreview(WavePreviewHooks replacement) {
    if (replacement.shapeNames.isEmpty()) replacement.shapeNames = hooks().shapeNames;
    hooks() = std::move(replacement);
}

const WavePreviewHooks& CompactParameterControl::wavePreview() {
    return hooks();
}

// The local lambdas append to the top row, so the order in which a case calls them is the order on
// screen from left to right. Handlers that run later use the member parameter, never info, which
// is only a reference to the caller's record.
CompactParameterControl::CompactParameterControl(const ParameterInfo& info, QWidget* parent)
    : QWidget(parent), parameter(info) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    column->addLayout(top);

    const QString id = info.paramId;
    auto nameLabel = [&] {
        auto* name = new ElidedCaption(info.name, this);
        name->setObjectName("ParameterName");
        name->setStyleSheet(captionStyle(Theme::text));
        top->addWidget(name, 1);
    };
    auto addRemove = [&] {
        remove = smallButton(this);
        remove->setIcon(Icons::icon(StarFilled, Theme::warning));
        remove->setIconSize(QSize(10, 10));
        remove->setToolTip("Remove from favorites");
        // The local record is left as it is; favoritesChanged tells the owner to read the
        // parameters again.
        connect(remove, &QToolButton::clicked, this, [this] {
            engine().toggleParameterFavorite(parameter.paramId);
            emit favoritesChanged();
        });
        top->addWidget(remove);
    };
    auto addOscillate = [&] {
        // Without an oscillator the button stays null, and that in turn keeps the panel from being
        // built.
        if (!info.hasOscillator) return;
        oscillate = smallButton(this);
        oscillate->setIconSize(QSize(11, 11));
        // The copy is flipped first, so the panel opens or closes at once instead of waiting for
        // the next record.
        connect(oscillate, &QToolButton::clicked, this, [this] {
            parameter.oscillatorEnabled = !parameter.oscillatorEnabled;
            engine().setOscillatorEnabled(parameter.paramId, parameter.oscillatorEnabled);
            updateOscillator();
        });
        top->addWidget(oscillate);
    };
    // Only creates the label; each case places it, Float in the top row and Int at the end of its
    // slider row.
    auto addValueLabel = [&](bool monospace) {
        label = new QLabel(this);
        label->setStyleSheet(captionStyle(Theme::text2) + (monospace ? " font-family: Consolas;" : ""));
    };

    switch (info.type) {
        case Float:
            nameLabel();
            addValueLabel(true);
            top->addWidget(label);
            addOscillate();
            addRemove();
            slider = new DSSlider(this);
            slider->setRange(info.minimum, info.maximum);
            // This handler does not go through refresh, so it has to update the number beside the
            // name itself.
            connect(slider, &DSSlider::valueChanged, this, [this](float v) {
                parameter.value = v;
                engine().setParameterValue(parameter.paramId, v);
                label->setText(QString::number(double(v), 'f', 2));
            });
            column->addWidget(slider);
            break;
        case Int:
            nameLabel();
            // An Int with named options becomes a picker whose index is the value itself: choosing
            // the third option sends 2. The early break skips the oscillate button, so such a
            // parameter gets no oscillator panel.
            if (!info.options.isEmpty()) {
                picker = new DSPicker(this);
                picker->setItems(info.options);
                connect(picker, &DSPicker::currentIndexChanged, this,
                        [this](int i) { engine().setParameterInt(parameter.paramId, i); });
                top->addWidget(picker);
                addRemove();
                break;
            }
            addOscillate();
            addRemove();
            {
                auto* row = new QHBoxLayout;
                row->setSpacing(4);
                minus = smallButton(this);
                plus = smallButton(this);
                minus->setText("-");
                plus->setText("+");
                for (QToolButton* button : {minus, plus})
                    button->setStyleSheet(
                        QString("QToolButton { background: %1; color: %2; border: none; border-radius: 3px; "
                                "font-weight: 700; font-size: 8pt; padding: 0; }QToolButton:disabled { color: %3; }")
                            .arg(Theme::hover.name(), Theme::text.name(), Theme::text3.name()));
                // The current value is read at click time, so each click steps from the latest
                // record. setIntValue does the clamping.
                connect(minus, &QToolButton::clicked, this, [this] { setIntValue(parameter.intValue - 1); });
                connect(plus, &QToolButton::clicked, this, [this] { setIntValue(parameter.intValue + 1); });
                slider = new DSSlider(this);
                slider->setRange(info.minimum, info.maximum);
                slider->setStep(1.0f);
                slider->setDecimals(0);
                // Rounded rather than truncated, so a slider value of 2.6 becomes 3 and not 2.
                connect(slider, &DSSlider::valueChanged, this,
                        [this](float v) { setIntValue(int(std::lround(double(v)))); });
                addValueLabel(false);
                label->setMinimumWidth(22);
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                row->addWidget(minus);
                row->addWidget(slider, 1);
                row->addWidget(plus);
                row->addWidget(label);
                column->addLayout(row);
            }
            break;
        case Bool:
            toggle = new DSToggle(info.name, this);
            toggle->setCompact(true);
            toggle->setToolTip(info.name);  // the label may be cut short in a narrow strip
            connect(toggle, &DSToggle::toggled, this,
                    [this](bool on) { engine().setParameterBool(parameter.paramId, on); });
            top->addWidget(toggle);
            // The toggle carries the name itself, so this stretch does the job of the name caption
            // elsewhere and pushes the star to the right edge.
            top->addStretch();
            addRemove();
            break;
        case Colour:
            nameLabel();
            colour = new QToolButton(this);
            colour->setFixedSize(22, 18);
            colour->setCursor(Qt::PointingHandCursor);
            connect(colour, &QToolButton::clicked, this, &CompactParameterControl::pickColour);
            top->addWidget(colour);
            addRemove();
            break;
        case TextKind:
            nameLabel();
            edit = new QLineEdit(this);
            edit->setPlaceholderText(info.name);
            // textEdited fires for typing but not for setText, so a refresh does not send the text
            // back to the engine.
            connect(edit, &QLineEdit::textEdited, this,
                    [this](const QString& text) { engine().setParameterString(parameter.paramId, text); });
            column->addWidget(edit);
            break;
        default:
            break;
    }
    // Runs after the switch so that the panel sits below the value widgets, and before refresh,
    // which sets the panel's contents and visibility.
    if (oscillate) buildOscillatorPanel();

    refresh(info);
    ParamSelection::track(this, id);
}

QToolButton* CompactParameterControl::smallButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(16, 16);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Relies on the constructor having installed a QVBoxLayout, to which the panel is added at the
// end. The Min and Max sliders take the parameter's own range as their limits.
void CompactParameterControl::buildOscillatorPanel() {
    const WavePreviewHooks& preview = hooks();
    panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 3, 0, 2);
    column->setSpacing(3);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    if (preview.create) {
        wave = preview.create(panel);
    } else {
        auto* caption = new QLabel(panel);
        caption->setStyleSheet(captionStyle(Theme::text2));
        wave = caption;
    }
    wave->setFixedHeight(24);
    wave->setMinimumWidth(60);
    row->addWidget(wave, 1);
    shapes = new DSPicker(panel);
    shapes->setItems(preview.shapeNames);
    row->addWidget(shapes);
    column->addLayout(row);

    auto addSlider = [&](const QString& caption, float minimum, float maximum) {
        auto* oscSlider = new DSSlider(panel);
        oscSlider->setLabel(caption);
        oscSlider->setShowValue(true);
        oscSlider->setDecimals(1);
        oscSlider->setRange(minimum, maximum);
        column->addWidget(oscSlider);
        return oscSlider;
    };
    frequency = addSlider("Freq", 0.0f, 4.0f);
    oscMin = addSlider("Min", parameter.minimum, parameter.maximum);
    oscMax = addSlider("Max", parameter.minimum, parameter.maximum);

    connect(shapes, &DSPicker::currentIndexChanged, this, [this](int i) {
        parameter.oscillatorWaveShape = i;
        engine().setOscillatorWaveShape(parameter.paramId, i);
        updateOscillator();
    });
    connect(frequency, &DSSlider::valueChanged, this, [this](float v) {
        parameter.oscillatorFrequency = v;
        engine().setOscillatorFrequency(parameter.paramId, v);
        updateOscillator();
    });
    // The engine takes both ends in one call, so moving either slider reads and sends the pair.
    auto sendRange = [this] {
        parameter.oscillatorMin = oscMin->value();
        parameter.oscillatorMax = oscMax->value();
        engine().setOscillatorRange(parameter.paramId, parameter.oscillatorMin, parameter.oscillatorMax);
        updateOscillator();
    };
    connect(oscMin, &DSSlider::valueChanged, this, sendRange);
    connect(oscMax, &DSSlider::valueChanged, this, sendRange);
    qobject_cast<QVBoxLayout*>(layout())->addWidget(panel);
}

// setIntValue and pickColour pass in the member parameter itself, so info may be the very object
// assigned here. The assignment comes first because updateOscillator, called last, reads only the
// copy.
void CompactParameterControl::refresh(const ParameterInfo& info) {
    parameter = info;
    // While an oscillator or a driver moves the value, the slider only displays it and cannot be
    // dragged.
    const bool editable = !info.oscillatorEnabled && !info.hasDriver;
    if (toggle) toggle->setChecked(info.boolValue);
    if (picker) picker->setCurrentIndex(info.intValue);
    if (slider) {
        if (!userHolds(slider)) slider->setValue(info.type == Int ? float(info.intValue) : info.value);
        slider->setEnabled(editable);
    }
    if (label)
        label->setText(info.type == Int ? QString::number(info.intValue) : QString::number(double(info.value), 'f', 2));
    // The bounds are truncated just as in setIntValue: with a maximum of 7.9 the plus button goes
    // grey at 7, where another click could change nothing.
    if (minus) minus->setEnabled(int(info.minimum) < info.intValue);
    if (plus) plus->setEnabled(info.intValue < int(info.maximum));
    if (colour)
        colour->setStyleSheet(QString("QToolButton { background: %1; border: 1px solid %2; border-radius: 4px; }")
                                  .arg(info.color.name(), Theme::border.name()));
    // Replacing the text while the field has focus would overwrite what is being typed and move
    // the cursor.
    if (edit && !edit->hasFocus() && edit->text() != info.stringValue) edit->setText(info.stringValue);
    updateOscillator();
}

// Truncating the bounds drops their fractions: a range of 0.5 to 7.9 becomes 0 to 7, so a request
// for 9 sends 7. The closing refresh brings the slider, number and step buttons into line with the
// stored value.
void CompactParameterControl::setIntValue(int value) {
    const int low = int(parameter.minimum);
    const int high = int(parameter.maximum);
    if (value > high) value = high;
    else if (value < low) value = low;
    parameter.intValue = value;
    engine().setParameterInt(parameter.paramId, value);
    refresh(parameter);
}

// Safe to call for any type: the button and the panel are each checked before use. When the
// oscillator is off, the panel is hidden and shownWave keeps its last contents.
void CompactParameterControl::updateOscillator() {
    const bool on = parameter.oscillatorEnabled;
    if (oscillate) {
        oscillate->setIcon(Icons::icon(Wave, on ? QColor(50, 215, 230) : Theme::text2));
        oscillate->setToolTip(on ? "Stop oscillating" : "Oscillate");
    }
    if (!panel) return;
    panel->setVisible(on);
    if (!on) return;
    shownWave = {true,
                 parameter.oscillatorWaveShape,
                 parameter.oscillatorFrequency,
                 parameter.minimum,
                 parameter.maximum,
                 parameter.oscillatorMin,
                 parameter.oscillatorMax};
    const WavePreviewHooks& preview = hooks();
    // Without a show hook the caption gives the wave in words: shape 1 at 2 Hz reads "Square · 2.0
    // Hz" with the built-in names. A shape number outside the list yields an empty name rather
    // than a failed lookup.
    if (preview.show) {
        preview.show(wave, shownWave);
    } else if (auto* caption = qobject_cast<QLabel*>(wave)) {
        caption->setText(QString("%1 · %2 Hz")
                             .arg(preview.shapeNames.value(shownWave.shape))
                             .arg(double(shownWave.frequency), 0, 'f', 1));
    }
    shapes->setCurrentIndex(parameter.oscillatorWaveShape);
    // Each slider is tested on its own, so while Min is being dragged the others still follow the
    // record.
    if (!userHolds(frequency)) frequency->setValue(parameter.oscillatorFrequency);
    if (!userHolds(oscMin)) oscMin->setValue(parameter.oscillatorMin);
    if (!userHolds(oscMax)) oscMax->setValue(parameter.oscillatorMax);
}

void CompactParameterControl::pickColour() {
    // The dialog runs its own event loop, so a refresh may replace parameter while it is open; the
    // chosen colour then goes into the newest copy. Cancelling returns an invalid colour, and
    // nothing is changed or sent.
    const QColor picked = QColorDialog::getColor(parameter.color, this, parameter.name);
    if (!picked.isValid()) return;
    parameter.color = picked;
    engine().setParameterColor(parameter.paramId, picked);
    refresh(parameter);
}
