/*
 * Builds the two faces of the panel once, a bound row and an unbound row, and afterwards only
 * switches which of them shows. The constructor creates both, wires the controls to EngineBridge
 * under paramId and ends with setState, which fills in the first record. User actions go to the
 * engine and leave the rows as they are; the face changes when setState is called with a newer
 * record.
 */
#include "app/inspector/DriverPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/DSSlider.h"
#include "app/Icons.h"
#include "app/Theme.h"
#include "app/inspector/InspectorWidgets.h"
#include "bridge/EngineBridge.h"

using namespace InspectorWidgets;

DriverPanel::DriverPanel(const ParameterInfo& info, QWidget* parent) : QWidget(parent), paramId(info.paramId) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    // Everything of the bound face is a child of this one widget, so setState shows or hides the
    // whole face with a single call.
    boundRow = new QWidget(this);
    auto* bound = new QVBoxLayout(boundRow);
    bound->setContentsMargins(0, 0, 0, 0);
    bound->setSpacing(6);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(boundRow);
    icon->setPixmap(Icons::icon(Wave, kDriverOrange).pixmap(12, 12));
    nameLabel = makeLabel(QString(), boundRow, Theme::text);
    // setStyleSheet replaces the whole sheet, so the weight is appended to what makeLabel set
    // instead of being set alone.
    nameLabel->setStyleSheet(nameLabel->styleSheet() + " font-weight: 600;");
    auto* remove = makeIconButton(Close, Theme::text2, "Remove audio driver", boundRow);
    header->addWidget(icon);
    header->addWidget(nameLabel);
    header->addStretch();
    header->addWidget(remove);
    bound->addLayout(header);
    shiftSlider = new DSSlider(boundRow);
    shiftSlider->setLabel("Shift");
    shiftSlider->setShowValue(true);
    shiftSlider->setRange(0, 1);
    scaleSlider = new DSSlider(boundRow);
    scaleSlider->setLabel("Scale");
    scaleSlider->setShowValue(true);
    scaleSlider->setRange(0, 2);
    bound->addWidget(shiftSlider);
    bound->addWidget(scaleSlider);
    layout->addWidget(boundRow);

    unboundRow = new QWidget(this);
    auto* unbound = new QHBoxLayout(unboundRow);
    unbound->setContentsMargins(0, 0, 0, 0);
    unbound->addWidget(makeLabel("Audio Driver", unboundRow, Theme::text));
    unbound->addStretch();
    noSourceLabel = makeLabel("No audio source", unboundRow, Theme::text2);
    assignButton = new QToolButton(unboundRow);
    assignButton->setText("Assign");
    assignButton->setIcon(Icons::icon(Plus, Theme::accent));
    assignButton->setIconSize(QSize(10, 10));
    assignButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    assignButton->setAutoRaise(true);
    assignButton->setCursor(Qt::PointingHandCursor);
    assignButton->setStyleSheet(
        QString("QToolButton { color: %1; font-size: 8pt; border: none; background: transparent; }")
            .arg(Theme::accent.name()));
    unbound->addWidget(noSourceLabel);
    unbound->addWidget(assignButton);
    layout->addWidget(unboundRow);

    // Read once: a source chosen later shows up when the row is built again.
    const bool hasDrivers = !EngineBridge::instance().publishedAudioDrivers().isEmpty();
    // The two exclude each other: with an empty driver list the text shows, otherwise the button.
    noSourceLabel->setVisible(!hasDrivers);
    assignButton->setVisible(hasDrivers);

    connect(remove, &QToolButton::clicked, this, [this] { EngineBridge::instance().removeParameterDriver(paramId); });
    connect(shiftSlider, &DSSlider::valueChanged, this,
            [this](float value) { EngineBridge::instance().setParameterDriverShift(paramId, value); });
    connect(scaleSlider, &DSSlider::valueChanged, this,
            [this](float value) { EngineBridge::instance().setParameterDriverScale(paramId, value); });
    connect(assignButton, &QToolButton::clicked, this, &DriverPanel::showDriverMenu);

    // Has to come after both rows, the name label and the sliders exist, since setState writes to
    // them without null checks.
    setState(info);
}

void DriverPanel::setState(const ParameterInfo& info) {
    // Name and sliders are written even while unbound, so they match the record whichever row is
    // visible.
    boundRow->setVisible(info.hasDriver);
    unboundRow->setVisible(!info.hasDriver);
    nameLabel->setText(info.driverName);
    shiftSlider->setValue(info.driverShift);
    scaleSlider->setValue(info.driverScale);
}

void DriverPanel::showDriverMenu() {
    QMenu menu(this);
    // The name is attached as data as well as text, so the engine gets back the exact string it
    // listed.
    for (const QString& name : EngineBridge::instance().audioDrivers()) menu.addAction(name)->setData(name);
    QAction* chosen = menu.exec(assignButton->mapToGlobal(QPoint(0, assignButton->height())));
    // exec blocks until the menu closes and returns null when it is dismissed, in which case the
    // binding stays as it was.
    if (chosen) EngineBridge::instance().setParameterDriver(paramId, chosen->data().toString());
}

void DriverPanel::paintEvent(QPaintEvent*) {
    paintPanelBackground(this, kDriverOrange, 0.06, false);
}
