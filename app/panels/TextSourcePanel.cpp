/*
 * Builds the controls for one text source and ties each of them to a call on the engine bridge
 * that carries the node's id. Data flows back through setState, which the constructor also calls
 * once at its end. Two things are left alone on that way back: the text while its box has the
 * focus, and the pad and position label while the user drags.
 */
#include "app/panels/TextSourcePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/Theme.h"
#include "app/panels/PanelWidgets.h"
#include "bridge/EngineBridge.h"

using panels::makeCaption;

namespace {

// A static inside the function is made at the first call, so a maker can be set at any time, even
// during static initialisation.
PositionPadMaker& padMaker() {
    static PositionPadMaker maker = &PointPad::make;
    return maker;
}

QString positionText(float x, float y) {
    return QString("%1, %2").arg(x, 0, 'f', 2).arg(y, 0, 'f', 2);
}

}  // namespace

void TextSourcePanel::setPositionPadMaker(PositionPadMaker maker) {
    // An empty maker restores the default, because the constructor calls the stored one without
    // checking it.
    padMaker() = maker ? std::move(maker) : PositionPadMaker(&PointPad::make);
}

TextSourcePanel::TextSourcePanel(const QString& id, const TextSourceState& state, QWidget* parent)
    : QWidget(parent), nodeId(id) {
    EngineBridge& bridge = EngineBridge::instance();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(10);
    layout->addWidget(makeCaption("Text", this));

    textEdit = new QPlainTextEdit(state.text, this);
    textEdit->setObjectName("textEdit");
    textEdit->setFixedHeight(72);
    textEdit->setStyleSheet(
        QString("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 4px; color: %3; }")
            .arg(Theme::surface.name(), Theme::border.name(), Theme::text.name()));
    layout->addWidget(textEdit);

    fontPicker = new DSPicker(this);
    fontPicker->setObjectName("fontPicker");
    fontPicker->setItems(state.fonts);
    fontPicker->setCurrentIndex(state.fontIndex);
    // Without fonts the picker is hidden and left out of the layout, but it still exists, so
    // setState can use it without a null check.
    if (state.fonts.isEmpty()) {
        fontPicker->hide();
    } else {
        // Wide enough for the longest name, so that choosing another font neither elides nor jumps.
        int widest = 0;
        for (const QString& name : state.fonts)
            widest = std::max(widest, fontPicker->fontMetrics().horizontalAdvance(name));
        fontPicker->setMinimumWidth(widest + 36);
        auto* fontLine = new QHBoxLayout;
        fontLine->addWidget(makeCaption("Font", this));
        fontLine->addStretch();
        fontLine->addWidget(fontPicker);
        layout->addLayout(fontLine);
    }

    sizeSlider = new DSSlider(this);
    sizeSlider->setObjectName("sizeSlider");
    sizeSlider->setLabel("Size");
    sizeSlider->setShowValue(true);
    sizeSlider->setDecimals(0);
    sizeSlider->setRange(8, 400);
    sizeSlider->setStep(1);
    sizeSlider->setValue(static_cast<float>(state.fontSize));
    layout->addWidget(sizeSlider);

    auto* positionLine = new QHBoxLayout;
    positionLine->addWidget(makeCaption("Position", this));
    positionLine->addStretch();
    centerButton = new QToolButton(this);
    centerButton->setObjectName("centerButton");
    centerButton->setText("Center");
    centerButton->setCursor(Qt::PointingHandCursor);
    centerButton->setStyleSheet(
        QString("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: "
                "9px; padding: 2px 8px; font-size: 8pt; }QToolButton:hover { background: %4; }")
            .arg(Theme::surface.name(), Theme::text.name(), Theme::border.name(), Theme::hover.name()));
    positionLine->addWidget(centerButton);
    positionLabel = makeCaption(QString(), this);
    positionLabel->setObjectName("positionLabel");
    positionLabel->setStyleSheet(QString("color: %1; font-size: 8pt; font-family: Consolas;").arg(Theme::text3.name()));
    positionLine->addWidget(positionLabel);
    layout->addLayout(positionLine);

    // The position label must exist before this callback can run. The callback writes the label
    // itself, since setState leaves it alone during a drag.
    pad = padMaker()(nodeId, this, [this, &bridge](float x, float y) {
        bridge.setTextSourcePosition(nodeId, x, y);
        positionLabel->setText(positionText(x, y));
    });
    pad.widget->setObjectName("positionPad");
    layout->addWidget(pad.widget);

    // Only typing sends: a refresh changes the text while the box has no focus.
    connect(textEdit, &QPlainTextEdit::textChanged, this, [this, &bridge] {
        if (textEdit->hasFocus()) bridge.setTextSourceText(nodeId, textEdit->toPlainText());
    });
    // The picker and slider got their first values before these connections, so that first filling
    // sends nothing to the engine.
    connect(fontPicker, &DSPicker::currentIndexChanged, this,
            [this, &bridge](int i) { bridge.setTextSourceFontIndex(nodeId, i); });
    connect(sizeSlider, &DSSlider::valueChanged, this,
            [this, &bridge](float v) { bridge.setTextSourceFontSize(nodeId, static_cast<int>(v)); });
    // Only the engine is told here; the pad and label follow with the next setState.
    connect(centerButton, &QToolButton::clicked, this, [this, &bridge] { bridge.centerTextSource(nodeId); });
    // Gives the pad and the position label their first values, which nothing above has set.
    setState(state);
}

void TextSourcePanel::setState(const TextSourceState& s) {
    // The comparison matters as well as the focus: setPlainText resets the cursor and the undo
    // history, so equal text must not be set again.
    if (!textEdit->hasFocus() && textEdit->toPlainText() != s.text) textEdit->setPlainText(s.text);
    fontPicker->setCurrentIndex(s.fontIndex);
    sizeSlider->setValue(static_cast<float>(s.fontSize));
    pad.setPosition(s.x, s.y);
    // During a drag the record may be older than the point under the mouse, and writing it would
    // make the label jump back.
    if (!pad.isDragging()) positionLabel->setText(positionText(s.x, s.y));
}
