#pragma once
// The Community view of the strands page: strands users shared with the community service, 20 a
// page, as cards with a preview, title, author and votes. Sorting happens locally (four stable
// orders); votes change the card at once and the service's answer wins; each preview address is
// fetched once (https only, size-capped) and cached at no more than 600 pixels wide.
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include "bridge/BridgeRecords.h"

class CommunityPage;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Q_OBJECT so that findChildren<StrandCard*> finds only cards.
class StrandCard : public QWidget {
    Q_OBJECT
public:
    StrandCard(CommunityPage* page, const SharedStrand& strand, QWidget* parent);
    const SharedStrand& record() const { return strand; }
    QToolButton* voteButton(const QString& vote) const { return vote == "up" ? upButton : downButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QToolButton* makeVoteButton(const QString& vote, int count);

    CommunityPage* page;
    SharedStrand strand;
    QPoint pressPos;
    bool hovered = false;
    QToolButton* upButton = nullptr;
    QToolButton* downButton = nullptr;
};

class CommunityPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr int kPreviewWidth = 600;
    static constexpr qint64 kMaxPreviewBytes = 8 * 1024 * 1024;

    explicit CommunityPage(QWidget* parent = nullptr);

    void fetchPage(int page);
    void vote(const QString& slug, const QString& vote);
    void rebuild();
    void requestPreview(const QString& url);
    void setSortOrder(int index);
    static const QStringList& sortNames();

    // The anonymous voter id: made on first use, an upper-case UUID without braces.
    static QString communityVoterId();
    // "https://HOST/strands/SLUG" on the community service's host.
    static QString publicLink(const QString& slug);
    static QString serviceHost();

    const QList<SharedStrand>& records() const { return strands; }
    QList<StrandCard*> cards() const;
    QPixmap preview(const QString& url) const { return previews.value(url); }
    QLabel* count() const { return countLabel; }
    QLabel* status() const { return statusLabel; }
    QPushButton* loadMore() const { return loadMoreButton; }
    QToolButton* refreshControl() const { return refreshButton; }

signals:
    void loadRequested(QString slug);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onFeed(bool ok, const QList<SharedStrand>& received, int page, int pages);
    void onVoted(const QString& slug, bool ok, int upvotes, int downvotes, int score, const QString& userVote);
    void showSortMenu();

    QLabel* countLabel = nullptr;
    QToolButton* categoryButton = nullptr;
    QToolButton* refreshButton = nullptr;
    QWidget* listWidget = nullptr;
    QVBoxLayout* listLayout = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* loadMoreButton = nullptr;
    QNetworkAccessManager* network = nullptr;
    QList<SharedStrand> strands;
    QHash<QString, QPixmap> previews;
    int category = 0;
    int currentPage = 0;
    int totalPages = 0;
    bool pending = false;
};
