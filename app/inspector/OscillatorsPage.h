#pragma once
// The browser's Osc tab: one card for every oscillator that drives a parameter anywhere in the graph,
// with its wave, switch, shape, frequency and output range. A click on a card's title asks for its
// node. While shown, the page follows the engine every 500 ms; cards are reused and updated in place.
#include <QHash>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "app/inspector/OscillatorControls.h"
#include "bridge/BridgeRecords.h"

class OscillatorsPage;
class QLabel;
class QVBoxLayout;

class OscillatorCard : public QWidget {
public:
    OscillatorCard(OscillatorsPage* page, const OscillatorInfo& record, QWidget* parent);

    void update(const OscillatorInfo& record);
    void setActive(bool on);

    bool isActive() const { return active; }
    const QString& parameterId() const { return paramId; }
    QLabel* title() const { return titleLabel; }
    const OscillatorControls& oscillatorControls() const { return controls; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    OscillatorsPage* page = nullptr;
    QString paramId;
    QString connectableId;
    QLabel* titleLabel = nullptr;
    OscillatorControls controls;
    bool active = false;
};

class OscillatorsPage : public QWidget {
    Q_OBJECT
public:
    explicit OscillatorsPage(QWidget* parent = nullptr);

    void refresh();

    const QHash<QString, OscillatorCard*>& cardsById() const { return cards; }
    // The cards in the order they are laid out.
    QList<OscillatorCard*> orderedCards() const;
    QLabel* emptyHint() const { return emptyLabel; }
    QTimer& refreshTimer() { return pollTimer; }

signals:
    void nodeRequested(QString connectableId);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTimer pollTimer;
    QWidget* listWidget = nullptr;
    QVBoxLayout* listLayout = nullptr;
    QLabel* emptyLabel = nullptr;
    QHash<QString, OscillatorCard*> cards;
};
