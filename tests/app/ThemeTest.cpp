// The palettes, the theme name rules and the filled style sheet.
#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QtTest>

#include "app/Theme.h"

// Checks the name lookup as a table of rows, then the colours that Theme keeps in static members,
// and last what reaches the running application. Selecting a palette overwrites those shared
// colours, so each case that reads them selects its own palette first and none relies on what an
// earlier case left behind.
class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void storedNamesResolveOnlyInLowerCase_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("arctic") << "arctic"
                                << "Arctic";
        QTest::newRow("forest") << "forest"
                                << "Forest";
        QTest::newRow("default") << "default"
                                 << "Default";
        // Matching is case sensitive: "ember" is a stored palette name, but "Ember" falls back to
        // Default just like an empty or unknown name.
        QTest::newRow("capitals") << "Ember"
                                  << "Default";
        QTest::newRow("empty") << ""
                               << "Default";
        QTest::newRow("unknown") << "neon"
                                 << "Default";
    }
    void storedNamesResolveOnlyInLowerCase() {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QCOMPARE(Theme::themeName(stored), name);
    }

    void everyPaletteFillsEveryTokenAndItsDarkFlag() {
        const QList<std::pair<QString, bool>> palettes = {
            {"midnight", true}, {"daylight", false}, {"ember", true}, {"arctic", false}, {"forest", true}};
        QSet<QRgb> backgrounds;
        for (const auto& [stored, dark] : palettes) {
            Theme::selectPalette(stored);
            QCOMPARE(Theme::isDarkPalette(), dark);
            // The pointers lead to the static colours themselves, so each round reads what
            // selectPalette has just written.
            for (const QColor* token :
                 {&Theme::background, &Theme::bg2, &Theme::bg3, &Theme::surface, &Theme::hover, &Theme::pressed,
                  &Theme::border, &Theme::borderSoft, &Theme::text, &Theme::text2, &Theme::text3, &Theme::onAccent,
                  &Theme::accent, &Theme::accentHover, &Theme::accentSoft, &Theme::danger, &Theme::success,
                  &Theme::warning}) {
                // A default-constructed QColor is invalid yet reports alpha 255, so the opacity
                // check alone would let an unfilled token pass.
                QVERIFY(token->isValid());
                QCOMPARE(token->alpha(), 255);
            }
            // Dark palettes have dark backgrounds and light text, light ones the reverse.
            QCOMPARE(Theme::background.lightness() < Theme::text.lightness(), dark);
            backgrounds.insert(Theme::background.rgb());
        }
        // The set drops duplicates: two palettes with the same background would leave four
        // entries.
        QCOMPARE(backgrounds.size(), 5);
    }

    void defaultWithoutADesktopSchemeIsMidnight() {
        // Keeps the desktop running the test from influencing the default; the variable stays
        // unset for the rest of the process.
        qunsetenv("XDG_CURRENT_DESKTOP");
        Theme::selectPalette("default");
        QCOMPARE(Theme::background.name(), QString("#0b0e14"));
        QVERIFY(Theme::isDarkPalette());
    }

    void arcticFillsPaletteAndStyleSheet() {
        Theme::applyTheme(*qApp, "arctic");
        QCOMPARE(qApp->palette().color(QPalette::Highlight).name(), QString("#0ea5e9"));
        QCOMPARE(qApp->palette().color(QPalette::Window), Theme::bg2);
        const QString sheet = qApp->styleSheet();
        // Tokens are written as @name in the sheet, so a remaining @ means one was not replaced.
        QVERIFY(!sheet.contains('@'));
        // "@text2" must not have been cut into "@text" + "2".
        QVERIFY(sheet.contains("color: #475569"));
        QVERIFY(sheet.contains("QPushButton:default:hover { background: #0284c7; }"));
    }
};

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
