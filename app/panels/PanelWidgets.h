#pragma once
// Small pieces shared by the audio panel and the source panels.
#include <QString>

class QColor;
class QLabel;
class QWidget;

namespace panels {

// Whole seconds as minutes, a colon and two-digit seconds ("1:05"); 0:00 for negative, NaN and
// infinite values.
QString formatTime(double seconds);

// A caption: the text in 8 pt, in the theme's secondary text colour.
QLabel* makeCaption(const QString& text, QWidget* parent);

// A colour for a style sheet: #RRGGBB when opaque, else #AARRGGBB.
QString styleColour(const QColor& colour);

}  // namespace panels
