#pragma once
// The library video source (kind 8): a video-file source whose clip is a video of the online
// library. Set up with the video on disk it plays at once; otherwise it downloads the video first
// (LibraryService) and sets itself up on the engine thread when the download is complete. Its JSON
// is the file source's plus the library record ("libraryFile", "libraryFileId").
//
// Threads: engine thread, but for downloadState, which the download's callbacks also write.
#include <atomic>
#include <memory>
#include <string>

#include "engine/core/ObjectRegistry.h"
#include "engine/library/LibraryFile.h"
#include "engine/sources/FileSource.h"

class LibrarySource : public FileSource {
public:
    // Failed: the download ended without the video (the library logged why); the next set-up tries again.
    enum DownloadState : int32_t { NotStarted = 0, Downloading = 1, Downloaded = 2, Failed = 3 };

    LibrarySource(std::string id, std::shared_ptr<LibraryFile> file);
    ~LibrarySource() override;

    // Plays the video when it is on disk (a file that does not open is deleted and downloaded
    // again), else starts its download. A set-up while the download runs changes nothing.
    void setup() override;
    // Pauses a running download (its bytes stay for a resume), then the file source's teardown.
    void teardown() override;
    nlohmann::json serialize() override;
    // The file source's keys, then "libraryFile". A record that differs from the one held becomes
    // this source's own record; the catalogue's record is never rewritten.
    void load(const nlohmann::json& config) override;

    std::shared_ptr<LibraryFile> libraryFile;
    std::atomic<int32_t> downloadState{NotStarted};

private:
    LifetimeTracker lifetime;
};
