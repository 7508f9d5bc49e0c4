// The video library: catalogue, thumbnails and resumable downloads against a real HTTPS server.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/EngineLoop.h"
#include "engine/library/LibraryService.h"
#include "tests/parameters/StdoutCapture.h"
#include "tests/support/WebTestServer.h"

namespace fs = std::filesystem;
using halcyra::test::WebTestServer;

namespace {
std::string randomBytes(size_t size) {
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
        HALCYRA_REQUIRE_SERVER(server);
    }

    nlohmann::json entry(const std::string& id, const std::string& file, const std::string& query = "") {
        return {{"id", id},
                {"name", "Clip " + id},
                {"filename", file},
                {"url", server.url("/files/" + file + query)},
                {"thumbnailUrl", server.url("/files/" + id + ".jpg")},
                {"thumbnailFilename", id + ".jpg"},
                {"category", "Loops"}};
    }

    // Publishes a catalogue and fetches it; waits for the thumbnail pass.
    void fetch(const nlohmann::json& catalogue) {
        server.setRoute("/api/media", 200, catalogue.dump());
        library->fetchLibraryFiles();
        library->waitForTasks();
    }

    halcyra::test::TempDir appData;
    WebTestServer server;
    LibraryService* library = LibraryService::getService();
};
}  // namespace

TEST_F(LibraryTest, CatalogueListsTheServersFilesAndRefusesEscapingNames) {
    server.putFile("b.jpg", "thumb-b");
    fetch(nlohmann::json::array({entry("b", "b.mp4"), entry("a", "a.mp4"), entry("x", "../escape.mp4")}));
    auto files = library->files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->id, "a");
    EXPECT_EQ(files[1]->id, "b");
    EXPECT_EQ(readFile(files[1]->thumbnailPath()), "thumb-b");
    EXPECT_FALSE(fs::exists(files[0]->thumbnailPath()));  // 404: not written
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "quennic_downloader/1.0");

    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* line;
    } unusable[] = {
        {"not JSON", 200, "<html>", "the reply is not JSON"},
        {"an id that is a number", 200, R"([{"id": 5}])", "entry 0 is unusable"},
        {"status 404", 404, "nope", "Failed to fetch library files. Status: 404"},
    };
    for (const Case& c : unusable) {
        SCOPED_TRACE(c.name);
        server.setRoute("/api/media", c.status, c.body);
        std::string log = captureStdout([&] { library->fetchLibraryFiles(); });
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(library->files().size(), 2u);  // the catalogue stays
    }
    setenv("HALCYRA_WEB_URL", ("http://" + server.host()).c_str(), 1);
    std::string log = captureStdout([&] { library->fetchLibraryFiles(); });
    EXPECT_NE(log.find("Error: Could not parse API HTTPS URL"), std::string::npos);
}

TEST_F(LibraryTest, DownloadWritesTheWholeFileWithProgress) {
    const std::string video = randomBytes(700000);
    server.putFile("clip.mp4", video);
    fetch(nlohmann::json::array({entry("c", "clip.mp4")}));
    auto file = library->fileForId("c");
    ASSERT_TRUE(file);
    EXPECT_FALSE(library->isOnDisk(file));
    std::atomic<bool> completed{false};
    std::string log = captureStdout([&] { library->downloadFile(file, [&] { completed = true; }); });
    EXPECT_EQ(readFile(file->localPath()), video);
    EXPECT_FALSE(fs::exists(file->partialPath()));
    EXPECT_TRUE(library->isOnDisk(file));
    EXPECT_FLOAT_EQ(file->progress.load(), 1.0f);
    EXPECT_FALSE(file->downloading.load());
    EXPECT_NE(log.find("Download Progress: 700000 / 700000 (100.0%)"), std::string::npos) << log;
    EXPECT_NE(log.find("Successfully downloaded file clip.mp4"), std::string::npos);
    EXPECT_EQ(log.find("Resuming download"), std::string::npos);
    EXPECT_EQ(server.requests().back().header("Range"), "");
    EngineLoop::instance().runTasks();  // the completion is queued to the engine thread
    EXPECT_TRUE(completed.load());
}

TEST_F(LibraryTest, PauseKeepsThePartAndAFreshTransferResumesWithRange) {
    const std::string video = randomBytes(2000000);
    server.putFile("long.mp4", video);
    fetch(nlohmann::json::array({entry("p", "long.mp4", "?slow=1")}));
    auto file = library->fileForId("p");
    ASSERT_TRUE(file);

    testing::internal::CaptureStdout();
    std::atomic<bool> completed{false};
    std::thread transfer([&] { library->downloadFile(file, [&] { completed = true; }); });
    while (file->bytesDownloaded < 100000 && transfer.joinable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A second transfer of the same video is refused while the first runs.
    library->downloadFile(file, {});
    library->pauseDownload(file);
    transfer.join();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("already running"), std::string::npos);
    EXPECT_NE(log.find("Pausing download for file long.mp4"), std::string::npos);
    EXPECT_NE(log.find("Download paused for file long.mp4"), std::string::npos);
    EXPECT_NE(log.find("Connection handling canceled (7)"), std::string::npos) << log;
    EXPECT_FALSE(file->downloading.load());
    EXPECT_TRUE(file->paused.load());
    EXPECT_FALSE(library->isOnDisk(file));  // a partial file never counts
    const uint64_t kept = fs::file_size(file->partialPath());
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(video.compare(0, kept, readFile(file->partialPath())), 0);

    // A new catalogue gives a fresh record, whose transfer resumes from the partial file.
    fetch(nlohmann::json::array({entry("p", "long.mp4")}));
    auto fresh = library->fileForId("p");
    log = captureStdout([&] { library->downloadFile(fresh, {}); });
    EXPECT_NE(log.find("Resuming download from byte " + std::to_string(kept)), std::string::npos);
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(readFile(fresh->localPath()), video);
    EXPECT_FALSE(completed.load());
}

TEST_F(LibraryTest, APausedRecordResumesWhenAskedAgain) {
    const std::string video = randomBytes(2000000);
    server.putFile("again.mp4", video);
    fetch(nlohmann::json::array({entry("a", "again.mp4", "?slow=1")}));
    auto file = library->fileForId("a");
    ASSERT_TRUE(file);
    std::thread transfer([&] { library->downloadFile(file, {}); });
    while (file->bytesDownloaded < 100000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    library->pauseDownload(file);
    transfer.join();
    ASSERT_TRUE(file->paused.load());
    const uint64_t kept = fs::file_size(file->partialPath());

    captureStdout([&] { library->downloadFile(file, {}); });
    EXPECT_FALSE(file->paused.load());
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(readFile(file->localPath()), video);
}

TEST_F(LibraryTest, FailedTransfersLeaveNothingCounted) {
    struct Case {
        const char* name;
        std::string url;
        const char* line;
    } cases[] = {
        {"plain http", "http://" + server.host() + "/files/none.mp4", "Error: Could not parse file HTTPS URL"},
        {"status 404", server.url("/files/none.mp4"), "Status: 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = std::make_shared<LibraryFile>();
        file->filename = "none.mp4";
        file->url = c.url;
        std::string log = captureStdout([&] { library->downloadFile(file, {}); });
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_FALSE(library->isOnDisk(file));
        EXPECT_FALSE(file->downloading.load());
    }
}
