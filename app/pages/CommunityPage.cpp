/*
 * Shows shared strands as cards that can be clicked, dragged and voted on, loading them page by
 * page. A request goes out through EngineBridge and its answer comes back as a signal; onFeed
 * stores the records in feed order, and rebuild makes new cards from a sorted copy. The pending
 * flag keeps it to one feed request at a time: fetchPage sets it and onFeed clears it. Each card
 * holds its own copy of a record, so a change to strands shows only after rebuild. Preview
 * pictures go into a cache that cards read while painting, so a repaint is enough for them.
 */
#include "app/pages/CommunityPage.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Icons.h"
#include "app/Theme.h"
#include "app/pages/PageWidgets.h"
#include "bridge/EngineBridge.h"

namespace {

// The type under which a dragged card offers its payload; a drop target has to look for this exact
// string.
constexpr const char* kCatalogMime = "application/x-halcyra-catalog";
constexpr const char* kDefaultHost = "halcyra.app";

// The order number is an index into sortNames(), so the two must change together; 0 and unknown
// numbers give newest first. The comparisons must stay strict: with >= two equal strands would
// each come before the other, which std::stable_sort does not allow.
bool sortsBefore(int order, const SharedStrand& a, const SharedStrand& b) {
    switch (order) {
        case 1: return a.opens > b.opens;
        case 2: return a.views > b.views;
        case 3: return a.score > b.score;
        default: return a.createdAt > b.createdAt;
    }
}

QLabel* cardLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// ---- Cards ---------------------------------------------------------------------------------------

StrandCard::StrandCard(CommunityPage* page, const SharedStrand& strand, QWidget* parent)
    : QWidget(parent), page(page), strand(strand) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(strand.description);
    auto* layout = new QVBoxLayout(this);
    // The top margin leaves room for the preview that paintEvent draws by hand. That area starts
    // at 8 and is 100 high, so it ends at 108 and the title starts 6 pixels below it, at 114.
    // Change the two together.
    layout->setContentsMargins(8, 114, 8, 8);
    layout->setSpacing(2);
    layout->addWidget(cardLabel(strand.title,
                                QString("font-weight: 600; color: %1; background: transparent;").arg(Theme::text.name()),
                                this));
    // Without an author the line is left out, rather than showing a bare "by".
    if (!strand.author.isEmpty())
        layout->addWidget(cardLabel("by " + strand.author,
                                    QString("font-size: 8pt; color: %1; background: transparent;").arg(Theme::text2.name()),
                                    this));
    auto* votes = new QHBoxLayout;
    votes->setContentsMargins(0, 4, 0, 0);
    votes->setSpacing(8);
    upButton = makeVoteButton("up", strand.upvotes);
    downButton = makeVoteButton("down", strand.downvotes);
    votes->addWidget(upButton);
    votes->addWidget(cardLabel(QString::number(strand.score),
                               QString("font-weight: 600; color: %1; background: transparent;").arg(Theme::text.name()),
                               this));
    votes->addWidget(downButton);
    votes->addStretch();
    layout->addLayout(votes);
}

QToolButton* StrandCard::makeVoteButton(const QString& vote, int count) {
    const bool up = vote == "up";
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setText(QString("%1 %2").arg(up ? "▲" : "▼").arg(count));
    button->setToolTip(up ? "Upvote" : "Downvote");
    // An arrow is coloured only when it matches the user's own vote: with userVote "up" the up
    // arrow takes the success colour and the down arrow stays in the secondary text colour.
    const QColor colour = strand.userVote == vote ? (up ? Theme::success : Theme::danger) : Theme::text2;
    button->setStyleSheet(QString("QToolButton { color: %1; font-size: 8pt; border: none; background: transparent; }"
                                  "QToolButton:hover { color: %2; }")
                              .arg(colour.name(), Theme::text.name()));
    // The lambda keeps its own copies of slug and vote, because vote() ends in rebuild(), which
    // retires the card this button sits on. The QPointer reads as null once the page is gone.
    QObject::connect(button, &QToolButton::clicked, this,
                     [target = QPointer<CommunityPage>(page), slug = strand.slug, vote] {
                         if (target) target->vote(slug, vote);
                     });
    return button;
}

void StrandCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    // The half-pixel inset keeps the antialiased edge inside the widget, where it is not cut off.
    body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(body, hovered ? Theme::hover : Theme::surface);
    const QRectF area(8, 8, width() - 16, 100);
    QPainterPath previewArea;
    previewArea.addRoundedRect(area, 6, 6);
    painter.fillPath(previewArea, Theme::bg3);
    // A null pixmap stands for not asked for, still loading and failed alike; all three get the
    // icon instead of a picture.
    const QPixmap image = page->preview(strand.previewUrl);
    if (image.isNull()) {
        Icons::paint(&painter, QRectF(area.center() - QPointF(12, 12), QSizeF(24, 24)), Strands, Theme::text3);
        return;
    }
    // The larger ratio makes the picture cover the area without distortion, and the clip path cuts
    // off the rest. In a 300 x 100 area a 600 x 400 picture has ratios 0.5 and 0.25; 0.5 gives 300
    // x 200, so 50 pixels are lost at the top and at the bottom.
    const qreal scale = std::max(area.width() / image.width(), area.height() / image.height());
    QRectF target(0, 0, image.width() * scale, image.height() * scale);
    target.moveCenter(area.center());
    painter.setClipPath(previewArea);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, image, QRectF(image.rect()));
}

void StrandCard::enterEvent(QEnterEvent*) {
    hovered = true;
    update();
}

void StrandCard::leaveEvent(QEvent*) {
    hovered = false;
    update();
}

void StrandCard::mousePressEvent(QMouseEvent* event) {
    // A null pressPos means that no left press is being followed; the move and release handlers
    // both rely on that.
    if (event->button() == Qt::LeftButton) pressPos = event->position().toPoint();
}

void StrandCard::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || pressPos.isNull()) return;
    // Small movements still count as a click. The distance is the sum of both axes, so a move by 3
    // and 4 pixels counts as 7.
    if ((event->position().toPoint() - pressPos).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the drag runs, so that a release arriving afterwards is not taken for a click
    // that loads the strand.
    pressPos = QPoint();
    auto* mime = new QMimeData;
    // The payload is only a kind prefix and the slug as UTF-8 text; whoever accepts the drop has
    // to find the strand by its slug.
    mime->setData(kCatalogMime, ("shared_strand:" + strand.slug).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab().scaledToWidth(140, Qt::SmoothTransformation));
    drag->exec(Qt::CopyAction);
}

void StrandCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Loading waits for the release, and only if it falls inside the card, so the user can still
    // back out by moving off it.
    if (!pressPos.isNull() && rect().contains(event->position().toPoint())) emit page->loadRequested(strand.slug);
    pressPos = QPoint();
}

void StrandCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const QString slug = strand.slug;
    QPointer<CommunityPage> target(page);
    // The action works from a copied slug and a guarded page pointer, not from the card's own
    // fields.
    menu.addAction("Add to Canvas", [target, slug] {
        if (target) emit target->loadRequested(slug);
    });
    menu.addAction("Copy Link", [slug] { QApplication::clipboard()->setText(CommunityPage::publicLink(slug)); });
    menu.exec(event->globalPos());
}

// ---- The page ------------------------------------------------------------------------------------

const QStringList& CommunityPage::sortNames() {
    static const QStringList names{"Newest", "Popular", "Most Viewed", "Top Rated"};
    return names;
}

// The id is stored on first use, so feed requests and votes carry the same one across restarts. If
// the setting is removed, the next call creates a new id.
QString CommunityPage::communityVoterId() {
    QSettings settings;
    QString id = settings.value("community/voterId").toString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        settings.setValue("community/voterId", id);
    }
    return id;
}

// The service's own host, or the host of the address a test or a staging set-up points the engine at.
QString CommunityPage::serviceHost() {
    const QUrl configured(qEnvironmentVariable("HALCYRA_WEB_URL"));
    // Only an https address with a host replaces the default; plain http or an unset variable
    // falls through to kDefaultHost. QUrl gives port -1 when none is written, so localhost alone
    // stays "localhost", while port 8443 gives "localhost:8443".
    if (configured.scheme() == "https" && !configured.host().isEmpty())
        return configured.port() > 0 ? QString("%1:%2").arg(configured.host()).arg(configured.port()) : configured.host();
    return kDefaultHost;
}

QString CommunityPage::publicLink(const QString& slug) {
    return "https://" + serviceHost() + "/strands/" + slug;
}

CommunityPage::CommunityPage(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 2, 8, 4);
    header->setSpacing(4);
    countLabel = new QLabel(this);
    countLabel->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(Theme::text2.name()));
    // The first name matches the initial category of 0; setSortOrder keeps text and index in step
    // from then on.
    categoryButton = PageWidgets::categoryButton(sortNames().first(), this);
    refreshButton = new QToolButton(this);
    refreshButton->setIcon(Icons::icon(Refresh, Theme::text2));
    refreshButton->setIconSize(QSize(14, 14));
    refreshButton->setAutoRaise(true);
    refreshButton->setToolTip("Refresh");
    header->addWidget(countLabel);
    header->addStretch();
    header->addWidget(categoryButton);
    header->addWidget(refreshButton);
    outer->addLayout(header);
    outer->addWidget(PageWidgets::rule(this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget = new QWidget(scroll);
    listLayout = new QVBoxLayout(listWidget);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->setSpacing(8);
    scroll->setWidget(listWidget);
    outer->addWidget(scroll, 1);
    statusLabel = new QLabel(listWidget);
    statusLabel->setAlignment(Qt::AlignCenter);
    statusLabel->setWordWrap(true);
    statusLabel->setStyleSheet(QString("color: %1; padding: 24px 8px;").arg(Theme::text3.name()));
    loadMoreButton = new QPushButton("Load More", listWidget);
    loadMoreButton->setCursor(Qt::PointingHandCursor);
    network = new QNetworkAccessManager(this);

    connect(categoryButton, &QToolButton::clicked, this, &CommunityPage::showSortMenu);
    connect(refreshButton, &QToolButton::clicked, this, [this] { fetchPage(1); });
    connect(loadMoreButton, &QPushButton::clicked, this, [this] { fetchPage(currentPage + 1); });
    EngineBridge& bridge = EngineBridge::instance();
    connect(&bridge, &EngineBridge::communityFeedFetched, this, &CommunityPage::onFeed);
    connect(&bridge, &EngineBridge::strandVoted, this, &CommunityPage::onVoted);
    // Puts the status label and the Load More button into the list layout for the first time.
    // Nothing is fetched yet, so currentPage is 0 and both stay hidden.
    rebuild();
}

void CommunityPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first fetch waits until the page is shown. As long as the list is empty, showing it
    // again asks again, which also retries after a failure.
    if (strands.isEmpty() && !pending) fetchPage(1);
}

void CommunityPage::fetchPage(int page) {
    EngineBridge& bridge = EngineBridge::instance();
    // Returning before pending is set matters when the engine is not running: no answer would come
    // to clear the flag, and later fetches would be blocked.
    if (pending || !bridge.isRunning()) return;
    // Set before the request goes out, so an answer that arrives during the call is not
    // overwritten.
    pending = true;
    refreshButton->setEnabled(false);
    bridge.fetchCommunityFeed(page, kPageSize, communityVoterId());
    rebuild();
}

void CommunityPage::onFeed(bool ok, const QList<SharedStrand>& received, int page, int pages) {
    pending = false;
    refreshButton->setEnabled(true);
    if (ok) {
        // Page 1 replaces the list, so a refresh starts over; later pages are added at the end.
        // The old list stays visible until the answer is here.
        if (page <= 1) strands.clear();
        strands.append(received);
        currentPage = page;
        totalPages = pages;
        for (const SharedStrand& strand : received) requestPreview(strand.previewUrl);
    } else if (strands.isEmpty()) {
        // -1 marks a failure with nothing to show and selects the error text in rebuild(). With
        // strands already listed, a failure keeps them and currentPage, so Load More asks for the
        // same page again.
        currentPage = -1;
    }
    rebuild();
}

// Applies the vote locally before the service answers. Repeating the current vote takes it back,
// and the opposite vote replaces it. Any value other than "up" counts as "down".
void CommunityPage::vote(const QString& slug, const QString& vote) {
    const bool up = vote == "up";
    const QString cast = up ? "up" : "down";
    for (SharedStrand& strand : strands) {
        if (strand.slug != slug) continue;
        const QString previous = strand.userVote;
        const bool undo = cast == previous;
        int& same = up ? strand.upvotes : strand.downvotes;
        int& other = up ? strand.downvotes : strand.upvotes;
        const int sign = up ? 1 : -1;
        same += undo ? -1 : 1;
        const bool switched = previous == (up ? "down" : "up");
        if (switched) other -= 1;
        // A switch moves the score by 2, since one vote goes and another comes. With 5 up, 2 down,
        // score 3 and an earlier "down", voting "up" gives 6 up, 1 down and score 5. Undoing a
        // "down" gives -1 * -1, so the score rises by 1.
        strand.score += sign * (undo ? -1 : switched ? 2 : 1);
        strand.userVote = undo ? QString() : cast;
        // Sends the resulting state, not the click: an undo goes out as "none".
        EngineBridge::instance().voteStrand(slug, communityVoterId(), undo ? "none" : cast);
    }
    rebuild();
}

void CommunityPage::onVoted(const QString& slug, bool ok, int upvotes, int downvotes, int score,
                            const QString& userVote) {
    if (!ok) return;
    for (SharedStrand& strand : strands) {
        if (strand.slug != slug) continue;
        // The service's totals overwrite the local guess instead of being added to it, so votes
        // cast by others in the meantime show up too.
        strand.upvotes = upvotes;
        strand.downvotes = downvotes;
        strand.score = score;
        strand.userVote = userVote;
    }
    rebuild();
}

// Reads the layout rather than the widget's children, so the cards come in display order and those
// waiting for deletion are left out.
QList<StrandCard*> CommunityPage::cards() const {
    QList<StrandCard*> list;
    for (int i = 0; i < listLayout->count(); ++i)
        if (auto* card = dynamic_cast<StrandCard*>(listLayout->itemAt(i)->widget())) list.append(card);
    return list;
}

void CommunityPage::rebuild() {
    while (QLayoutItem* item = listLayout->takeAt(0)) {
        QWidget* widget = item->widget();
        // The status label and the button are reused, so only cards are removed. Their deletion is
        // deferred because vote() gets here from a click on a card's own button, and they are
        // hidden at once so that they don't linger beside the new ones. The closing stretch has no
        // widget, hence the null check.
        if (widget && widget != statusLabel && widget != loadMoreButton) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Sorting a copy leaves strands in feed order, so ties always fall back to that order,
    // whatever sorting was used before.
    QList<SharedStrand> sorted = strands;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [this](const SharedStrand& a, const SharedStrand& b) { return sortsBefore(category, a, b); });
    for (const SharedStrand& strand : sorted) listLayout->addWidget(new StrandCard(this, strand, listWidget));
    countLabel->setText(PageWidgets::countText(strands.size()));
    QString text;
    // Pending is tested first, so a retry after a failure shows "Loading..." although currentPage
    // is still -1. A currentPage of 0 gives no text.
    if (pending)
        text = "Loading...";
    else if (currentPage < 0)
        text = "Couldn't load community strands.\nCheck your internet connection.";
    else if (strands.isEmpty() && currentPage > 0)
        text = "No shared strands yet.\nShare your creations with the community!";
    statusLabel->setText(text);
    statusLabel->setVisible(!text.isEmpty());
    listLayout->addWidget(statusLabel);
    // With three pages the button shows after pages 1 and 2 and disappears after page 3.
    loadMoreButton->setVisible(!pending && currentPage >= 1 && currentPage < totalPages);
    listLayout->addWidget(loadMoreButton);
    listLayout->addStretch();
}

void CommunityPage::setSortOrder(int index) {
    // An index outside the list is ignored, so the current order stays.
    if (index < 0 || index >= sortNames().size()) return;
    category = index;
    categoryButton->setText(sortNames()[index]);
    rebuild();
}

void CommunityPage::showSortMenu() {
    QMenu menu(this);
    for (int i = 0; i < sortNames().size(); ++i) {
        QAction* action = menu.addAction(sortNames()[i], this, [this, i] { setSortOrder(i); });
        action->setCheckable(true);
        action->setChecked(i == category);
    }
    menu.exec(categoryButton->mapToGlobal(QPoint(0, categoryButton->height())));
}

// Preview addresses come from the feed: only https is fetched, the body is capped, and the decoder
// refuses pictures that would need more than a modest allocation.
void CommunityPage::requestPreview(const QString& url) {
    if (url.isEmpty() || previews.contains(url)) return;
    // The empty entry marks the address as asked for before anything can fail. Later calls return
    // early, so a skipped or failed preview is not tried again by this page.
    previews.insert(url, QPixmap());
    const QUrl address(url);
    if (address.scheme() != "https" || address.host().isEmpty()) {
        qInfo().noquote() << "[community] preview skipped, not an https address:" << url;
        return;
    }
    QNetworkRequest request(address);
    // Holds redirects to the same rule: one that leads from https to http is refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const QString caFile = qEnvironmentVariable("HALCYRA_CA_FILE");
    if (!caFile.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Added to the default certificates, not put in their place, so publicly signed hosts
        // still work.
        ssl.addCaCertificates(caFile);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 when the server gives no length, so the received count has to be checked
        // as well. Aborting also emits finished, where the error check ends the work.
        if (received > kMaxPreviewBytes || total > kMaxPreviewBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) return;
        QByteArray body = reply->readAll();
        // Checks the bytes really read, independent of what the progress signals reported.
        if (body.size() > kMaxPreviewBytes) return;
        QBuffer buffer(&body);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(64);  // megabytes: 4096 x 4096 RGBA
        QImage image = reader.read();
        if (image.isNull()) return;
        // Only shrinks: 1200 x 800 becomes 600 x 400, while a 300 pixel wide picture is kept as it
        // is.
        if (image.width() > kPreviewWidth) image = image.scaledToWidth(kPreviewWidth, Qt::SmoothTransformation);
        previews.insert(url, QPixmap::fromImage(image));
        // A repaint is enough, as paintEvent looks the picture up again. More than one card may
        // share the address, so the loop goes on after a match.
        for (StrandCard* card : listWidget->findChildren<StrandCard*>())
            if (card->record().previewUrl == url) card->update();
    });
}
