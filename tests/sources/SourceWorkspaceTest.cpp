// Every kind of this folder's sources through a workspace file and back, as the program saves and
// opens one through the flat interface.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/api/halcyra_engine.h"
#include "engine/gui/GraphGui.h"
#include "engine/parameters/Parameter.h"
#include "engine/platform/CameraCapture.h"
#include "engine/sources/AnimatedTextSources.h"
#include "engine/sources/IconSource.h"
#include "engine/sources/ImageSource.h"
#include "engine/sources/WebcamSource.h"
#include "tests/sources/SourceKindsFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;
using SourceWorkspaceTest = SourceKindsTest;

// The sources are given their settings before they are added, then the whole configuration is
// compared before saving and after loading. A few loaded objects are also looked at directly,
// because two equal configurations would not show a setting that is absent from both.
TEST_F(SourceWorkspaceTest, EveryKindComesBackFromAWorkspaceFileWithItsSettings) {
    // The factory outlives the test, so it is set before the webcam source is made and taken away
    // again on the last line.
    setCameraCaptureFactory([] { return makeTestCameraCapture({}); });
    TempDir dir;
    setenv("HALCYRA_APPDATA", dir.path().c_str(), 1);  // whatever the configuration writes stays here
    auto add = [&](const std::shared_ptr<VideoSource>& source) {
        sources->addVideoSource(source, source->id, json(0));
    };

    auto text = std::static_pointer_cast<TextSource>(
        sources->makeTextVideoSource(VideoSourceType_Text, "Title", {1, 2}, "a-text", json(0)));
    text->displayText->text = "Workspace";
    text->displayText->background->setBoolValue(true);
    text->displayText->backgroundColor->setColor(0.5f, 0, 0, 1);
    add(text);
    auto typed = std::static_pointer_cast<TypewriterTextSource>(
        sources->makeTextVideoSource(VideoSourceType_Typewriter, "Typed", {3, 4}, "b-typed", json(0)));
    typed->hold->value = 4;
    add(typed);
    auto rolled = std::static_pointer_cast<ScrollingTextSource>(
        sources->makeTextVideoSource(VideoSourceType_ScrollingText, "Rolled", {5, 6}, "c-rolled", json(0)));
    rolled->reverse->boolValue = true;
    add(rolled);
    auto image = std::static_pointer_cast<ImageSource>(sources->makeImageVideoSource(
        "Picture", (dataDir() / "shaders/textures/Granite.png").string(), {7, 8}, "d-image", json(0)));
    image->mode->intValue = 2;
    image->verticalFlip->boolValue = true;
    add(image);
    auto icon = std::static_pointer_cast<IconSource>(sources->makeIconVideoSource("", {9, 10}, "e-icon", json(0)));
    icon->iconSettings->icon->setValue(5);
    add(icon);
    auto camera =
        std::static_pointer_cast<WebcamSource>(sources->makeWebcamVideoSource("Cam", 0, {11, 12}, "f-cam", json(0)));
    camera->webcamSettings->crop.scale->value = 0.5f;
    add(camera);
    sources->update();

    // This is a copy held by the test, so clearing the graph below does not touch it.
    const json before = sources->config();
    const std::string file = (dir.path() / "Sources.json").string();
    hlc_save_workspace_to_path(file.c_str(), "Sources");
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    // Without this the six sources would still be there, and the checks after the load would pass
    // even if the file brought nothing back.
    hlc_clear_graph();
    EXPECT_TRUE(sources->allVideoSources().empty());
    ASSERT_TRUE(hlc_load_workspace(file.c_str()));
    EXPECT_EQ(sources->allVideoSources().size(), 6u);
    EXPECT_EQ(sources->config(), before);
    sources->update();  // every kind draws after loading

    // The casts above could be static because the test had just made those objects. Here the kind
    // comes from the file, so a wrong one must give null and stop the test.
    auto loadedText = std::dynamic_pointer_cast<TextSource>(sources->videoSourceForId("a-text"));
    ASSERT_TRUE(loadedText);
    save("workspace_text", *loadedText->fbo);
    // Half red is 0.5 * 255 = 127.5, read back as about 128. The pixel at (2, 2) lies left of the
    // text, whose default origin is 0.1 * 320 = 32, so only the background shows there.
    EXPECT_TRUE(near(at(pixels(*loadedText->fbo), loadedText->fbo->getWidth(), 2, 2), {128, 0, 0, 255},
                     2));  // saved background
    auto loadedIcon = std::dynamic_pointer_cast<IconSource>(sources->videoSourceForId("e-icon"));
    ASSERT_TRUE(loadedIcon);
    EXPECT_EQ(loadedIcon->iconSettings->icon->intValue, 5);
    EXPECT_EQ(loadedIcon->sourceName, "Icon");
    setCameraCaptureFactory({});
}

// Nothing in the program keeps node views, but a host that does decides the saved position and
// receives a loaded one; removing the source takes its view out of the selection.
TEST_F(SourceWorkspaceTest, ANodeViewGivesTheSavedPositionAndTakesTheLoadedOne) {
    GraphGui& gui = *GraphGui::instance();
    sources->addVideoSource(sources->makeTextVideoSource(VideoSourceType_Text, "Title", {1, 2}, "v-text", json(0)),
                            "v-text", json(0));
    EXPECT_EQ(sources->config()["v-text"]["x"], 1.0);  // no view: the node's own position

    // The view map, the selection and this variable share one object, so the test sees a position
    // written by the load and can still use the view after the source is gone.
    auto view = std::make_shared<NodeView>(NodeView{100, 200});
    gui.nodeViews["v-text"] = view;
    gui.selection.insert(view);
    json saved = sources->config()["v-text"];
    EXPECT_EQ(saved["x"], 100.0);
    EXPECT_EQ(saved["y"], 200.0);

    sources->removeVideoSource("v-text");
    EXPECT_EQ(gui.selection.count(view), 0u);
    // Keeping the entry lets a source made again under the same id find its view, which the load
    // below relies on.
    EXPECT_EQ(gui.nodeViewFor("v-text"), view);  // the entry stays

    // The new numbers differ from the view's 100 and 200, so a load that left the view alone would
    // fail the checks.
    saved["x"] = 7.0;
    saved["y"] = 9.0;
    sources->makeVideoSourceFromJson(saved);
    EXPECT_EQ(view->x, 7);
    EXPECT_EQ(view->y, 9);
    // The GraphGui instance is shared with other tests, and a view left in it would decide the
    // saved position of a later source with this id.
    gui.nodeViews.erase("v-text");
    sources->removeVideoSource("v-text");
}

}  // namespace
}  // namespace halcyra::test
