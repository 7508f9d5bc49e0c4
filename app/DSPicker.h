#pragma once
// A flat drop-down button: the current item's text with a chevron; a click opens a menu of the items.
#include <QStringList>
#include <QToolButton>

class DSPicker : public QToolButton {
    Q_OBJECT
public:
    explicit DSPicker(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    // Out-of-range indexes are kept and show an empty text. Never emits.
    void setCurrentIndex(int index);
    int currentIndex() const { return current; }
    const QStringList& items() const { return itemList; }

signals:
    // Only after a choice from the menu, also when the chosen item was already current.
    void currentIndexChanged(int index);

private:
    void openMenu();

    QStringList itemList;
    int current = -1;
};
