// Library video sources read back from a workspace: the saved record comes back whole, and a saved
// file name that would leave the library folder is never played or downloaded.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/runtime/ConfigService.h"
#include "engine/library/LibraryService.h"
#include "engine/sources/LibrarySource.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/api/EngineFixture.h"
#include "tests/parameters/StdoutCapture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// Makes the record by serializing a real LibrarySource, so its shape is the one the class itself
// writes. The name goes unaltered into both the file name and the URL, which is how a name that
// climbs out of the folder gets into a record.
json savedSource(const std::string& id, const std::string& filename) {
    auto file = std::make_shared<LibraryFile>();
    file->id = "clip-1";
    file->name = "Clip";
    file->filename = filename;
    file->url = "https://127.0.0.1:1/files/" + filename;
    file->thumbnailUrl = "https://127.0.0.1:1/files/clip.jpg";
    file->thumbnailFilename = "clip.jpg";
    file->category = "Loops";
    LibrarySource source(id, file);
    return source.serialize();
}
}  // namespace

TEST_F(EngineTest, LibrarySourceComesBackFromAWorkspace) {
    const std::string folder = ConfigService::videosFolder();
    fs::create_directories(folder);
    // The clip must exist before the loop, since the first case expects Downloaded straight after
    // set-up. The file name is appended without a separator, so videosFolder() has to end in one.
    std::string make = "ffmpeg -loglevel error -y -f lavfi -i color=c=blue:s=64x36:r=10 -t 1 -pix_fmt yuv420p '" +
                       folder + "clip.mp4'";
    ASSERT_EQ(std::system(make.c_str()), 0);

    struct Case {
        const char* name;
        std::string filename;
        int32_t state;     // after set-up
        const char* line;  // expected in the log, or ""
    } cases[] = {
        {"on disk: plays at once", "clip.mp4", LibrarySource::Downloaded, ""},
        {"a name leaving the folder", "../clip.mp4", LibrarySource::Failed, "must stay inside the library folder"},
    };
    // Each case gets an id of its own, so the lookup after the second case cannot return the first
    // one's source.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "library-source-" + std::to_string(n++);
        json saved = savedSource(id, c.filename);
        EXPECT_EQ(saved["videoSourceType"], 8);
        EXPECT_EQ(saved["libraryFileId"], "clip-1");
        // The wait belongs inside the capture: it lets library tasks finish, so that what they log
        // is caught and the state read below is settled.
        std::string log = captureStdout([&] {
            VideoSourceService::getService()->makeVideoSourceFromJson(saved);
            LibraryService::getService()->waitForTasks();
        });
        auto source =
            std::dynamic_pointer_cast<LibrarySource>(VideoSourceService::getService()->videoSourceForId(id));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->downloadState.load(), c.state);
        // Holds for the refused name too: a failed source still writes its library record back
        // unchanged.
        EXPECT_EQ(source->serialize()["libraryFile"], saved["libraryFile"]);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    // The first parent_path() drops only the trailing separator and the second goes up one folder,
    // to where "../clip.mp4" would have led.
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path().parent_path() / "clip.mp4.part"));
}
