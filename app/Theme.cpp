/*
 * Turns a stored theme value into the colours of the whole interface. applyTheme drives it:
 * selectPalette copies one built-in palette into the global tokens, and the application palette
 * and the style sheet are then built from those tokens, so the copy has to come first. Palette
 * rows and tokens() share one order and are matched by index alone. For "Default" the desktop's
 * scheme is read from the application palette, which applyTheme later replaces with its own, so
 * that reading has to happen before the replacement.
 */
#include "app/Theme.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleFactory>
#include <array>

namespace Theme {

// Default-constructed colours are invalid and their name() is "#000000", so selectPalette has to
// run before anything paints with these or calls styleSheet.
QColor background, bg2, bg3, surface, hover, pressed, border, borderSoft, text, text2, text3, onAccent, accent,
    accentHover, accentSoft, danger, success, warning;

namespace {

// Starts as true to agree with Midnight, the fallback; selectPalette sets it together with the
// tokens.
bool darkPalette = true;

// The name has to match an entry of themeNames() letter for letter, because selectPalette compares
// the two exactly.
struct ThemePalette {
    const char* name;
    bool isDark;
    // Values are 0xRRGGBB without alpha. A row with fewer than 18 still compiles: the rest become
    // 0, which is black.
    std::array<unsigned, 18> rgb;  // token order
};

// Token order: background, bg2, bg3, surface, hover, pressed, border, borderSoft, text, text2, text3,
// onAccent, accent, accentHover, accentSoft, danger, success, warning. The first is the fallback.
constexpr std::array<ThemePalette, 5> kPalettes{{
    {"Midnight",
     true,
     {0x0b0e14, 0x131720, 0x1c2130, 0x1e2433, 0x262d3f, 0x2e3650, 0x2d3548, 0x1e2433, 0xe6edf3, 0x8b949e, 0x6e7681,
      0xffffff, 0xf08c00, 0xffa033, 0x2d1e0a, 0xf85149, 0x3fb950, 0xd29922}},
    {"Daylight",
     false,
     {0xffffff, 0xf7f7f8, 0xededf0, 0xffffff, 0xf3f3f6, 0xe8e8ec, 0xe0e0e5, 0xededf0, 0x1a1a2e, 0x6b6b80, 0xa0a0b0,
      0xffffff, 0xf08c00, 0xffa033, 0xfff3e0, 0xe5484d, 0x1a7f37, 0xbf8700}},
    {"Ember",
     true,
     {0x151010, 0x1e1614, 0x2a201c, 0x2a201c, 0x352a25, 0x40342e, 0x3d302a, 0x2a201c, 0xf5ede8, 0xa89890, 0x8a7b72,
      0x151010, 0xf08c00, 0xffa033, 0x2d1e0a, 0xff6b6b, 0x69db7c, 0xffd43b}},
    {"Arctic",
     false,
     {0xf0f4f8, 0xe2e8f0, 0xcbd5e1, 0xffffff, 0xf1f5f9, 0xe2e8f0, 0xcbd5e1, 0xe2e8f0, 0x0f172a, 0x475569, 0x94a3b8,
      0xffffff, 0x0ea5e9, 0x0284c7, 0xe0f2fe, 0xef4444, 0x22c55e, 0xeab308}},
    {"Forest",
     true,
     {0x0c1510, 0x121f18, 0x1a2e22, 0x1a2e22, 0x223b2c, 0x2a4836, 0x2d4a38, 0x1a2e22, 0xd1e7dd, 0x8baa9a, 0x749584,
      0x0c1510, 0x34d399, 0x6ee7b7, 0x0a2618, 0xfb7185, 0x4ade80, 0xfbbf24}},
}};

// Entry i receives rgb[i]: index 12 is accent, 0xf08c00 in Midnight. Two entries swapped here
// still compile and trade their colours.
std::array<QColor*, 18> tokens() {
    return {&background, &bg2,   &bg3,      &surface, &hover,       &pressed,    &border, &borderSoft, &text,
            &text2,      &text3, &onAccent, &accent,  &accentHover, &accentSoft, &danger, &success,    &warning};
}

// Rule by rule; "@name" stands for a token's colour.
const char* const kStyleSheetTemplate = R"(QMainWindow, QDialog { background: @background; color: @text; }
QWidget { background: @bg2; color: @text; font-family: "Segoe UI"; font-size: 9pt; }
QLabel { background: transparent; }
QToolTip { background: @surface; color: @text; border: 1px solid @border; padding: 4px 6px; border-radius: 4px; }
QMenuBar { background: @bg2; color: @text; padding: 2px; border-bottom: 1px solid @border; }
QMenuBar::item { padding: 4px 10px; background: transparent; border-radius: 4px; }
QMenuBar::item:selected { background: @hover; }
QMenu { background: @surface; border: 1px solid @border; padding: 4px; border-radius: 6px; }
QMenu::item { padding: 5px 22px 5px 22px; border-radius: 4px; color: @text; }
QMenu::item:selected { background: @accent; color: @onAccent; }
QMenu::item:disabled { color: @text3; }
QMenu::separator { height: 1px; background: @border; margin: 4px 6px; }
QMenu::indicator { width: 12px; height: 12px; left: 6px; }
QPushButton { background: @surface; color: @text; border: 1px solid @border; padding: 5px 14px; border-radius: 6px; }
QPushButton:hover { background: @hover; }
QPushButton:pressed { background: @pressed; }
QPushButton:default { background: @accent; color: @onAccent; border: none; }
QPushButton:default:hover { background: @accentHover; }
QPushButton:disabled { color: @text3; }
QToolButton { background: transparent; color: @text2; border: none; border-radius: 6px; padding: 4px; }
QToolButton:hover { background: @hover; color: @text; }
QToolButton:checked { color: @accent; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox { background: @bg3; color: @text; border: 1px solid @border; border-radius: 5px; padding: 3px 6px; selection-background-color: @accent; selection-color: @onAccent; }
QLineEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus { border-color: @accent; }
QComboBox::drop-down { border: none; width: 18px; }
QComboBox QAbstractItemView { background: @surface; border: 1px solid @border; selection-background-color: @accent; }
QListWidget, QTreeWidget { background: @bg2; border: none; outline: 0; }
QListWidget::item:selected, QTreeWidget::item:selected { background: @accent; color: @onAccent; }
QScrollArea { border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @pressed; border-radius: 3px; min-height: 24px; }
QScrollBar::handle:vertical:hover { background: @border; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: @pressed; border-radius: 3px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QSplitter::handle { background: @border; }
QSplitter::handle:hover { background: @accent; }
)";

// The fonts the style sheet and the controls name are Windows fonts; fontconfig picks the nearest
// installed family, and these substitutions make the choice explicit where the families exist.
void addFontFallbacks() {
    QFont::insertSubstitutions("Segoe UI", {"DejaVu Sans", "Noto Sans", "Liberation Sans"});
    // Fixed-width families, so that text set in Consolas keeps its columns.
    QFont::insertSubstitutions("Consolas", {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono"});
}

// Qt 6.4 has no colour-scheme hint. Under a desktop session the platform theme's palette follows the
// desktop's scheme; without one (a bare X server) the scheme is undetermined, which counts as dark.
bool systemSchemeIsLight() {
    // Unset and set but empty both end here, and "Default" then becomes Midnight.
    if (qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP")) return false;
    const QPalette system = QGuiApplication::palette();
    // Comparing the background with its own text needs no fixed threshold: a window of lightness
    // 240 with text of 30 is light, 40 with 220 is dark. A tie counts as dark.
    return system.color(QPalette::Window).lightness() > system.color(QPalette::WindowText).lightness();
}

}  // namespace

// "Default" has no palette of its own. Any other name added here needs a row in kPalettes, or
// selectPalette falls back to Midnight for it.
QStringList themeNames() {
    return {"Default", "Midnight", "Daylight", "Ember", "Arctic", "Forest"};
}

QString themeName(const QString& storedValue) {
    // Just the list's side is lowered, so the stored value has to be lower case already: "ember"
    // gives "Ember", while "Ember" gives "Default".
    for (const QString& name : themeNames())
        if (name.toLower() == storedValue) return name;
    return "Default";
}

void selectPalette(const QString& storedValue) {
    QString name = themeName(storedValue);
    // Resolved before the search, since no row is called "Default".
    if (name == "Default") name = systemSchemeIsLight() ? "Daylight" : "Midnight";
    // Starting at the first row keeps the pointer valid even when no name matches.
    const ThemePalette* chosen = &kPalettes[0];
    for (const ThemePalette& palette : kPalettes)
        if (name == palette.name) chosen = &palette;
    auto targets = tokens();
    // Writes through the pointers into the globals: for "arctic", rgb[12] is 0x0ea5e9 and accent
    // becomes #0ea5e9. fromRgb ignores alpha and makes the colour opaque.
    for (size_t i = 0; i < targets.size(); ++i) *targets[i] = QColor::fromRgb(chosen->rgb[i]);
    // Taken from the table, not worked out from the colours, so a new row has to state it
    // correctly.
    darkPalette = chosen->isDark;
}

QString styleSheet() {
    // Longer placeholders first: "@text" is the beginning of "@text2" and "@text3".
    const std::pair<const char*, const QColor*> replacements[] = {
        {"@onAccent", &onAccent}, {"@background", &background}, {"@bg2", &bg2},         {"@bg3", &bg3},
        {"@surface", &surface},   {"@hover", &hover},           {"@pressed", &pressed}, {"@border", &border},
        {"@text3", &text3},       {"@text2", &text2},           {"@text", &text},       {"@accentHover", &accentHover},
        {"@accent", &accent},
    };
    QString sheet = kStyleSheetTemplate;
    // Plain text replacement in table order. With "@accent" ahead of "@accentHover", the latter
    // would turn into "#f08c00Hover" and break its rule. The inserted "#rrggbb" holds no "@", so
    // later passes leave it alone. A token missing from the table, such as borderSoft, needs an
    // entry before the template can use it, and that one has to precede "@border".
    for (const auto& [placeholder, colour] : replacements)
        sheet.replace(placeholder, colour->name(), Qt::CaseSensitive);
    return sheet;
}

void applyTheme(QApplication& app, const QString& storedValue) {
    // Everything below reads the tokens, through pointers or through styleSheet().
    selectPalette(storedValue);
    addFontFallbacks();
    app.setStyle(QStyleFactory::create("Fusion"));
    QPalette palette;
    const std::pair<QPalette::ColorRole, const QColor*> roles[] = {
        {QPalette::Window, &bg2},
        {QPalette::WindowText, &text},
        {QPalette::Base, &bg3},
        {QPalette::AlternateBase, &surface},
        {QPalette::Text, &text},
        {QPalette::Button, &surface},
        {QPalette::ButtonText, &text},
        {QPalette::Highlight, &accent},
        {QPalette::HighlightedText, &onAccent},
        {QPalette::ToolTipBase, &surface},
        {QPalette::ToolTipText, &text},
        {QPalette::PlaceholderText, &text3},
        {QPalette::Link, &accent},
    };
    // QPalette::All gives the disabled group the same colours as the active one; the dimmed text
    // of disabled buttons and menu items comes from the style sheet.
    for (const auto& [role, colour] : roles) palette.setBrush(QPalette::All, role, QBrush(*colour));
    app.setPalette(palette);
    // Where a rule of the sheet and the palette both colour a widget, the sheet wins; the palette
    // serves what the rules leave open.
    app.setStyleSheet(styleSheet());
}

bool isDarkPalette() {
    return darkPalette;
}

}  // namespace Theme
