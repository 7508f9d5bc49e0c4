#pragma once
// The one selected engine parameter of the user interface. Every control tracked for a parameter selects it
// on a press and shows a soft accent frame while it is selected.
#include <QObject>
#include <QString>

class QWidget;

class ParamSelection : public QObject {
    Q_OBJECT
public:
    static ParamSelection& instance();

    const QString& selectedId() const { return selected; }
    // The empty id clears the selection; selecting the current id does nothing.
    void select(const QString& paramId);
    // Binds a control (and every widget later created inside it) to a parameter.
    static void track(QWidget* widget, const QString& paramId);

signals:
    void changed(const QString& paramId);

private:
    ParamSelection() = default;
    QString selected;
};
