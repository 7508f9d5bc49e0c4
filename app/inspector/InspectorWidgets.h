#pragma once
// Small widget makers shared by the inspector, its sections, the parameter rows and their panels, so
// every caption, icon button and rule of the inspector looks the same.
#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace InspectorWidgets {

// The driver's orange and the MIDI purple: fixed colours, not theme tokens.
inline const QColor kDriverOrange{0xf9, 0x73, 0x16};
inline const QColor kMidiPurple{0xa8, 0x55, 0xf7};

// The flat interface's parameter type that no row shows.
constexpr int kInternal = 4;

// An 8 pt caption in the colour on a transparent background.
QLabel* makeLabel(const QString& text, QWidget* parent, const QColor& colour);
// An 18 x 18 flat button with a 12 x 12 icon of the kind that shows the hover colour under the pointer.
QToolButton* makeIconButton(int kind, const QColor& colour, const QString& toolTip, QWidget* parent);
// The inspector's own icon button: auto-raise, icon in text2 at 14 x 14 (or `iconSize`).
QToolButton* makePanelIconButton(int kind, const QString& toolTip, QWidget* parent, int iconSize = 14);
// An outlined accent button for the inspector's actions.
QPushButton* makeActionButton(const QString& text, QWidget* parent);
// A one pixel line in the border colour.
QFrame* makeRule(QWidget* parent);
// A caption in text2, 8 pt ("Position", "Preset").
QLabel* makeSmallTitle(const QString& text, QWidget* parent);
// A section title in text2, semi-bold ("Crop", "Optional Effects").
QLabel* makeSectionTitle(const QString& text, QWidget* parent);
// Fills the widget's rounded rectangle with `fill` at `opacity`; a bordered panel gets a 1 px outline.
void paintPanelBackground(QWidget* widget, const QColor& fill, qreal opacity, bool bordered,
                          const QColor& borderColour = QColor());

}  // namespace InspectorWidgets
