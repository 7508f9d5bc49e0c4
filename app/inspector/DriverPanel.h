#pragma once
// The folding panel under a parameter row that couples the parameter to one output of the audio
// analysis: the driver's name, Shift and Scale when bound, an "Assign" menu of the engine's drivers
// when not. Every change goes straight to the engine; what it shows comes back with the next record.
#include <QString>
#include <QWidget>

#include "bridge/BridgeRecords.h"

class DSSlider;
class QLabel;
class QToolButton;

class DriverPanel : public QWidget {
public:
    DriverPanel(const ParameterInfo& info, QWidget* parent);

    void setState(const ParameterInfo& info);
    // Offers the engine's drivers under the "Assign" button; a choice binds the parameter.
    void showDriverMenu();

    QWidget* boundView() const { return boundRow; }
    QWidget* unboundView() const { return unboundRow; }
    QLabel* driverNameLabel() const { return nameLabel; }
    QLabel* missingSourceLabel() const { return noSourceLabel; }
    QToolButton* assignControl() const { return assignButton; }
    DSSlider* shiftControl() const { return shiftSlider; }
    DSSlider* scaleControl() const { return scaleSlider; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString paramId;
    QWidget* boundRow = nullptr;
    QWidget* unboundRow = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* noSourceLabel = nullptr;
    DSSlider* shiftSlider = nullptr;
    DSSlider* scaleSlider = nullptr;
    QToolButton* assignButton = nullptr;
};
