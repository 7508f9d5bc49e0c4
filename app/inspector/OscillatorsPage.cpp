/*
 * Keeps a scrolling list of cards in step with the oscillators the engine publishes. A timer runs
 * between showEvent and hideEvent and calls refresh, which matches records to cards by parameter
 * id, updates or creates cards, moves them into the published order and drops those whose record
 * is gone. A card sends its own edits straight to the engine through OscillatorControls, and a
 * mouse release on its title goes out as the page's nodeRequested signal. The cards hash and the
 * list layout must hold the same cards, so refresh changes both together.
 */
#include "app/inspector/OscillatorsPage.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include "app/DSPicker.h"
#include "app/DSSlider.h"
#include "app/DSToggle.h"
#include "app/Theme.h"
#include "app/inspector/InspectorWidgets.h"
#include "app/inspector/WaveformPreview.h"
#include "bridge/EngineBridge.h"

// ---- Card ----------------------------------------------------------------------------------------

OscillatorCard::OscillatorCard(OscillatorsPage* owner, const OscillatorInfo& record, QWidget* parent)
    : QWidget(parent), page(owner), paramId(record.paramId) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    titleLabel = new QLabel(this);
    titleLabel->setCursor(Qt::PointingHandCursor);
    titleLabel->setTextFormat(Qt::RichText);
    titleLabel->setToolTip("Select this node");
    // QLabel has no clicked signal, so the card watches the label's events in eventFilter.
    titleLabel->installEventFilter(this);
    layout->addWidget(titleLabel);

    controls.build(this, layout, "Osc");
    controls.sendChangesFor(this, paramId);
    connect(controls.onSwitch, &DSToggle::toggled, this, [this](bool on) {
        EngineBridge::instance().setOscillatorEnabled(paramId, on);
        setActive(on);
    });

    update(record);
}

void OscillatorCard::update(const OscillatorInfo& record) {
    connectableId = record.connectableId;
    // The label renders rich text, so the names are escaped: "A<B" must not be read as a tag. One
    // arg call with six strings fills the markers in a single pass, so a name that contains "%4"
    // is left as it is.
    titleLabel->setText(QString("<span style='color:%1'>●</span>&nbsp; <b style='color:%2'>%3</b> "
                                "<span style='color:%4'>on</span> <span style='color:%5'>%6</span>")
                            .arg((record.enabled ? Theme::accent : Theme::text3).name(), Theme::text.name(),
                                 record.parameterName.toHtmlEscaped(), Theme::text3.name(), Theme::text2.name(),
                                 record.ownerName.toHtmlEscaped()));
    controls.onSwitch->setChecked(record.enabled);
    controls.shapePicker->setCurrentIndex(record.waveShape);
    controls.frequencySlider->setValue(record.frequency);
    controls.setRanges(record.targetMinimum, record.targetMaximum);
    // Min and Max stay where the user holds either of them.
    if (!controls.userHoldsRange()) {
        controls.minSlider->setValue(record.minOutput);
        controls.maxSlider->setValue(record.maxOutput);
    }
    WaveformPreview* preview = controls.preview;
    preview->setShape(record.waveShape);
    preview->setFrequency(controls.frequencySlider->value());
    // While the user holds Min or Max the sliders may differ from the record, so the preview reads
    // the sliders.
    preview->setOutputRange(controls.minSlider->value(), controls.maxSlider->value());
    preview->setParameterRange(record.targetMinimum, record.targetMaximum);
    setActive(record.enabled);
}

void OscillatorCard::setActive(bool on) {
    active = on;
    controls.showOn(on);
    // The class's own update(record) hides QWidget::update, so the repaint needs the qualified
    // name.
    QWidget::update();
}

bool OscillatorCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleLabel && event->type() == QEvent::MouseButtonRelease) emit page->nodeRequested(connectableId);
    return QWidget::eventFilter(watched, event);
}

void OscillatorCard::paintEvent(QPaintEvent*) {
    QColor outline = Theme::accent;
    outline.setAlphaF(0.3f);
    InspectorWidgets::paintPanelBackground(this, Theme::surface, 1.0, true, active ? outline : Theme::borderSoft);
}

// ---- Page ----------------------------------------------------------------------------------------

OscillatorsPage::OscillatorsPage(QWidget* parent) : QWidget(parent) {
    pollTimer.setInterval(500);
    connect(&pollTimer, &QTimer::timeout, this, &OscillatorsPage::refresh);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QString("background: %1;").arg(Theme::border.name()));
    outer->addWidget(line);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget = new QWidget;
    listLayout = new QVBoxLayout(listWidget);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->setSpacing(10);
    // The stretch stays last because refresh inserts cards at indexes in front of it. It keeps a
    // short list at the top.
    listLayout->addStretch();
    scroll->setWidget(listWidget);
    outer->addWidget(scroll, 1);

    emptyLabel = new QLabel(this);
    emptyLabel->setText(QString("<div style='color:%1'>No active oscillators</div><div style='color:%2; font-size:8pt'>"
                                "Enable an oscillator on any parameter<br>to see it here</div>")
                            .arg(Theme::text3.name(), Theme::text3.darker(130).name()));
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QList<OscillatorCard*> OscillatorsPage::orderedCards() const {
    QList<OscillatorCard*> ordered;
    for (int i = 0; i < listLayout->count(); ++i)
        if (auto* card = dynamic_cast<OscillatorCard*>(listLayout->itemAt(i)->widget())) ordered.append(card);
    return ordered;
}

void OscillatorsPage::refresh() {
    const QList<OscillatorInfo> list = EngineBridge::instance().publishedOscillators();
    QSet<QString> seen;
    for (int i = 0; i < list.size(); ++i) {
        const OscillatorInfo& record = list[i];
        seen.insert(record.paramId);
        OscillatorCard* card = cards.value(record.paramId);
        if (card) {
            card->update(record);
        } else {
            card = new OscillatorCard(this, record, listWidget);
            cards.insert(record.paramId, card);
        }
        // A new card has index -1 and so is inserted here too. With cards A, B, C and records C,
        // A, B, step 0 moves C to the front, after which A and B already sit at 1 and 2. Cards
        // without a record end up behind the others.
        if (listLayout->indexOf(card) != i) {
            listLayout->removeWidget(card);
            listLayout->insertWidget(i, card);
        }
    }
    for (auto it = cards.begin(); it != cards.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        // deleteLater waits for the event loop, so the card is hidden now or it would stay on
        // screen until then. erase returns the next entry, which keeps the loop's iterator valid.
        listLayout->removeWidget(it.value());
        it.value()->hide();
        it.value()->deleteLater();
        it = cards.erase(it);
    }
    // The hint belongs to no layout: it is stretched over the page by hand and raised above the
    // list.
    emptyLabel->setGeometry(rect());
    emptyLabel->setVisible(list.isEmpty());
    emptyLabel->raise();
}

void OscillatorsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without this the page would show old cards until the first timeout, 500 ms later.
    refresh();
    pollTimer.start();
}

void OscillatorsPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    pollTimer.stop();
}

void OscillatorsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emptyLabel->setGeometry(rect());
}
