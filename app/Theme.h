#pragma once
// The palette of the whole user interface: 18 colour tokens filled once at start-up from one of five
// built-in palettes, the Fusion style, the application palette and the style sheet.
#include <QColor>
#include <QString>
#include <QStringList>

#include <algorithm>

class QApplication;

namespace Theme {

// The tokens, read-only after applyTheme. Fully opaque.
extern QColor background, bg2, bg3, surface, hover, pressed, border, borderSoft, text, text2, text3, onAccent, accent,
    accentHover, accentSoft, danger, success, warning;

// The six names offered to the user, "Default" first.
QStringList themeNames();
// The canonical name for a stored "appearance.theme" value: the name whose lower case equals it exactly,
// else "Default".
QString themeName(const QString& storedValue);
// Resolves the name ("Default" follows the system colour scheme) and copies the palette into the tokens.
void selectPalette(const QString& storedValue);
// selectPalette, then the Fusion style, the application palette and the filled style sheet.
void applyTheme(QApplication& app, const QString& storedValue);
// The style sheet with every placeholder replaced by the current tokens.
QString styleSheet();
bool isDarkPalette();

// The colour with its alpha set to `alpha`, clamped to 0..1.
inline QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

}  // namespace Theme
