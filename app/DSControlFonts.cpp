/*
 * Starts from the widget's own font and overrides only the size, plus family and weight for the
 * monospace variant.
 */
#include "app/DSControlFonts.h"

#include <QWidget>

namespace DS {

QFont controlFont(const QWidget* widget, bool monospace) {
    QFont font = widget->font();
    font.setPixelSize(11);
    if (monospace) {
        font.setFamily("Consolas");
        font.setStyleHint(QFont::Monospace);
        font.setWeight(QFont::Medium);
    }
    return font;
}

}  // namespace DS
