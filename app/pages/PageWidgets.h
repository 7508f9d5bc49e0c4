#pragma once
// Pieces the strands, library and community pages share: the header's search and category buttons,
// the search row, the 1-pixel rule, the count text and the catalogue key's value.
#include <QString>

class QFrame;
class QLineEdit;
class QToolButton;
class QWidget;

namespace PageWidgets {

// The magnifier toggle of a page header (tooltip "Search").
QToolButton* searchButton(QWidget* parent);
// The chevron button that names the current choice and opens a menu below itself.
QToolButton* categoryButton(const QString& text, QWidget* parent);
// A hidden row holding a search field with the placeholder; wires the search button to show it
// (focusing the field) and to hide it again (clearing the field).
QWidget* searchRow(QToolButton* toggle, QLineEdit** edit, const QString& placeholder, QWidget* parent);
QFrame* rule(QWidget* parent);
// "1 strand", "2 strands", "0 strands".
QString countText(int count);
// The value of a catalogue key ("strand:ID" gives "ID").
QString keyValue(const QString& key);
// A name as a menu entry or button text shows it: Qt reads '&' there as a mnemonic marker, so a
// name's own ampersands are doubled ("Shapes & Solids" would read "Shapes _Solids").
QString plainMenuText(const QString& name);

}  // namespace PageWidgets
