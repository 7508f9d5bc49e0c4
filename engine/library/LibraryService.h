#pragma once
// The online video library: the catalogue fetched from the web service, its thumbnails, and the
// resumable downloads of its videos into the library folder.
//
// A download streams into "<file>.part", resumes from that file's size with a Range request (and
// If-Range with the validator the server gave for the part, while the process remembers it), and
// renames it to the video's name only when the answer is complete, so a video on disk is always
// whole. A 206 is appended only when its Content-Range starts at the part's end; one that starts
// elsewhere, or a 416 whose length is not the part's, starts the file again; a 416 whose length is
// the part's size finishes it. An answer whose body does not match its range, or that leaves the
// part at another size than the video's, starts the file again once, then fails. A clip stops at
// its announced length, or at the clip ceiling when none is announced, and a transfer stops before
// the disk holding the library is nearly full; both drop the part. However HTTP framed the answer,
// what it leaves is kept only when it is a video that plays and whose container does not tell that it
// is cut (halcyra::judgeClip, on the transfer's thread); a container that tells nothing of its end (a
// raw stream) is kept as it came, also when the connection's close ended the answer. Else the part is
// dropped with one line. One transfer per video at a time: a second caller hears the outcome of
// the running transfer; a pause stops it and keeps the bytes received.
// Names from the catalogue must be plain file names: an entry whose filename or thumbnailFilename
// would leave the library folder, ends in ".part", or whose thumbnail would take the name of a
// video of the catalogue is refused with a log line.
//
// Threads: one object for the process. The catalogue is guarded by catalogueMutex, the task list
// by taskMutex, the running transfers by transferMutex; no operation holds two of them. Record
// state fields are atomics (LibraryFile.h). Fetches, thumbnails and transfers run on background
// threads; the completion callback of a transfer is queued to the engine thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/library/LibraryFile.h"

class LibraryService {
public:
    static LibraryService* getService();

    // Fetches the catalogue and replaces the service's with it; blocks for the request. Failures
    // are logged and leave the catalogue as it was; it never throws.
    void fetchLibraryFiles();
    // The catalogue in id order.
    std::vector<std::shared_ptr<LibraryFile>> files();
    // Why the last fetch failed, in the words of its log line; "" once a fetch succeeded or while
    // none has ended.
    std::string fetchError();
    std::shared_ptr<LibraryFile> fileForId(const std::string& id);
    // The complete video is in the library folder (a partial download does not count).
    bool isOnDisk(const std::shared_ptr<LibraryFile>& file);
    void setDownloaded(const std::shared_ptr<LibraryFile>& file, bool isDownloaded);
    bool isDownloaded(const std::string& id);

    // Runs `task` on a thread of its own and keeps its future until a later launch finds it done.
    void launchTask(std::function<void()> task);
    // Waits for every task launched so far (tests and shutdown).
    void waitForTasks();

    void downloadThumbnails();
    void downloadThumbnail(const std::shared_ptr<LibraryFile>& file);

    // One transfer of the record's video, on the calling thread. `onComplete` is queued to the
    // engine thread when the whole video is on disk; `onFailed` runs on the transfer's thread when
    // it ends without the video for another reason than a pause (the reason is logged). While a
    // transfer of the same video runs, this call returns at once and its outcome is this call's too.
    void downloadFile(const std::shared_ptr<LibraryFile>& file, std::function<void()> onComplete,
                      std::function<void()> onFailed = {});
    // Asks a running transfer to stop at its next chunk; nothing when it is not downloading.
    void pauseDownload(const std::shared_ptr<LibraryFile>& file);
    // The largest clip whose length the server does not announce; a clip with an announced length
    // may have that length.
    static constexpr uint64_t defaultClipCeilingBytes = 4ull << 30;
    void setClipCeiling(uint64_t bytes) { clipCeilingBytes = bytes; }

    static bool parseHttpsUrl(const std::string& url, std::string& host, std::string& path);

private:
    LibraryService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));

    class Transfer;  // the steps of one video transfer (LibraryService.cpp)
    // A caller of downloadFile: what it hears of the outcome.
    struct Waiter {
        std::function<void()> onComplete, onFailed;
    };

    // Claims the right to write `path` (a video or a thumbnail); false while another holds it.
    bool claim(const std::string& path);
    void release(const std::string& path);
    // claim, or else `waiter` (when it has a callback) waits for the running transfer of `path`.
    bool claimOrWait(const std::string& path, const Waiter& waiter);
    // Releases a video's claim and tells the transfer's own caller and those that waited for it.
    void finishTransfer(const std::string& path, bool isComplete, const std::shared_ptr<LibraryFile>& file,
                        const Waiter& own);
    // The ETag (or Last-Modified) the server sent with the bytes of a partial file; "" for none.
    std::string validatorFor(const std::string& partial);
    void rememberValidator(const std::string& partial, const std::string& validator);
    void forgetValidator(const std::string& partial);

    std::atomic<uint64_t> clipCeilingBytes{defaultClipCeilingBytes};

    std::mutex catalogueMutex;
    std::map<std::string, std::shared_ptr<LibraryFile>> catalogue;  // guarded by catalogueMutex
    std::set<std::string> downloaded;                               // ids; guarded by catalogueMutex
    std::string lastFetchError;                                     // guarded by catalogueMutex

    std::mutex taskMutex;
    std::vector<std::future<void>> tasks;  // guarded by taskMutex

    std::mutex transferMutex;
    std::set<std::string> busyPaths;                     // files being written; guarded by transferMutex
    std::map<std::string, std::vector<Waiter>> waiters;  // by video path; transferMutex
    std::map<std::string, std::string> validators;       // by partial path; transferMutex
};
