#pragma once
// The launch screen: a dimmed backdrop over the canvas with a centred panel that greets the user,
// offers three action cards (resume, new workspace, open a file), shows the template strands and the
// user's saved strands as clickable tiles, and carries "Always show at launch".
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/Icons.h"

class QLabel;
class QListWidget;
class QStackedWidget;

// One strand tile: the id handed back when picked, the name shown and the preview picture.
struct WelcomeStrand {
    QString id;
    QString name;
    QString previewPath;
};

// Where the two strand columns come from. Until the engine keeps a strand catalogue the templates are
// read from the data folder (templateStrands) and the saved strands list is empty.
struct WelcomeStrandSource {
    std::function<QList<WelcomeStrand>()> templates;
    std::function<QList<WelcomeStrand>()> strands;
};

// The template strands of "<dataPath>/misc/templates": every ".json" file whose "configType" is
// "strand" or "full", named after its file, with its "preview" picture (relative to the folder) or
// else the PNG of the same stem beside it. Sorted by name; the id is the file's path.
QList<WelcomeStrand> templateStrands(const QString& dataPath);

class WelcomeCard : public QWidget {
    Q_OBJECT
public:
    WelcomeCard(IconKind icon, const QString& title, const QString& subtitle, QWidget* parent);
    void setHighlighted(bool on) { highlighted = on; }
    void setActive(bool on);
    bool isHighlighted() const { return highlighted; }
    bool isActive() const { return active; }
    QSize sizeHint() const override { return {220, 64}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    IconKind icon;
    QString title;
    QString subtitle;
    bool highlighted = false;
    bool active = true;
};

class WelcomeOverlay : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeOverlay(QStackedWidget* stack);

    static bool isEnabledAtLaunch();
    void setStrandSource(const WelcomeStrandSource& source) { strandSource = source; }
    // Re-reads the graph and both strand lists, replays the heading animation, shows and takes the focus.
    void showAnimated();
    void layoutPanel();

    QWidget* panelWidget() const { return panel; }
    QLabel* title() const { return titleLabel; }
    WelcomeCard* resumeCard() const { return resume; }
    WelcomeCard* newCard() const { return fresh; }
    QListWidget* templatesGrid() const { return templates; }
    QListWidget* recentGrid() const { return recent; }

signals:
    void newRequested();
    void openRequested();
    void strandPicked(QString strandId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* makeStrandColumn(const QString& title, QListWidget*& grid);
    void fillGrid(QListWidget* grid, const QList<WelcomeStrand>& strands);
    void animateIn(QLabel* label, int delayMs, int offsetPx);

    QWidget* panel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* subtitleLabel = nullptr;
    WelcomeCard* resume = nullptr;
    WelcomeCard* fresh = nullptr;
    QListWidget* templates = nullptr;
    QListWidget* recent = nullptr;
    QLabel* recentEmpty = nullptr;
    WelcomeStrandSource strandSource;
};
