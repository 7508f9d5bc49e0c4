#include "app/panels/PanelWidgets.h"

#include <QColor>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "app/Theme.h"

namespace panels {

QString formatTime(double seconds) {
    // Held below 1e12 s so that the conversion stays defined for any finite value.
    const long long whole = std::isfinite(seconds) ? static_cast<long long>(std::clamp(seconds, 0.0, 1e12)) : 0LL;
    return QString("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

QLabel* makeCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(Theme::text2.name()));
    return label;
}

QString styleColour(const QColor& colour) {
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

}  // namespace panels
