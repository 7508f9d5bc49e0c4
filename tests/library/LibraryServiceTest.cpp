// The video library: catalogue, thumbnails and resumable downloads against a real HTTPS server.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/runtime/ConfigService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/library/LibraryService.h"
#include "tests/parameters/StdoutCapture.h"
#include "tests/sources/MuxedClips.h"
#include "tests/sources/VideoClipSupport.h"
#include "tests/support/SmallDisk.h"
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

// The bytes of a real clip of about a megabyte with sound, made by ffmpeg in `folder` as `name`
// (its container by the extension) with `options` for the muxer; empty when it made none.
std::string clipBytes(const halcyra::test::TempDir& folder, const std::string& name = "clip.mp4",
                      const std::string& options = "") {
    const std::string path = halcyra::test::makeClip(
        folder, name,
        "-f lavfi -i testsrc2=s=320x240:r=25:d=4 -f lavfi -i sine=f=440:d=4 -c:v libx264 -b:v 2M -pix_fmt yuv420p "
        "-c:a aac " +
            options);
    return path.empty() ? std::string() : readFile(path);
}

// How many times "Error: " appears in `log`.
size_t errorCount(const std::string& log) {
    size_t errors = 0;
    for (size_t at = log.find("Error: "); at != std::string::npos; at = log.find("Error: ", at + 1)) errors++;
    return errors;
}

// A download refused as no whole video: no success, and one error line that names the file, its
// address and why.
void expectRefused(const std::string& log, const LibraryFile& file, const std::string& reason) {
    EXPECT_EQ(log.find("Successfully downloaded"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: Failed to download file " + file.filename + ". URL: " + file.url +
                       ". The answer is not a whole video that can be played: " + reason),
              std::string::npos)
        << log;
    EXPECT_EQ(errorCount(log), 1u) << log;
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

    // Publishes `video` as the only entry of the catalogue, "r"; its record, or null.
    std::shared_ptr<LibraryFile> publish(const std::string& name, const std::string& video, const std::string& query) {
        server.putFile(name, video);
        fetch(nlohmann::json::array({entry("r", name, query)}));
        return library->fileForId("r");
    }

    // The same with `part` on disk as its partial file.
    std::shared_ptr<LibraryFile> publishWithPart(const std::string& name, const std::string& video,
                                                 const std::string& query, const std::string& part) {
        auto file = publish(name, video, query);
        if (!file) return nullptr;
        fs::create_directories(fs::path(file->partialPath()).parent_path());
        std::ofstream(file->partialPath(), std::ios::binary) << part;
        return file;
    }

    // Downloads `file` (served slowly) on a thread of its own and pauses it once 100 kB are in;
    // `whileRunning` runs just before the pause. Returns when the transfer has ended.
    void downloadAndPause(const std::shared_ptr<LibraryFile>& file, std::function<void()> onComplete,
                          const std::function<void()>& whileRunning = {}) {
        std::thread transfer([&] { library->downloadFile(file, std::move(onComplete)); });
        while (file->bytesDownloaded < 100000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (whileRunning) whileRunning();
        library->pauseDownload(file);
        transfer.join();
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
        std::string line;
    } unusable[] = {
        {"not JSON", 200, "<html>", "the reply is not JSON"},
        {"an id that is a number", 200, R"([{"id": 5}])", "entry 0 is unusable"},
        {"status 404", 404, "nope", "Failed to fetch library files. Status: 404"},
        {"nested too deep", 200, std::string(100000, '[') + std::string(100000, ']'),
         "the reply is not JSON (nested deeper than 128 levels)"},
        {"larger than a catalogue can be", 200, std::string(17u << 20, ' '), "Reply too large (14)"},
        {"a long error page is cut in the log", 500, std::string(5000, 'e'), std::string(512, 'e') + " [...]"},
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
    halcyra::test::TempDir media;
    const std::string video = clipBytes(media);
    HALCYRA_REQUIRE_CLIP(video);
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
    const std::string size = std::to_string(video.size());
    EXPECT_NE(log.find("Download Progress: " + size + " / " + size + " (100.0%)"), std::string::npos) << log;
    EXPECT_NE(log.find("Successfully downloaded file clip.mp4"), std::string::npos);
    EXPECT_EQ(log.find("Resuming download"), std::string::npos);
    EXPECT_EQ(server.requests().back().header("Range"), "");
    EngineLoop::instance().runTasks();  // the completion is queued to the engine thread
    EXPECT_TRUE(completed.load());
}

TEST_F(LibraryTest, PauseKeepsThePartAndAFreshTransferResumesWithRange) {
    halcyra::test::TempDir media;
    const std::string video = clipBytes(media);
    HALCYRA_REQUIRE_CLIP(video);
    auto file = publish("long.mp4", video, "?slow=1");
    ASSERT_TRUE(file);

    testing::internal::CaptureStdout();
    std::atomic<bool> completed{false};
    // A second transfer of the same video is refused while the first runs.
    downloadAndPause(file, [&] { completed = true; }, [&] { library->downloadFile(file, {}); });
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
    fetch(nlohmann::json::array({entry("r", "long.mp4")}));
    auto fresh = library->fileForId("r");
    log = captureStdout([&] { library->downloadFile(fresh, {}); });
    EXPECT_NE(log.find("Resuming download from byte " + std::to_string(kept)), std::string::npos);
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(readFile(fresh->localPath()), video);
    EXPECT_FALSE(completed.load());
}

TEST_F(LibraryTest, APausedRecordResumesWhenAskedAgain) {
    halcyra::test::TempDir media;
    const std::string video = clipBytes(media);
    HALCYRA_REQUIRE_CLIP(video);
    auto file = publish("again.mp4", video, "?slow=1");
    ASSERT_TRUE(file);
    downloadAndPause(file, {});
    ASSERT_TRUE(file->paused.load());
    const uint64_t kept = fs::file_size(file->partialPath());

    captureStdout([&] { library->downloadFile(file, {}); });
    EXPECT_FALSE(file->paused.load());
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(server.requests().back().header("If-Range"), "\"" + std::to_string(video.size()) + "\"");  // the part's ETag
    EXPECT_EQ(readFile(file->localPath()), video);
}

TEST_F(LibraryTest, AResumedPartGrowsOnlyWithTheBytesThatFollowIt) {
    halcyra::test::TempDir media;
    const std::string video = clipBytes(media);
    const std::string newer = clipBytes(media, "newer.mkv");
    HALCYRA_REQUIRE_CLIP(video);
    HALCYRA_REQUIRE_CLIP(newer);
    ASSERT_GT(video.size(), 300000u);
    ASSERT_NE(newer.size(), video.size());  // the server's ETag is the size
    const std::string part = video.substr(0, 300000);
    struct Case {
        const char* name;
        std::string query;
        std::string onDisk;  // the partial file before the transfer
        const char* line;
        size_t requests;
    } cases[] = {
        {"a range that continues the part is appended", "", part, "Successfully downloaded", 1},
        {"the whole file sent as a range replaces the part", "?range=whole", part, "Successfully downloaded", 1},
        {"a range from elsewhere starts the file again", "?range=elsewhere", part, "cannot resume", 2},
        {"416 with the part's length finishes it", "", video, "Successfully downloaded", 1},
        {"416 with another length starts the file again", "", video + "tail", "cannot resume", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = publishWithPart("r" + std::to_string(n++) + ".mp4", video, c.query, c.onDisk);
        ASSERT_TRUE(file);
        const size_t before = server.requests().size();
        std::string log = captureStdout([&] { library->downloadFile(file, {}); });
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(readFile(file->localPath()), video);
        EXPECT_FALSE(fs::exists(file->partialPath()));
        auto requests = server.requests();
        ASSERT_EQ(requests.size() - before, c.requests);
        EXPECT_EQ(requests[before].header("Range"), "bytes=" + std::to_string(c.onDisk.size()) + "-");
        if (c.requests == 2) {
            EXPECT_EQ(requests.back().header("Range"), "");
        }
    }

    // The file changed on the server since the part was written: If-Range brings the new one whole.
    server.putFile("changed.mp4", video);
    fetch(nlohmann::json::array({entry("c", "changed.mp4", "?slow=1")}));
    auto file = library->fileForId("c");
    std::thread transfer([&] { captureStdout([&] { library->downloadFile(file, {}); }); });
    while (file->bytesDownloaded < 50000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    library->pauseDownload(file);
    transfer.join();
    server.putFile("changed.mp4", newer);
    captureStdout([&] { library->downloadFile(file, {}); });
    EXPECT_EQ(server.requests().back().header("If-Range"), "\"" + std::to_string(video.size()) + "\"");
    EXPECT_EQ(readFile(file->localPath()), newer);
}

TEST_F(LibraryTest, NoNameOfTheCatalogueTakesAnotherEntrysFile) {
    auto thief = entry("t", "t.mp4");
    thief["thumbnailFilename"] = "v.mp4";  // the video of entry v
    auto partial = entry("p", "v.mp4.part");  // the partial name of entry v
    std::string log = captureStdout([&] { fetch(nlohmann::json::array({entry("v", "v.mp4"), thief, partial})); });
    auto files = library->files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]->id, "v");
    EXPECT_NE(log.find("Skipping library file t: its file names would take another file's place"), std::string::npos);
    EXPECT_NE(log.find("Skipping library file p: its file names would take another file's place"), std::string::npos);
}

TEST_F(LibraryTest, ASecondCallerOfARunningTransferHearsOfItsCompletion) {
    halcyra::test::TempDir media;
    const std::string video = clipBytes(media);
    HALCYRA_REQUIRE_CLIP(video);
    server.putFile("shared.mp4", video);
    fetch(nlohmann::json::array({entry("s", "shared.mp4", "?slow=1")}));
    auto file = library->fileForId("s");
    for (bool isFirstPaused : {false, true}) {
        SCOPED_TRACE(isFirstPaused ? "the first caller pauses" : "the first caller completes");
        std::error_code ec;
        fs::remove(file->localPath(), ec);
        fs::remove(file->partialPath(), ec);
        file->bytesDownloaded = 0;
        std::atomic<int> first{0}, second{0};
        testing::internal::CaptureStdout();
        std::thread transfer([&] { library->downloadFile(file, [&] { ++first; }); });
        while (file->bytesDownloaded < 50000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        library->downloadFile(file, [&] { ++second; });  // returns at once: the transfer runs
        if (isFirstPaused) library->pauseDownload(file);
        transfer.join();
        library->waitForTasks();  // after a pause, the second caller's own transfer
        std::string log = testing::internal::GetCapturedStdout();
        EngineLoop::instance().runTasks();
        EXPECT_EQ(first.load(), isFirstPaused ? 0 : 1);
        EXPECT_EQ(second.load(), 1) << log;
        EXPECT_EQ(readFile(file->localPath()), video);
    }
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

TEST_F(LibraryTest, AnAnswerThatDoesNotMatchItsRangeNeverCompletesAClip) {
    // A real clip: a download without a length is kept only when it is a whole video.
    halcyra::test::TempDir media;
    const std::string video = clipBytes(media);
    HALCYRA_REQUIRE_CLIP(video);
    ASSERT_GT(video.size(), 300000u);
    const std::string part = video.substr(0, 300000);
    struct Case {
        const char* name;
        std::string query;
        bool isWhole;  // the restarted download brings the video
    } cases[] = {
        {"the whole file as the body of a range", "?range=overlong", true},
        {"the same without a length, found as the bytes come", "?range=overlong&nolength=1", true},
        {"every answer longer than its range", "?range=always-overlong&nolength=1", false},
        {"every answer announcing more than its range", "?range=always-overlong", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = publishWithPart("m" + std::to_string(n++) + ".mp4", video, c.query, part);
        ASSERT_TRUE(file);
        const size_t before = server.requests().size();
        std::string log = captureStdout([&] { library->downloadFile(file, {}); });
        EXPECT_NE(log.find("does not match what it announced"), std::string::npos) << log;
        ASSERT_EQ(server.requests().size() - before, 2u);  // restarted once from the first byte
        EXPECT_EQ(server.requests().back().header("Range"), "");
        EXPECT_FALSE(fs::exists(file->partialPath()));
        if (c.isWhole) {
            EXPECT_EQ(readFile(file->localPath()), video);
        } else {
            EXPECT_FALSE(fs::exists(file->localPath()));
            EXPECT_EQ(log.find("Successfully downloaded"), std::string::npos);
            // One line for the failure after the line of the restart.
            EXPECT_EQ(errorCount(log), 1u) << log;
        }
    }
}

TEST_F(LibraryTest, AClipWithoutAnEndStopsAtItsCeilingAndDropsItsPart) {
    library->setClipCeiling(4u << 20);
    auto file = std::make_shared<LibraryFile>();
    file->filename = "endless.mp4";
    file->url = server.url("/big?mb=64&nolength=1");
    std::string log = captureStdout([&] { library->downloadFile(file, {}); });
    library->setClipCeiling(LibraryService::defaultClipCeilingBytes);
    EXPECT_NE(log.find("Error: Stopped downloading endless.mp4 at"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(file->partialPath()));
    EXPECT_FALSE(library->isOnDisk(file));
    EXPECT_FALSE(file->downloading.load());
    // Progress is told once a second, not once a chunk.
    size_t lines = 0;
    for (size_t at = log.find("Download Progress"); at != std::string::npos; at = log.find("Download Progress", at + 1))
        lines++;
    EXPECT_LE(lines, 10u) << log;
}

// An answer without a length may end anywhere and hold anything, so what it leaves is kept only
// when it is a whole video: junk, or a clip that the server's close cut short anywhere (a header
// that indexes every sample opens however early the cut came; a live recording, an Ogg or a program
// stream states no length at all), ends with one line and no file, and a whole clip completes,
// however long it runs.
TEST_F(LibraryTest, ADownloadWithoutALengthIsKeptOnlyWhenItIsAVideo) {
    halcyra::test::TempDir media;
    const std::string indexAtTheEnd = clipBytes(media);
    const std::string indexFirst = clipBytes(media, "faststart.mp4", "-movflags +faststart");
    const std::string matroska = clipBytes(media, "clip.mkv");
    const std::string liveWebm = readFile(halcyra::test::makeTenMinuteClip(media, "live.webm"));
    const std::string fragmented = readFile(halcyra::test::makeTenMinuteClip(media, "fragmented.mp4"));
    const std::string ogg = clipBytes(media, "clip.ogg", "-c:v libtheora -c:a libvorbis");
    // FFmpeg's muxers leave out the end code that the standard closes a program stream with; a VOB's
    // packs have MPEG-2 headers, an .mpg's MPEG-1 ones.
    const std::string programStream = clipBytes(media, "clip.mpg", "-c:v mpeg2video -c:a mp2");
    const std::string vob = clipBytes(media, "clip.vob", "-c:v mpeg2video -c:a mp2");
    const std::string sound = readFile(halcyra::test::makeClip(media, "sound.m4a", "-f lavfi -i sine=d=3 -c:a aac"));
    for (const std::string* clip :
         {&indexAtTheEnd, &indexFirst, &matroska, &liveWebm, &fragmented, &ogg, &programStream, &vob, &sound})
        HALCYRA_REQUIRE_CLIP(*clip);
    const std::string endCode("\x00\x00\x01\xB9", 4);
    auto firstPart = [](const std::string& clip, double share) {
        return clip.substr(0, static_cast<size_t>(static_cast<double>(clip.size()) * share));
    };
    // Cut 1000 bytes into the 2048-byte pack at `share` of the clip: a cut between packs looks whole.
    auto insideAPack = [](const std::string& clip, double share) {
        return clip.substr(0, static_cast<size_t>(static_cast<double>(clip.size()) * share) / 2048 * 2048 + 1000);
    };
    struct Case {
        const char* name;
        std::string body;
        const char* reason;  // why it is dropped; null: it is kept
    } cases[] = {
        {"junk", randomBytes(3u << 20), "it does not open as a video"},
        {"sound alone", sound, "it holds no video that can be played"},
        {"index first, cut at half", firstPart(indexFirst, 0.5), "its index names bytes up to "},
        {"index first, cut at 99 %", firstPart(indexFirst, 0.99), "its index names bytes up to "},
        {"index first, whole", indexFirst, nullptr},
        {"index at the end, cut at half", firstPart(indexAtTheEnd, 0.5), "it does not open as a video"},
        {"index at the end, cut at 99 %", firstPart(indexAtTheEnd, 0.99), "it does not open as a video"},
        {"index at the end, whole", indexAtTheEnd, nullptr},
        {"Matroska, cut at half", firstPart(matroska, 0.5), "it ends inside an element"},
        {"Matroska, whole", matroska, nullptr},
        {"ten-minute live WebM, cut at half", firstPart(liveWebm, 0.5), "it ends inside an element"},
        {"ten-minute live WebM, cut at 99 %", firstPart(liveWebm, 0.99), "it ends inside an element"},
        {"ten-minute live WebM, whole", liveWebm, nullptr},
        {"ten-minute fragmented MP4, cut at half", firstPart(fragmented, 0.5), "its index names bytes up to "},
        {"ten-minute fragmented MP4, cut at 99 %", firstPart(fragmented, 0.99), "its index names bytes up to "},
        {"ten-minute fragmented MP4, whole", fragmented, nullptr},
        {"Ogg, cut at half", firstPart(ogg, 0.5), "it ends inside a page"},
        {"Ogg, cut at 99 %", firstPart(ogg, 0.99), "it ends inside a page"},
        {"Ogg, whole", ogg, nullptr},
        {"program stream, cut at half", insideAPack(programStream, 0.5), "it ends inside a pack"},
        {"program stream, cut at 99 %", insideAPack(programStream, 0.99), "it ends inside a pack"},
        {"program stream as FFmpeg writes it, whole", programStream, nullptr},
        {"program stream with its end code, whole", programStream + endCode, nullptr},
        {"VOB, cut at 99 %", insideAPack(vob, 0.99), "it ends inside a pack"},
        {"VOB, whole", vob, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool isKept = c.reason == nullptr;
        auto file = publish("u" + std::to_string(n++) + ".mp4", c.body, "?nolength=1");
        ASSERT_TRUE(file);
        std::atomic<bool> completed{false};
        std::string log = captureStdout([&] { library->downloadFile(file, [&] { completed = true; }); });
        EngineLoop::instance().runTasks();
        EXPECT_FALSE(fs::exists(file->partialPath()));
        EXPECT_FALSE(file->downloading.load());
        EXPECT_EQ(completed.load(), isKept);
        EXPECT_EQ(library->isOnDisk(file), isKept);
        if (isKept) {
            EXPECT_EQ(readFile(file->localPath()), c.body);
            EXPECT_NE(log.find("Successfully downloaded file " + file->filename), std::string::npos) << log;
        } else {
            expectRefused(log, *file, c.reason);
            EXPECT_FLOAT_EQ(file->progress.load(), 0.0f);
        }
    }
}

// HTTP tells a chunked answer whole by its last chunk: a whole clip sent so is kept as it came,
// whatever its container's last bytes look like, and one cut before its last chunk is a failed
// transfer with one line and no video, however whole its bytes look.
TEST_F(LibraryTest, AChunkedAnswerIsWholeExactlyWhenItsLastChunkCame) {
    halcyra::test::TempDir media;
    const std::string mp4 = clipBytes(media);
    const std::string flvPath = halcyra::test::makeClip(
        media, "clip.flv", "-i '" + (media.path() / "clip.mp4").string() + "' -c copy -f flv");
    HALCYRA_REQUIRE_CLIP(mp4);
    HALCYRA_REQUIRE_CLIP(flvPath);
    const std::string flv = readFile(flvPath);
    const std::string strayAfterTheLastBox = mp4 + randomBytes(3000);
    struct Case {
        const char* name;
        std::string body;
        const char* query;
        bool isKept;
    } cases[] = {
        {"MP4 with stray bytes after its last box", strayAfterTheLastBox, "?chunked=1", true},
        {"H.264 FLV by stream copy", flv, "?chunked=1", true},
        {"MP4 with stray bytes, every byte but no last chunk", strayAfterTheLastBox, "?chunked=cut", false},
        {"H.264 FLV, no last chunk", flv, "?chunked=cut", false},
        {"H.264 FLV, half of it and no last chunk", flv, "?chunked=half", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = publish("k" + std::to_string(n++) + ".mp4", c.body, c.query);
        ASSERT_TRUE(file);
        std::atomic<int> completed{0}, failed{0};
        std::string log = captureStdout([&] { library->downloadFile(file, [&] { completed++; }, [&] { failed++; }); });
        EngineLoop::instance().runTasks();
        EXPECT_EQ(server.requests().back().header("Range"), "");
        EXPECT_FALSE(file->downloading.load());
        EXPECT_EQ(completed.load(), c.isKept ? 1 : 0);
        EXPECT_EQ(failed.load(), c.isKept ? 0 : 1);
        EXPECT_EQ(library->isOnDisk(file), c.isKept);
        if (c.isKept) {
            EXPECT_EQ(readFile(file->localPath()), c.body);
            EXPECT_FALSE(fs::exists(file->partialPath()));
            EXPECT_FLOAT_EQ(file->progress.load(), 1.0f);
            EXPECT_NE(log.find("Successfully downloaded file " + file->filename), std::string::npos) << log;
        } else {
            EXPECT_FALSE(fs::exists(file->localPath()));
            EXPECT_EQ(log.find("Successfully downloaded"), std::string::npos) << log;
            EXPECT_NE(log.find("Error: Failed to download file " + file->filename + ". URL: " + file->url + ". Error: "),
                      std::string::npos)
                << log;
            size_t errorLines = 0;
            for (size_t at = log.find("Error: "); at != std::string::npos; at = log.find("\nError: ", at + 1)) errorLines++;
            EXPECT_EQ(errorLines, 1u) << log;
        }
    }
}

// A transfer that ends without its video tells its caller, and every caller that came while it
// ran, once; a pause fails nobody.
TEST_F(LibraryTest, EveryCallerHearsOnceThatTheTransferFailed) {
    std::atomic<int> completed{0}, failed{0};
    auto hear = [&](const std::shared_ptr<LibraryFile>& file) {
        library->downloadFile(file, [&] { completed++; }, [&] { failed++; });
    };
    auto none = std::make_shared<LibraryFile>();
    none->filename = "none.mp4";
    for (const std::string& url : {server.url("/files/none.mp4"), "http://" + server.host() + "/files/none.mp4"}) {
        none->url = url;
        captureStdout([&] { hear(none); });
    }
    EXPECT_EQ(failed.load(), 2);

    auto cut = publish("cut.mp4", randomBytes(600000), "?slow=1&chunked=cut");
    ASSERT_TRUE(cut);
    failed = 0;
    testing::internal::CaptureStdout();
    std::thread transfer([&] { hear(cut); });
    while (cut->bytesDownloaded < 50000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    hear(cut);  // returns at once: the transfer runs
    transfer.join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(failed.load(), 2);

    auto slow = publish("slow.mp4", randomBytes(2000000), "?slow=1");
    ASSERT_TRUE(slow);
    failed = 0;
    testing::internal::CaptureStdout();
    std::thread paused([&] { hear(slow); });
    while (slow->bytesDownloaded < 100000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    library->pauseDownload(slow);
    paused.join();
    testing::internal::GetCapturedStdout();
    EngineLoop::instance().runTasks();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(completed.load(), 0);
}

TEST_F(LibraryTest, ADownloadStopsBeforeTheDiskHoldingTheLibraryIsFull) {
    halcyra::test::SmallDisk disk(fs::path(ConfigService::videosFolder()), 4 << 20);
    HALCYRA_REQUIRE_SMALL_DISK(disk);
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"a clip without a length", "/big?mb=64&nolength=1"},
        {"a clip announcing more than the disk has", "/big?mb=8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = std::make_shared<LibraryFile>();
        file->filename = "big.mp4";
        file->url = server.url(c.path);
        std::string log = captureStdout([&] { library->downloadFile(file, {}); });
        EXPECT_NE(log.find("Error: Stopped downloading big.mp4: the disk holding the library is almost full"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(fs::exists(file->partialPath()));
        EXPECT_FALSE(library->isOnDisk(file));
        EXPECT_GT(fs::space(ConfigService::videosFolder()).available, 3u << 20);  // the room is given back
    }
}

// However HTTP framed an answer (a length met, a last chunk, an HTTP/2 stream that ended), what it
// leaves is kept only when it is a video that plays and whose container does not tell that it is
// cut: a page, a sound, junk, bytes compressed unasked and a clip its server had only in part end
// with one line, no file and the caller told; the same clip whole is kept however it came. A raw
// stream tells nothing of its end: it is kept framed, and kept as it came when the close ended it.
TEST_F(LibraryTest, AFramedAnswerIsKeptOnlyWhenItIsAWholeVideo) {
    halcyra::test::TempDir media;
    const std::string clip = clipBytes(media, "clip.mp4", "-movflags +faststart");
    const std::string sound = readFile(halcyra::test::makeClip(media, "sound.m4a", "-f lavfi -i sine=d=3 -c:a aac"));
    const std::string raw = readFile(halcyra::test::makeClip(
        media, "raw.h264", "-i '" + (media.path() / "clip.mp4").string() + "' -c:v copy -an -f h264"));
    for (const std::string* bytes : {&clip, &sound, &raw}) HALCYRA_REQUIRE_CLIP(*bytes);
    const std::string page = "<!DOCTYPE html><html><body><h1>Link expired</h1></body></html>";
    const char* const noVideo = "it does not open as a video";
    const char* const noPicture = "it holds no video that can be played";
    const char* const cut = "its index names bytes up to ";
    struct Case {
        const char* name;
        std::string body;
        const char* query;  // nullptr: over HTTP/2
        double share;       // of the body the answer holds, framed as if it were all
        const char* reason;  // why it is refused; nullptr: kept
    } cases[] = {
        {"junk, chunked", randomBytes(3u << 20), "?chunked=1", 1, noVideo},
        {"a page with a length", page, "", 1, noVideo},
        {"sound alone, chunked", sound, "?chunked=1", 1, noPicture},
        {"sound alone over HTTP/2", sound, nullptr, 1, noPicture},
        {"a clip compressed unasked", clip, "?gzip=1", 1, noVideo},
        {"60 % of a clip, ended by a last chunk", clip, "?chunked=1&stop=0.6", 1, cut},
        {"60 % of a clip with its length", clip, "?stop=0.6", 1, cut},
        {"60 % of a clip in an HTTP/2 stream that ended", clip, nullptr, 0.6, cut},
        {"the clip, chunked", clip, "?chunked=1", 1, nullptr},
        {"the clip with its length", clip, "", 1, nullptr},
        {"the clip over HTTP/2", clip, nullptr, 1, nullptr},
        {"a raw stream, chunked", raw, "?chunked=1", 1, nullptr},
        {"a raw stream ended by the close", raw, "?nolength=1", 1, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = std::make_shared<LibraryFile>();
        file->filename = "f" + std::to_string(n++) + ".mp4";
        server.putFile(file->filename, c.body);
        if (c.query) {
            file->url = server.url("/files/" + file->filename + c.query);
        } else {
            file->url = server.http2Url("/files/" + file->filename);
            server.setHttp2Answer(file->filename, c.share);
        }
        std::atomic<int> completed{0}, failed{0};
        std::string log = captureStdout([&] { library->downloadFile(file, [&] { completed++; }, [&] { failed++; }); });
        EngineLoop::instance().runTasks();
        EXPECT_FALSE(fs::exists(file->partialPath()));
        EXPECT_EQ(library->isOnDisk(file), c.reason == nullptr) << log;
        EXPECT_EQ(completed.load(), c.reason ? 0 : 1);
        EXPECT_EQ(failed.load(), c.reason ? 1 : 0);
        // A raw stream whose answer ended with the close is kept with a line that says so.
        EXPECT_EQ(log.find("Keeping " + file->filename + " as it came") != std::string::npos,
                  std::string(c.name) == "a raw stream ended by the close")
            << log;
        if (!c.reason) {
            EXPECT_EQ(readFile(file->localPath()), c.body);
            EXPECT_NE(log.find("Successfully downloaded file " + file->filename), std::string::npos) << log;
            continue;
        }
        expectRefused(log, *file, c.reason);
    }
}

// Each muxer's whole clip, and 20 cuts of it anywhere, as answers without a length: the whole one
// is kept as it came, each cut one dropped with one error line. One test per muxer: they run side
// by side, and each makes only its own clip.
class LibraryMuxerTest : public LibraryTest, public testing::WithParamInterface<std::string> {};

TEST_P(LibraryMuxerTest, ADownloadWithoutALengthIsKeptWholeAndDroppedCut) {
    halcyra::test::TempDir media;
    const halcyra::test::MuxedClip clip = halcyra::test::muxedClip(GetParam());
    const std::string path = halcyra::test::makeMuxedClip(media, clip);
    HALCYRA_REQUIRE_MUXED_CLIP(path, clip);
    const std::string whole = readFile(path);
    struct Case {
        std::string name;
        std::string body;
        bool isKept;
    };
    std::vector<Case> cases{{"whole", whole, true}};
    std::mt19937 generator(11);
    for (int cut = 0; cut < 20; ++cut) {
        const size_t size = std::uniform_int_distribution<size_t>(1, whole.size() - 1)(generator);
        cases.push_back({"cut at " + std::to_string(size), whole.substr(0, size), false});
    }
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        auto file = std::make_shared<LibraryFile>();
        file->filename = "m" + std::to_string(n) + ".mp4";
        file->url = server.url("/files/" + file->filename + "?nolength=1");
        server.putFile(file->filename, c.body);
        std::string log = captureStdout([&] { library->downloadFile(file, {}); });
        EXPECT_FALSE(fs::exists(file->partialPath()));
        EXPECT_EQ(library->isOnDisk(file), c.isKept) << log;
        if (c.isKept) {
            EXPECT_EQ(readFile(file->localPath()), c.body);
            continue;
        }
        expectRefused(log, *file, "");
    }
}

namespace {
std::vector<std::string> muxedClipNames() {
    std::vector<std::string> names;
    for (const halcyra::test::MuxedClip& clip : halcyra::test::muxedClips())
        if (clip.name != "source.mp4") names.push_back(clip.name);  // the others' source, a plain MP4
    return names;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Muxers, LibraryMuxerTest, testing::ValuesIn(muxedClipNames()),
                         halcyra::test::clipTestName);
