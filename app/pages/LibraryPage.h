#pragma once
// The Library tab of the browser: the online video library as tiles grouped by category, with a
// search field and a category menu. A tile shows the clip's thumbnail once the engine has fetched
// it, a ring while the clip downloads and a download badge while it is neither on disk nor coming.
// The page polls the catalogue every 500 ms while something changes and gives up after 120 polls
// without any change. A fetch that failed (offline) shows at once, with a button that fetches again.
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TileGridView;
struct TileItem;

class LibraryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;
    static constexpr int kGiveUpPolls = 120;

    explicit LibraryPage(QWidget* parent = nullptr);

    void refresh();
    void setCategory(const QString& name);
    // Builds the tile's context menu without running it.
    QMenu* buildContextMenu(const TileItem& item);

    TileGridView* tileGrid() const { return grid; }
    QLineEdit* search() const { return searchEdit; }
    QToolButton* categoryMenuButton() const { return categoryButton; }
    const QStringList& categoryList() const { return categories; }
    bool polling() const { return pollTimer.isActive(); }
    int unchangedPollCount() const { return unchangedPolls; }
    // Shown with the error while the catalogue could not be fetched.
    QPushButton* retryButton() const { return retry; }
    // Asks the engine for the catalogue again; "Loading library..." until it answers.
    void fetch();

public slots:
    void reload();

signals:
    void addRequested(QString libraryFileId);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeRetry();
    void showCategoryMenu();

    QToolButton* searchButton = nullptr;
    QToolButton* categoryButton = nullptr;
    QWidget* searchRow = nullptr;
    QLineEdit* searchEdit = nullptr;
    TileGridView* grid = nullptr;
    QPushButton* retry = nullptr;
    QTimer pollTimer;
    QString category = "All";
    QStringList categories;
    bool fetchRequested = false;
    bool fetchAnswered = false;  // the engine reported the end of the last fetch (libraryChanged)
    QString lastSignature;
    int unchangedPolls = 0;
};
