/*
 * Draws a dimmed start screen over the editor's stack and turns the user's choice into a signal.
 * showAnimated() is the way in: it decides which card to stress, refills both strand grids from
 * the callbacks in strandSource, restarts the heading animation, lays out the panel and takes the
 * focus. Cards and grid tiles then hide the overlay, emit a signal, or do both; Escape or a click
 * beside the panel just hides it. The overlay is a plain child of the stack and not one of its
 * pages, so it follows the stack's size through an event filter.
 */
#include "app/shell/WelcomeOverlay.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "app/Theme.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr QSize kTileIcon(128, 72);  // the 426 x 240 previews, scaled
constexpr int kAnimationMs = 550;

// Paints a strand's preview into a rounded tile. The tile starts transparent so that the corners
// outside the clip path stay clear. A missing or unreadable picture gives a null pixmap, and the
// tile then shows an icon on a plain background.
QPixmap tilePicture(const QString& path) {
    QPixmap tile(kTileIcon);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(tile.rect()), 6, 6);
    painter.setClipPath(clip);
    const QPixmap preview(path);
    if (preview.isNull()) {
        painter.fillRect(tile.rect(), Theme::surface);
        Icons::paint(&painter, QRectF(tile.width() / 2 - 12, tile.height() / 2 - 12, 24, 24), Strands, Theme::text3);
    } else {
        painter.drawPixmap(tile.rect(), preview.scaled(kTileIcon, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    return tile;
}

}  // namespace

// Lists the template files by name, with the file path as the strand's id. A missing folder gives
// an empty list. Files that cannot be opened are skipped, and so is malformed JSON, because its
// empty object has no matching configType.
QList<WelcomeStrand> templateStrands(const QString& dataPath) {
    QList<WelcomeStrand> strands;
    const QDir folder(QDir(dataPath).filePath("misc/templates"));
    for (const QFileInfo& file : folder.entryInfoList({"*.json"}, QDir::Files, QDir::Name)) {
        QFile json(file.filePath());
        if (!json.open(QIODevice::ReadOnly)) continue;
        const QJsonObject document = QJsonDocument::fromJson(json.readAll()).object();
        const QString type = document.value("configType").toString();
        if (type != "strand" && type != "full") continue;
        // A template's preview is named relative to its folder (the data folder moves with the program).
        QString preview = document.value("preview").toString();
        if (!preview.isEmpty()) preview = folder.filePath(preview);
        // Falls back to a picture named like the template, so "glow.json" looks for "glow.png"
        // beside it. That file may be missing too; tilePicture then draws the icon.
        if (preview.isEmpty() || !QFileInfo::exists(preview))
            preview = folder.filePath(file.completeBaseName() + ".png");
        strands.append({file.filePath(), file.completeBaseName(), preview});
    }
    return strands;
}

// ---- Cards ------------------------------------------------------------------------------------------

WelcomeCard::WelcomeCard(IconKind icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), icon(icon), title(title), subtitle(subtitle) {
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the card when the pointer enters or leaves, which paintEvent needs for its
    // underMouse() look.
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Changes the state and the cursor but asks for no repaint; showAnimated calls update() once the
// states are set.
void WelcomeCard::setActive(bool on) {
    active = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void WelcomeCard::mouseReleaseEvent(QMouseEvent* event) {
    // The release goes to the card that was pressed even if the pointer has left it, so the
    // position test lets the user cancel by dragging away.
    if (active && rect().contains(event->position().toPoint())) emit clicked();
}

void WelcomeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!active) painter.setOpacity(0.45);
    const bool hovered = active && underMouse();
    // The inset of one pixel keeps the outline from being cut off at the widget's edge.
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (hovered) {
        const qreal dx = r.width() * 0.0075 - 1, dy = r.height() * 0.0075 - 1;
        r.adjust(-dx, -dy, dx, dy);
    }
    painter.setPen(highlighted ? QPen(QColor(Theme::accent.red(), Theme::accent.green(), Theme::accent.blue(), 128), 1)
                               : QPen(Theme::borderSoft, 0.5));
    painter.setBrush(hovered ? Theme::hover : Theme::surface);
    painter.drawRoundedRect(r, 10, 10);

    const QRect square(int(r.left() + 16), int(r.center().y() - 14), 28, 28);
    Icons::paint(&painter, QRectF(square).adjusted(3, 3, -3, -3), icon, highlighted ? Theme::accent : Theme::text2);
    // For an unhovered card 300 px wide the icon square spans 17 to 44, the text starts at 58 and
    // is 230 px wide, which leaves 12 px free on the right.
    const int textX = square.right() + 14, textWidth = width() - square.right() - 26;
    const int centreY = int(r.center().y());
    QFont font = this->font();
    font.setWeight(QFont::DemiBold);
    // A narrow card shrinks its title a little before it cuts it short.
    for (int size = 14; size >= 11; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(title) <= textWidth) break;
    }
    painter.setFont(font);
    painter.setPen(Theme::text);
    painter.drawText(QRect(textX, centreY - 19, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(title, Qt::ElideRight, textWidth));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Theme::text3);
    painter.drawText(QRect(textX, centreY + 2, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(subtitle, Qt::ElideRight, textWidth));
}

// ---- Overlay ----------------------------------------------------------------------------------------

WelcomeOverlay::WelcomeOverlay(QStackedWidget* stack) : QWidget(stack) {
    // Lets the overlay hold the keyboard focus, without which Escape would not reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    panel = new QWidget(this);
    panel->setObjectName("WelcomePanel");
    // The panel's rounded background is painted by the overlay, with its shadow; nothing inside fills a square.
    panel->setStyleSheet("#WelcomePanel, #WelcomePanel QWidget { background: transparent; }");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* heading = new QWidget(panel);
    heading->setMinimumHeight(160);
    auto* headingLayout = new QVBoxLayout(heading);
    headingLayout->setContentsMargins(28, 32, 28, 32);
    headingLayout->setSpacing(8);
    headingLayout->addStretch();
    titleLabel = new QLabel("Welcome to Halcyra.", heading);
    subtitleLabel = new QLabel("Make something cool.", heading);
    subtitleLabel->setStyleSheet(QString("color: %1; font-family: Georgia, 'Times New Roman', serif; font-size: 13pt; "
                                         "font-style: italic;")
                                     .arg(Theme::text2.name()));
    headingLayout->addWidget(titleLabel);
    headingLayout->addWidget(subtitleLabel);
    column->addWidget(heading);

    auto* cards = new QHBoxLayout;
    cards->setContentsMargins(28, 0, 28, 0);
    cards->setSpacing(14);
    resume = new WelcomeCard(Undo, "Resume", "Continue where you left off", panel);
    fresh = new WelcomeCard(AddSlot, "New Workspace", "Start with a blank canvas", panel);
    auto* open = new WelcomeCard(Folder, "Open Workspace", "Pick a saved file", panel);
    // The graph is still there under the overlay, so resuming needs no more than hiding it.
    connect(resume, &WelcomeCard::clicked, this, &QWidget::hide);
    connect(fresh, &WelcomeCard::clicked, this, [this] {
        hide();
        emit newRequested();
    });
    // Unlike the New card, this one does not hide the overlay itself; it only emits the signal.
    connect(open, &WelcomeCard::clicked, this, &WelcomeOverlay::openRequested);
    for (WelcomeCard* card : {resume, fresh, open}) cards->addWidget(card);
    column->addLayout(cards);
    column->addSpacing(24);

    auto* strandRow = new QHBoxLayout;
    strandRow->setContentsMargins(16, 0, 16, 16);
    strandRow->setSpacing(16);
    // makeStrandColumn sets the member passed to it by reference, so the call for the recent
    // column must come before recent is used below.
    strandRow->addWidget(makeStrandColumn("Templates", templates), 1);
    auto* line = new QFrame(panel);
    line->setFixedWidth(1);
    line->setStyleSheet(QString("background: %1;").arg(Theme::border.name()));
    strandRow->addWidget(line);
    strandRow->addWidget(makeStrandColumn("Recent", recent), 1);
    recentEmpty = new QLabel("No Recent Strands\nSaved strands will appear here.", panel);
    // The message goes into the same column as the recent grid, and showAnimated shows one or the
    // other. addWidget also moves the label from the panel to that column.
    static_cast<QBoxLayout*>(recent->parentWidget()->layout())->addWidget(recentEmpty, 1);
    recentEmpty->setAlignment(Qt::AlignCenter);
    recentEmpty->setStyleSheet(QString("color: %1; font-size: 9pt; background: transparent;").arg(Theme::text3.name()));
    column->addLayout(strandRow, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 0, 20, 14);
    bottom->addStretch();
    auto* always = new QCheckBox("Always show at launch", panel);
    // Set before the signal is connected, so that building the screen does not write the setting.
    always->setChecked(isEnabledAtLaunch());
    always->setStyleSheet(QString("QCheckBox { color: %1; font-size: 8pt; }").arg(Theme::text3.name()));
    auto* dim = new QGraphicsOpacityEffect(always);
    dim->setOpacity(0.6);
    always->setGraphicsEffect(dim);
    connect(always, &QCheckBox::toggled, this, [](bool on) { QSettings().setValue("welcome/enabled", on); });
    bottom->addWidget(always);
    column->addLayout(bottom);
    // The stack's layout does not manage this widget, so its resizes are watched here.
    stack->installEventFilter(this);
    // A child that is not hidden explicitly would appear together with its parent.
    hide();
}

bool WelcomeOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The new geometry leads to resizeEvent and so to layoutPanel. Returning false lets the stack
    // handle its own resize as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

// Creates a titled column and hands its list back through grid. The list serves as a set of
// buttons: items cannot be selected or moved, and a click hides the overlay and reports the id
// stored in the item.
QWidget* WelcomeOverlay::makeStrandColumn(const QString& title, QListWidget*& grid) {
    auto* column = new QWidget(panel);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new QLabel(title, column);
    header->setStyleSheet(
        QString("color: %1; font-size: 11pt; font-weight: 600; padding-left: 8px;").arg(Theme::text.name()));
    layout->addWidget(header);
    grid = new QListWidget(column);
    grid->setViewMode(QListView::IconMode);
    grid->setIconSize(kTileIcon);
    // Each cell is 142 x 106: the 128 x 72 picture plus room for padding and the name below it.
    grid->setGridSize(kTileIcon + QSize(14, 34));
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setWordWrap(true);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setCursor(Qt::PointingHandCursor);
    grid->setStyleSheet(QString("QListWidget { background: transparent; color: %1; font-size: 9pt; }"
                                "QListWidget::item { border-radius: 8px; padding: 4px; }"
                                "QListWidget::item:hover { background: %2; }")
                            .arg(Theme::text.name(), Theme::hover.name()));
    connect(grid, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        hide();
        emit strandPicked(item->data(Qt::UserRole).toString());
    });
    layout->addWidget(grid, 1);
    return column;
}

bool WelcomeOverlay::isEnabledAtLaunch() {
    // Defaults to true, so the screen appears until the user clears the box.
    return QSettings().value("welcome/enabled", true).toBool();
}

void WelcomeOverlay::fillGrid(QListWidget* grid, const QList<WelcomeStrand>& strands) {
    // clear() deletes the old items, so repeated calls do not pile up duplicates. Passing grid to
    // the constructor below appends the new item and gives the list its ownership.
    grid->clear();
    for (const WelcomeStrand& strand : strands) {
        auto* item = new QListWidgetItem(QIcon(tilePicture(strand.previewPath)), strand.name, grid);
        item->setData(Qt::UserRole, strand.id);
        item->setToolTip(strand.name);
    }
}

void WelcomeOverlay::showAnimated() {
    EngineBridge& bridge = EngineBridge::instance();
    // Resume is usable only when a running engine has published nodes; otherwise it is greyed out
    // and the highlight moves to New Workspace.
    const bool hasGraph = bridge.isRunning() && !bridge.publishedGraphNodes().isEmpty();
    resume->setActive(hasGraph);
    resume->setHighlighted(hasGraph);
    fresh->setHighlighted(!hasGraph);
    resume->update();
    fresh->update();
    // An unset callback gives an empty list instead of a call to an empty function.
    fillGrid(templates, strandSource.templates ? strandSource.templates() : QList<WelcomeStrand>{});
    fillGrid(recent, strandSource.strands ? strandSource.strands() : QList<WelcomeStrand>{});
    recent->setVisible(recent->count() > 0);
    recentEmpty->setVisible(recent->count() == 0);
    animateIn(titleLabel, 0, 8);
    animateIn(subtitleLabel, 200, 6);
    // Called directly because a hidden widget receives its resize event only when it is shown, and
    // none comes if its size has not changed.
    layoutPanel();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

// Fades a label in while its top margin shrinks from offsetPx to 0, which makes it slide up. The
// start is delayed by delayMs so that the subtitle follows the title.
void WelcomeOverlay::animateIn(QLabel* label, int delayMs, int offsetPx) {
    auto* effect = new QGraphicsOpacityEffect(label);
    effect->setOpacity(0);
    // Installing an effect deletes the previous one together with its child animations, so
    // reopening the screen quickly does not leave two runs acting on one label.
    label->setGraphicsEffect(effect);
    label->setContentsMargins(0, offsetPx, 0, 0);
    // No start value is set, so the fade begins at the effect's current opacity, which is 0.
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setEndValue(1.0);
    fade->setDuration(kAnimationMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    auto* slide = new QVariantAnimation(effect);
    slide->setStartValue(offsetPx);
    slide->setEndValue(0);
    slide->setDuration(kAnimationMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide, &QVariantAnimation::valueChanged, label,
            [label](const QVariant& value) { label->setContentsMargins(0, value.toInt(), 0, 0); });
    // The effect is the timer's context, so a start still waiting is dropped when a newer effect
    // replaces it.
    QTimer::singleShot(delayMs, effect, [fade, slide] {
        fade->start();
        slide->start();
    });
}

void WelcomeOverlay::layoutPanel() {
    // The panel takes 60 % of the width and 80 % of the height, centred: an overlay of 1500 x 900
    // gives a panel of 900 x 720 at (300, 90).
    const QSize size(int(0.6 * width()), int(0.8 * height()));
    panel->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    // A narrow editor shrinks the title before it would cut it short (the heading keeps 28 px a side).
    constexpr int kTitlePoints = 29;
    auto setTitlePoints = [this](int points) {
        titleLabel->setStyleSheet(
            QString("color: %1; font-family: Georgia, 'Times New Roman', serif; font-size: %2pt; font-weight: 600;")
                .arg(Theme::text.name())
                .arg(points));
    };
    // Each pass starts from the full size, so the title can grow back when the window is widened.
    setTitlePoints(kTitlePoints);
    // 56 is the heading's left and right margin of 28 px taken together; it must change with them.
    const int room = size.width() - 56;
    const int wide = titleLabel->fontMetrics().horizontalAdvance(titleLabel->text());
    // With 300 px of room and a title 400 px wide, 29 * 300 / 400 gives 21 points. The size does
    // not go below 12.
    if (wide > room) setTitlePoints(std::max(12, kTitlePoints * room / wide));
}

void WelcomeOverlay::resizeEvent(QResizeEvent*) {
    layoutPanel();
}

void WelcomeOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    // Other keys go to the base class, which ignores them so that they can reach the parent.
    QWidget::keyPressEvent(event);
}

void WelcomeOverlay::mousePressEvent(QMouseEvent* event) {
    // Clicks on bare parts of the panel arrive here too and must not close it. The event is not
    // passed on, so the editor underneath does not receive the click.
    if (!panel->geometry().contains(event->position().toPoint())) hide();
}

// Paints the dimming first, then the shadow, then the panel's background; the child widgets draw
// on top of that.
void WelcomeOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 6));
    const QRectF box = panel->geometry();
    // Ten faint rounded boxes overlap into a soft shadow. Just outside the panel all ten add up to
    // about 21 % black, while 15 px away only the three largest reach. The radius grows with k so
    // that the corners stay parallel to the panel's own 12 px.
    for (int k = 20; k >= 2; k -= 2) painter.drawRoundedRect(box.adjusted(-k, -k, k, k), k + 12, k + 12);
    painter.setBrush(Theme::bg2);
    painter.drawRoundedRect(box, 12, 12);
}
