/*
 * Checks the list of editor fonts, first against the shipped data folder, then against a temporary
 * one. Both tests share one FontLibrary instance, so each sets the data root before it loads.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/kit/ofUtils.h"
#include "engine/library/FontLibrary.h"
#include "tests/support/TestSupport.h"

namespace halcyra::test {
namespace {

TEST(FontLibraryTest, ShippedFontsIncludeRobotoAndTheWindowsFontWithTheirLicences) {
    ofSetDataPathRoot(dataDir());
    FontLibrary& library = FontLibrary::instance();
    library.loadEditorFonts();
    const auto& names = library.editorFontNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* wanted : {"Roboto", "windows"}) {
        const std::string path = library.editorFontPath(wanted);
        // Stops the test here, since the path checks below mean nothing for an empty path.
        ASSERT_FALSE(path.empty()) << wanted;
        EXPECT_TRUE(std::filesystem::path(path).is_absolute());
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
    }
    EXPECT_TRUE(library.editorFontPath("roboto").empty());  // letter case counts
    for (const char* licence : {"Roboto.copyright", "DejaVu.copyright", "LiberationSans.copyright"})
        EXPECT_TRUE(std::filesystem::is_regular_file(dataDir() / "fonts/licenses" / licence)) << licence;
}

TEST(FontLibraryTest, NamesStopAtTheLastDotAndASecondLoadDoesNotDuplicate) {
    TempDir data;
    const auto folder = data.path() / "fonts" / "editor";
    std::filesystem::create_directories(folder);
    // The files hold no font data, so they must be listed by name alone. They are written out of
    // order to show the sorting, and "Apex" has no dot to cut at.
    for (const char* file : {"Mono.Bold.ttf", "Zed.otf", "Apex"}) std::ofstream(folder / file) << "x";
    ofSetDataPathRoot(data.path());
    FontLibrary& library = FontLibrary::instance();
    library.loadEditorFonts();
    library.loadEditorFonts();
    // Exactly three names after two loads: a list that was appended to would hold six, and names
    // from an earlier test would show too.
    EXPECT_EQ(library.editorFontNames(), (std::vector<std::string>{"Apex", "Mono.Bold", "Zed"}));
    EXPECT_EQ(library.editorFontPath("Mono.Bold"), (folder / "Mono.Bold.ttf").string());
}

}  // namespace
}  // namespace halcyra::test
