// The video library entries of the flat interface: fetching and listing the catalogue, pausing
// downloads, and library video sources.
#include <thread>

#include "engine/api/EngineThread.h"
#include "engine/api/NewsCallbacks.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/core/Logging.h"
#include "engine/graph/Command.h"
#include "engine/library/LibraryService.h"
#include "engine/platform/ThreadName.h"
#include "engine/sources/LibrarySource.h"
#include "engine/sources/VideoSourceService.h"

// Returns at once; the result is announced through notifyLibraryChanged, which runs the registered
// callback on the worker thread, not on the caller's.
void hlc_fetch_library(void) {
    try {
        std::thread([] {
            setCurrentThreadName("hlc-library");
            LibraryService::getService()->fetchLibraryFiles();  // logs its failures, never throws
            notifyLibraryChanged();
        }).detach();
    } catch (const std::exception& error) {
        // Reached when the thread cannot be created. An exception inside the thread's own function
        // would not arrive here.
        logMessage("Could not start the library fetch: %s", error.what());
    }
}

// Null means that no error text is recorded; otherwise the caller gets its own copy.
char* hlc_get_library_fetch_error(void) {
    const std::string error = LibraryService::getService()->fetchError();
    return error.empty() ? nullptr : copyCString(error);
}

HLCLibraryFileInfo* hlc_get_library_files(int* count) {
    // Zeroed first, so the early return below leaves a count that matches the null result.
    if (count) *count = 0;
    LibraryService* library = LibraryService::getService();
    // The list is held by value, so its size still matches the allocated records throughout the
    // loop.
    auto files = library->files();
    auto* records = allocateRecords<HLCLibraryFileInfo>(files.size());
    if (!records) return nullptr;
    for (size_t i = 0; i < files.size(); ++i) {
        const LibraryFile& file = *files[i];
        records[i].id = copyCString(file.id);
        records[i].name = copyCString(file.name);
        records[i].category = copyCString(file.category);
        records[i].thumbnailPath = copyCString(file.thumbnailPath());
        records[i].onDisk = library->isOnDisk(files[i]) ? 1 : 0;
        records[i].downloading = file.downloading ? 1 : 0;
        records[i].paused = file.paused ? 1 : 0;
        records[i].progress = file.progress;
    }
    if (count) *count = static_cast<int>(files.size());
    return records;
}

// The count must be the one hlc_get_library_files gave: it decides how many records have their
// four strings freed before the array itself goes.
void hlc_free_library_files(HLCLibraryFileInfo* files, int count) {
    if (!files) return;
    for (int i = 0; i < count; ++i) {
        std::free(files[i].id);
        std::free(files[i].name);
        std::free(files[i].category);
        std::free(files[i].thumbnailPath);
    }
    std::free(files);
}

void hlc_pause_library_download(const char* libraryFileId) {
    if (!libraryFileId) return;
    LibraryService* library = LibraryService::getService();
    library->pauseDownload(library->fileForId(libraryFileId));
}

char* hlc_add_library_video_source(const char* libraryFileId) {
    if (!libraryFileId) return nullptr;
    // Lookup and add share one run on the engine thread. An unknown file id and a failed add both
    // give null, and then no graph change is announced.
    char* id = runOnEngineThread([fileId = std::string(libraryFileId)]() -> char* {
        std::shared_ptr<LibraryFile> file = LibraryService::getService()->fileForId(fileId);
        if (!file) return nullptr;
        std::shared_ptr<VideoSource> source = CommandStack::instance().addLibraryVideoSource(file);
        return source ? copyCString(source->id) : nullptr;
    });
    if (id) notifyGraphChanged();
    return id;
}

HLCLibrarySourceState hlc_get_library_source_state(const char* sourceId) {
    // Answer for a null id, an unknown id and a source that is not a LibrarySource. Its null file
    // id tells it apart from the state of a real library source, which carries a copied id.
    HLCLibrarySourceState empty{LibrarySource::Downloaded, 0.0f, 0, nullptr};
    if (!sourceId) return empty;
    return runOnEngineThread([id = std::string(sourceId), empty]() {
        auto source = std::dynamic_pointer_cast<LibrarySource>(VideoSourceService::getService()->videoSourceForId(id));
        if (!source) return empty;
        return HLCLibrarySourceState{source->downloadState.load(), source->libraryFile->progress.load(),
                                     source->libraryFile->paused ? 1 : 0, copyCString(source->libraryFile->id)};
    });
}
