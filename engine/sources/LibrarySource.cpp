#include "engine/sources/LibrarySource.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/kit/ofFbo.h"
#include "engine/library/LibraryService.h"
#include "engine/sources/VideoSourceService.h"

LibrarySource::LibrarySource(std::string id, std::shared_ptr<LibraryFile> file)
    : FileSource(std::move(id), file ? file->name : std::string(), file ? file->localPath() : std::string(),
                 VideoSourceType_Library),
      libraryFile(file ? std::move(file) : std::make_shared<LibraryFile>()) {
    lifetime.track("LibrarySource");
}

LibrarySource::~LibrarySource() = default;

void LibrarySource::setup() {
    const LayoutStateService* layout = LayoutStateService::getService();
    fbo->allocate(static_cast<int>(layout->outputWidth), static_cast<int>(layout->outputHeight), GL_RGBA, 0);
    // The file is still being written: the download's completion sets the source up.
    if (downloadState == Downloading) return;

    LibraryService* library = LibraryService::getService();
    if (library->isOnDisk(libraryFile)) {
        path = libraryFile->localPath();
        FileSource::setup();
        // A clip still opening counts as there; one that failed to open is fetched again.
        if (player.isLoaded() || opening) {
            downloadState = Downloaded;
            library->setDownloaded(libraryFile, true);
        } else {
            logMessage("LibrarySource: file on disk failed to load, re-downloading: %s", path.c_str());
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            library->setDownloaded(libraryFile, false);
            downloadState = NotStarted;
            isOpenFailed = false;  // the new download gets an open of its own
        }
    }
    if (downloadState == Downloaded) return;
    downloadState = Downloading;
    // The source may be gone when the download completes: the completion holds it weakly and sets
    // it up only while it is still the graph's source of its id.
    std::weak_ptr<LibrarySource> weak = std::static_pointer_cast<LibrarySource>(shared_from_this());
    std::shared_ptr<LibraryFile> file = libraryFile;
    library->launchTask([library, file, weak] {
        library->downloadFile(
            file,
            [weak] {
                std::shared_ptr<LibrarySource> source = weak.lock();
                if (!source || VideoSourceService::getService()->videoSourceForId(source->id) != source) return;
                logMessage("Download complete, setting up FileSource");
                source->downloadState = Downloaded;
                source->path = source->libraryFile->localPath();
                source->FileSource::setup();
                LibraryService::getService()->setDownloaded(source->libraryFile,
                                                            source->player.isLoaded() || source->opening);
            },
            [weak] {  // on the transfer's thread: only the state, which the card shows
                std::shared_ptr<LibrarySource> source = weak.lock();
                int32_t running = Downloading;
                if (source) source->downloadState.compare_exchange_strong(running, Failed);
            });
    });
}

void LibrarySource::teardown() {
    if (libraryFile->downloading || downloadState == Downloading) {
        LibraryService::getService()->pauseDownload(libraryFile);
        // A later set-up of this source starts a fresh transfer, which resumes from the partial file.
        if (downloadState == Downloading) downloadState = NotStarted;
    }
    FileSource::teardown();
}

nlohmann::json LibrarySource::serialize() {
    nlohmann::json json = FileSource::serialize();
    json["libraryFile"] = libraryFile->serialize();
    json["libraryFileId"] = libraryFile->id;
    return json;
}

void LibrarySource::load(const nlohmann::json& config) {
    if (!config.is_object()) {
        logMessage("Error hydrating LibrarySource from json");
        return;
    }
    FileSource::load(config);
    auto saved = std::make_shared<LibraryFile>();
    saved->load(config.at("libraryFile"));
    if (saved->serialize() != libraryFile->serialize()) libraryFile = saved;
    path = libraryFile->localPath();
}
