// The icon and text entries of the flat interface, called as a client would (the engine thread is
// not running, so each entry runs at once on the caller's thread).
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/api/halcyra_engine.h"
#include "engine/graph/Command.h"
#include "engine/library/IconLibrary.h"
#include "engine/parameters/Parameter.h"
#include "engine/platform/CameraCapture.h"
#include "engine/sources/AnimatedTextSources.h"
#include "engine/sources/IconSource.h"
#include "tests/sources/SourceKindsFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;
using SourceStateEntriesTest = SourceKindsTest;

// The state owns three layers of heap memory: the text, each font name, and the array that holds
// the names. The names go before the array, since the array is the only way to reach them. The
// record's pointers and count keep their old values, so it must be filled again before it is read
// or freed once more.
void freeTextState(HLCTextSourceState& state) {
    std::free(state.text);
    for (int i = 0; i < state.fontCount; ++i) std::free(state.fontNames[i]);
    std::free(state.fontNames);
}

TEST_F(SourceStateEntriesTest, IconEntriesListTheLibraryAndSetOnlyValidIndexes) {
    sources->addVideoSource(sources->makeIconVideoSource("", {0, 0}, "icon", json(0)), "icon", json(0));
    HLCIconSourceState state = hlc_get_icon_source_state("icon");
    ASSERT_EQ(state.valid, 1);
    const auto icons = IconLibrary::instance().icons();
    ASSERT_EQ(state.iconCount, static_cast<int>(icons.size()));
    EXPECT_EQ(state.iconIndex, 0);
    // Index 2 here and index 4 below need a library of at least five icons.
    EXPECT_STREQ(state.iconNames[2], icons[2]->name.c_str());
    EXPECT_TRUE(std::filesystem::path(state.iconPaths[2]).is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(state.iconPaths[2]));
    EXPECT_STREQ(state.iconCategories[2], icons[2]->category.c_str());
    hlc_free_icon_source_state(&state);
    // The record itself lives on the test's stack and stays readable after the call; a null here
    // shows that the entry reset the record as well as releasing what it pointed to.
    EXPECT_EQ(state.iconNames, nullptr);
    hlc_free_icon_source_state(&state);  // twice, and a zero record: nothing happens
    HLCIconSourceState zero{};
    hlc_free_icon_source_state(&zero);
    hlc_free_icon_source_state(nullptr);

    hlc_set_icon_source_icon("icon", 4);
    auto source = std::static_pointer_cast<IconSource>(sources->videoSourceForId("icon"));
    EXPECT_EQ(source->iconSettings->icon->intValue, 4);
    // This compares pointers, so the texture must hold the library's own entry and not an equal
    // copy of it.
    EXPECT_EQ(source->imageTexture->icon, icons[4]);
    // These are the nearest values outside the range: one below the first index and one past the
    // last. Icon 4 is still selected, so an ignored call can be told from one that falls back to
    // icon 0.
    for (int bad : {-1, static_cast<int>(icons.size())}) hlc_set_icon_source_icon("icon", bad);
    hlc_set_icon_source_icon(nullptr, 1);
    EXPECT_EQ(source->iconSettings->icon->intValue, 4);
    EXPECT_EQ(hlc_get_icon_source_state("nothing").valid, 0);
    EXPECT_EQ(hlc_get_icon_source_state(nullptr).valid, 0);
}

TEST_F(SourceStateEntriesTest, TextEntriesServePlainTextSourcesOnly) {
    sources->addVideoSource(sources->makeTextVideoSource(VideoSourceType_Text, "T", {0, 0}, "text", json(0)), "text",
                            json(0));
    sources->addVideoSource(sources->makeTextVideoSource(VideoSourceType_Typewriter, "W", {0, 0}, "typed", json(0)),
                            "typed", json(0));
    HLCTextSourceState state = hlc_get_text_source_state("text");
    ASSERT_EQ(state.valid, 1);
    // The settings passed above are the number 0, not an object, so the values read here are the
    // defaults.
    EXPECT_STREQ(state.text, "Sample text");
    EXPECT_EQ(state.fontSize, 72);
    EXPECT_FLOAT_EQ(state.x, 0.1f);
    const auto& names = FontLibrary::instance().editorFontNames();
    ASSERT_EQ(state.fontCount, static_cast<int>(names.size()));
    EXPECT_STREQ(state.fontNames[state.fontIndex], "Roboto");
    // The same record is filled again below, which would overwrite these pointers and leak what
    // they own.
    freeTextState(state);

    hlc_set_text_source_text("text", "Hello");
    hlc_set_text_source_font_size("text", 30);
    hlc_set_text_source_font_index("text", 0);
    hlc_set_text_source_font_index("text", static_cast<int>(names.size()));  // the count itself: ignored
    hlc_set_text_source_position("text", 0.5f, 0.25f);
    hlc_set_text_source_text("text", nullptr);
    state = hlc_get_text_source_state("text");
    EXPECT_STREQ(state.text, "Hello");
    EXPECT_EQ(state.fontSize, 30);
    EXPECT_EQ(state.fontIndex, 0);
    EXPECT_FLOAT_EQ(state.y, 0.25f);
    freeTextState(state);
    auto text = std::static_pointer_cast<TextSource>(sources->videoSourceForId("text"));
    // No update() has run yet, so the font name follows the new index before the next frame is
    // drawn.
    EXPECT_EQ(text->displayText->fontName, names[0]);

    sources->update();
    hlc_center_text_source("text");
    // The x value is the text's origin as a share of the output width, so centring moves it left
    // of the 0.5 set above: a text 80 pixels wide on the 320 pixel output would start near 120,
    // which is 0.375.
    EXPECT_NE(text->displayText->x->value, 0.5f);
    sources->update();
    save("text_entries_centred", *text->fbo);

    // The typewriter is a text source, but not one these entries serve.
    EXPECT_EQ(hlc_get_text_source_state("typed").valid, 0);
    hlc_set_text_source_text("typed", "changed");
    hlc_set_text_source_font_index("typed", 0);
    // The state entry gives nothing for this source, so the ignored calls can only be checked on
    // the object itself.
    auto typed = std::static_pointer_cast<TextSource>(sources->videoSourceForId("typed"));
    EXPECT_EQ(typed->displayText->text, "Sample text");
    EXPECT_EQ(typed->displayText->fontName, "Roboto");
}

TEST_F(SourceStateEntriesTest, AddEntriesMakeEachKindThroughTheCommandStack) {
    setCameraCaptureFactory([] { return makeTestCameraCapture({}); });
    TempDir dir;
    // Sixteen pixels of four bytes each, 64 bytes in all, with every channel at 200, alpha
    // included.
    std::vector<uint8_t> px(4 * 4 * 4, 200);
    writePng(dir.path() / "grey.png", 4, 4, px);
    const std::string image = (dir.path() / "grey.png").string();
    struct Case {
        char* id;
        VideoSourceType kind;
        const char* name;
    };
    // Filling this array is what calls the add entries. A braced list is evaluated from left to
    // right, so the webcam is added last and is the one a single undo takes back.
    const Case cases[] = {
        {hlc_add_image_video_source(nullptr, image.c_str()), VideoSourceType_Image, "Image"},
        {hlc_add_icon_video_source("Anything"), VideoSourceType_Icon, "Icon"},
        {hlc_add_text_video_source(nullptr), VideoSourceType_Text, "Text"},
        {hlc_add_webcam_video_source("Desk", 0), VideoSourceType_Webcam, "Desk"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.id, nullptr);
        auto source = sources->videoSourceForId(c.id);
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(source->type, c.kind);
        EXPECT_EQ(source->sourceName, c.name);
        EXPECT_TRUE(source->fbo->isAllocated()) << c.name;  // set up when added
    }
    EXPECT_EQ(sources->allVideoSources().size(), 4u);
    CommandStack::instance().undo();  // the webcam goes
    EXPECT_FALSE(sources->videoSourceForId(cases[3].id));
    CommandStack::instance().redo();
    // The redone source answers to the id handed out before the undo, so an id a client has kept
    // works again.
    EXPECT_TRUE(sources->videoSourceForId(cases[3].id));
    // The ids belong to the caller and are looked up until the line above, so they are freed only
    // now.
    for (const Case& c : cases) std::free(c.id);
    setCameraCaptureFactory({});
}

}  // namespace
}  // namespace halcyra::test
