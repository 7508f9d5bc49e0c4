#include "engine/library/LibraryService.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <nlohmann/json.hpp>

#include "engine/core/EngineHooks.h"
#include "engine/core/JsonText.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/library/SSLClient.h"
#include "engine/library/WebService.h"
#include "engine/sources/ClipCheck.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
const char* const userAgent = "quennic_downloader/1.0";
// Largest catalogue and thumbnail held in memory; a larger reply fails its request.
constexpr uint64_t maxCatalogueBytes = 16u << 20;
constexpr uint64_t maxThumbnailBytes = 8u << 20;
// A download leaves at least a twentieth of its disk free, or this much on a large disk.
constexpr uint64_t maxDiskReserveBytes = 256u << 20;
// Error bodies are logged only this far.
constexpr size_t maxLoggedBodyBytes = 512;

// A file opened for writing, closed on every path.
struct OutFile {
    FILE* file = nullptr;
    ~OutFile() { close(); }
    bool close() {
        if (!file) return true;
        bool isClosed = std::fclose(file) == 0;
        file = nullptr;
        return isClosed;
    }
};

// The catalogue reply as records; false (logged) when the reply is not a list of library files.
bool readCatalogue(const std::string& body, std::map<std::string, std::shared_ptr<LibraryFile>>& catalogue) {
    std::string why;
    json reply = JsonText::parse(body, why);
    if (reply.is_discarded()) {
        logMessage("Failed to fetch library files: the reply is not JSON (%s)", why.c_str());
        return false;
    }
    if (!reply.is_null() && !reply.is_array() && !reply.is_object()) {
        logMessage("Failed to fetch library files: the reply is not a list");
        return false;
    }
    // Every video's name, so that no thumbnail takes one.
    std::set<std::string> videoNames;
    for (const json& element : reply)
        if (element.is_object() && element.contains("filename") && element.at("filename").is_string())
            videoNames.insert(element.at("filename").get<std::string>());
    size_t index = 0;
    for (const json& element : reply) {  // an object gives its member values in name order
        auto file = std::make_shared<LibraryFile>();
        try {
            if (!element.is_object()) throw std::runtime_error("not an object");
            file->load(element);
        } catch (const std::exception& error) {
            logMessage("Failed to fetch library files: entry %zu is unusable (%s)", index, error.what());
            return false;
        }
        ++index;
        if (!isPlainFileName(file->filename) || !isPlainFileName(file->thumbnailFilename)) {
            logMessage("Skipping library file %s: its file names must stay inside the library folder",
                       file->id.c_str());
            continue;
        }
        // "<video>.part" is where a video gathers while it downloads, so no file may take such a name.
        if (file->filename.ends_with(".part") || file->thumbnailFilename.ends_with(".part") ||
            videoNames.count(file->thumbnailFilename)) {
            logMessage("Skipping library file %s: its file names would take another file's place", file->id.c_str());
            continue;
        }
        catalogue[file->id] = file;  // a later entry with the same id wins
    }
    return true;
}
}  // namespace

LibraryService* LibraryService::getService() { return serviceInstance<LibraryService>(); }

bool LibraryService::parseHttpsUrl(const std::string& url, std::string& host, std::string& path) {
    return ::parseHttpsUrl(url, host, path);
}

// ---- Catalogue ---------------------------------------------------------------------------------

void LibraryService::fetchLibraryFiles() {
    // Every failure below logs one line and leaves through `fail`, which also keeps its text.
    auto fail = [this](const std::string& text) {
        logMessage("%s", text.c_str());
        std::lock_guard lock(catalogueMutex);
        lastFetchError = text;
    };
    try {
        std::string base = webServiceUrl(), host, path;
        if (!parseHttpsUrl(base, host, path)) {
            fail("Error: Could not parse API HTTPS URL: " + base);
            return;
        }
        SSLClient client(host);
        client.setConnectionTimeout(10000);
        client.setReadTimeout(30000);
        client.setTotalTimeout(60000);
        client.setMaxBodyBytes(maxCatalogueBytes);
        client.setFollowRedirects(true);
        SSLClient::Result result = client.get("/api/media", {{"User-Agent", userAgent}});
        if (!result.response) {
            fail(formatString("Failed to fetch library files - connection error: %s (%d)",
                              SSLClient::errorText(result.error), static_cast<int>(result.error)));
            return;
        }
        if (result.response->status != 200) {
            fail(formatString("Failed to fetch library files. Status: %d", result.response->status));
            const std::string& body = result.response->body;
            logMessage("Response body: %s%s", body.substr(0, maxLoggedBodyBytes).c_str(),
                       body.size() > maxLoggedBodyBytes ? " [...]" : "");
            return;
        }
        std::map<std::string, std::shared_ptr<LibraryFile>> fresh;
        if (!readCatalogue(result.response->body, fresh)) {
            std::lock_guard lock(catalogueMutex);
            lastFetchError = "Failed to fetch library files: the reply is unusable";
            return;
        }
        {
            std::lock_guard lock(catalogueMutex);
            catalogue.swap(fresh);
            lastFetchError.clear();
        }
        launchTask([this] { downloadThumbnails(); });
    } catch (const std::exception& error) {  // e.g. no thread for the thumbnail pass
        fail(std::string("Failed to fetch library files: ") + error.what());
    }
}

std::string LibraryService::fetchError() {
    std::lock_guard lock(catalogueMutex);
    return lastFetchError;
}

std::vector<std::shared_ptr<LibraryFile>> LibraryService::files() {
    std::lock_guard lock(catalogueMutex);
    std::vector<std::shared_ptr<LibraryFile>> list;
    for (const auto& [id, file] : catalogue) list.push_back(file);
    return list;
}

std::shared_ptr<LibraryFile> LibraryService::fileForId(const std::string& id) {
    std::lock_guard lock(catalogueMutex);
    auto found = catalogue.find(id);
    return found == catalogue.end() ? nullptr : found->second;
}

bool LibraryService::isOnDisk(const std::shared_ptr<LibraryFile>& file) {
    std::error_code ec;
    return file && isPlainFileName(file->filename) && fs::exists(file->localPath(), ec);
}

void LibraryService::setDownloaded(const std::shared_ptr<LibraryFile>& file, bool isDownloaded) {
    if (!file) return;
    std::lock_guard lock(catalogueMutex);
    if (isDownloaded)
        downloaded.insert(file->id);
    else
        downloaded.erase(file->id);
}

bool LibraryService::isDownloaded(const std::string& id) {
    std::lock_guard lock(catalogueMutex);
    return downloaded.count(id) > 0;
}

// ---- Background tasks --------------------------------------------------------------------------

void LibraryService::launchTask(std::function<void()> task) {
    std::lock_guard lock(taskMutex);
    std::erase_if(tasks, [](std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    try {
        tasks.push_back(std::async(std::launch::async, [task = std::move(task)] {
            try {
                task();
            } catch (const std::exception& error) {
                logMessage("Library task failed: %s", error.what());
            } catch (...) {
                logMessage("Library task failed");
            }
        }));
    } catch (const std::system_error& error) {  // the process's thread limit: the task is dropped
        logMessage("Library task not started: no thread (%s)", error.what());
    }
}

void LibraryService::waitForTasks() {
    for (;;) {
        std::vector<std::future<void>> running;
        {
            std::lock_guard lock(taskMutex);
            running.swap(tasks);
        }
        if (running.empty()) return;
        for (auto& task : running) task.wait();
    }
}

bool LibraryService::claim(const std::string& path) { return claimOrWait(path, {}); }

bool LibraryService::claimOrWait(const std::string& path, const Waiter& waiter) {
    std::lock_guard lock(transferMutex);
    if (busyPaths.insert(path).second) return true;
    // The running transfer's outcome is its too.
    if (waiter.onComplete || waiter.onFailed) waiters[path].push_back(waiter);
    return false;
}

void LibraryService::release(const std::string& path) {
    std::lock_guard lock(transferMutex);
    busyPaths.erase(path);
}

// ---- Thumbnails --------------------------------------------------------------------------------

void LibraryService::downloadThumbnails() {
    for (const auto& file : files()) {
        std::error_code ec;
        if (!fs::exists(file->thumbnailPath(), ec)) downloadThumbnail(file);
    }
}

void LibraryService::downloadThumbnail(const std::shared_ptr<LibraryFile>& file) {
    if (!file || !isPlainFileName(file->thumbnailFilename)) return;
    std::string host, path;
    if (!parseHttpsUrl(file->thumbnailUrl, host, path)) {
        logMessage("Error: Could not parse thumbnail HTTPS URL: %s", file->thumbnailUrl.c_str());
        std::cerr << "Error: Could not parse thumbnail HTTPS URL: " << file->thumbnailUrl << std::endl;
        return;
    }
    const std::string target = file->thumbnailPath();
    if (!claim(target)) return;  // another pass is fetching it
    struct Release {
        LibraryService* service;
        std::string path;
        ~Release() { service->release(path); }
    } releaseOnExit{this, target};
    file->paused = false;  // asking again after a pause resumes

    SSLClient client(host);
    client.setConnectionTimeout(10000);
    client.setReadTimeout(30000);
    client.setTotalTimeout(60000);
    client.setMaxBodyBytes(maxThumbnailBytes);
    client.setFollowRedirects(true);
    SSLClient::Result result = client.get(path.c_str(), {{"User-Agent", userAgent}});
    const char* name = file->thumbnailFilename.c_str();
    if (!result.response) {
        logMessage("Error: Failed to download thumbnail %s. Error: %s (%d)", name, SSLClient::errorText(result.error),
                   static_cast<int>(result.error));
        std::cerr << "Error: Failed to download thumbnail " << name
                  << ". Connection/request error: " << SSLClient::errorText(result.error) << std::endl;
        return;
    }
    if (result.response->status != 200) {
        logMessage("Error: Failed to download thumbnail %s. Status: %d", name, result.response->status);
        std::cerr << "Error: Failed to download thumbnail " << name << ". Status: " << result.response->status
                  << std::endl;
        return;
    }
    // Written beside the target and renamed, so a half-written thumbnail never counts as present.
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    const std::string partial = target + ".part";
    OutFile out;
    out.file = std::fopen(partial.c_str(), "wb");
    const std::string& body = result.response->body;
    bool isWritten = out.file && std::fwrite(body.data(), 1, body.size(), out.file) == body.size() && out.close();
    if (isWritten) fs::rename(partial, target, ec);
    if (!isWritten || ec) {
        fs::remove(partial, ec);
        logMessage("Error: Failed to open thumbnail file %s for writing.", target.c_str());
        std::cerr << "Error: Failed to open thumbnail file " << target << " for writing." << std::endl;
        return;
    }
    logMessage("Successfully downloaded thumbnail %s", name);
}

// ---- Video transfers ---------------------------------------------------------------------------

namespace {
// The number right after `prefix` at the start of `text`, which must end with `terminator` ('\0':
// the end of the text); false for another form.
bool numberAfter(const std::string& text, const std::string& prefix, char terminator, uint64_t& number) {
    if (!text.starts_with(prefix) || text.size() <= prefix.size() ||
        !std::isdigit(static_cast<unsigned char>(text[prefix.size()])))
        return false;
    char* end = nullptr;
    errno = 0;
    number = std::strtoull(text.c_str() + prefix.size(), &end, 10);
    return errno != ERANGE && end && *end == terminator;
}

// A Content-Range of a partial answer, "bytes 100-199/300"; a total of "*" (unknown) gives 0.
struct ByteRange {
    uint64_t start = 0, end = 0, total = 0;
    uint64_t length() const { return end - start + 1; }
};

// False for another form, or a range that is empty or passes the total.
bool parseContentRange(const std::string& text, ByteRange& range) {
    size_t dash = text.find('-'), slash = text.find('/');
    if (dash == std::string::npos || slash == std::string::npos || slash < dash) return false;
    if (!numberAfter(text.substr(0, dash + 1), "bytes ", '-', range.start) ||
        !numberAfter(text.substr(dash + 1, slash - dash), "", '/', range.end) || range.end < range.start)
        return false;
    range.total = 0;
    if (text.compare(slash + 1, std::string::npos, "*") == 0) return true;
    return numberAfter(text.substr(slash + 1), "", '\0', range.total) && range.end < range.total;
}

// The length of an unsatisfiable range's answer ("bytes */300" gives 300); false for another form.
bool unsatisfiedLength(const std::string& text, uint64_t& length) {
    return numberAfter(text, "bytes */", '\0', length);
}

std::string headerValue(const SSLClient::Headers& headers, const char* name) {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

// The room left on the disk holding `folder`, and how much of it a download leaves free: a twentieth
// of the disk, at most maxDiskReserveBytes. False when the disk cannot be asked.
bool diskRoom(const std::string& folder, uint64_t& freeBytes, uint64_t& reserveBytes) {
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0) return false;
    freeBytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    reserveBytes = std::min<uint64_t>(maxDiskReserveBytes, static_cast<uint64_t>(disk.f_blocks) * disk.f_frsize / 20);
    return true;
}
}  // namespace

// One transfer of a video: its request (started again once from the first byte when the server
// cannot continue the part, or its answer disagrees with what it announced), then the verdict on
// the last answer, which keeps the video or drops the part with one line. The steps of
// downloadFile; the object lives on the transfer's thread only.
class LibraryService::Transfer {
public:
    Transfer(LibraryService& service, const std::shared_ptr<LibraryFile>& file, std::string host, std::string path)
        : service(service), file(file), name(file->filename.c_str()), url(file->url.c_str()), host(std::move(host)),
          path(std::move(path)), target(file->localPath()), partial(file->partialPath()),
          folder(fs::path(target).parent_path().string()) {}

    // Everything from the resume offset to the video in place; true when the whole video is there.
    bool run() {
        startFromPart();
        for (int attempt = 0;; ++attempt) {
            request();
            checkBodyLength();
            if ((mode != Mode::Restart && mismatch.empty()) || !failure.empty() || attempt > 0) break;
            startAgain();
        }
        return finish();
    }

private:
    // How the answer's body joins the partial file.
    enum class Mode { Append, Replace, Restart, Finished };

    // The part on disk gives the resume offset.
    void startFromPart() {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (!fs::exists(partial, ec)) return;
        auto size = fs::file_size(partial, ec);
        offset = ec ? 0 : static_cast<uint64_t>(size);
        file->bytesDownloaded = offset;
        logMessage("Resuming download from byte %llu", static_cast<unsigned long long>(offset));
    }

    // The server cannot continue this part, or its answer cannot be trusted: the file starts again
    // from its first byte.
    void startAgain() {
        if (mismatch.empty())
            logMessage("The server cannot resume %s from byte %llu; downloading it again from the start", name,
                       static_cast<unsigned long long>(offset));
        else
            logMessage("The answer for %s does not match what it announced (%s); downloading it again from the start",
                       name, mismatch.c_str());
        std::error_code ec;
        fs::remove(partial, ec);
        service.forgetValidator(partial);
        offset = 0;
        isOpened = false;
        file->bytesDownloaded = 0;
    }

    // One request for the video, its body streamed into the part.
    void request() {
        SSLClient client(host);
        logMessage("Using SSLClient for host: %s", host.c_str());
        client.setConnectionTimeout(15000);
        client.setReadTimeout(120000);
        client.setFollowRedirects(true);
        SSLClient::Headers headers{{"User-Agent", userAgent}};
        if (offset > 0) {
            headers.emplace("Range", "bytes=" + std::to_string(offset) + "-");
            // A file changed on the server since the part was written comes whole (200).
            if (std::string validator = service.validatorFor(partial); !validator.empty())
                headers.emplace("If-Range", validator);
        }
        mode = Mode::Replace;
        mismatch.clear();
        answerLength = wholeSize = answerBytes = 0;
        reserveBytes = roomCheckAt = 0;
        loggedPercent = -1;
        loggedAt = {};
        client.setHeadCheck([this](int32_t status, const SSLClient::Headers& answer) { return onHead(status, answer); });
        const uint64_t ceiling = service.clipCeilingBytes.load();
        result = client.get(
            path, headers, [this](uint64_t received, uint64_t total) { return onProgress(received, total); },
            [this, ceiling](int32_t status, const char* data, size_t size) { return onBody(status, data, size, ceiling); });
        isClosed = out.close();
    }

    // The answer's status and headers, before its body: how it joins the part and what it announces.
    bool onHead(int32_t status, const SSLClient::Headers& answer) {
        if (status == 200 || status == 206) {
            std::string tag = headerValue(answer, "ETag");
            service.rememberValidator(partial,
                                      tag.empty() || tag.rfind("W/", 0) == 0 ? headerValue(answer, "Last-Modified") : tag);
        }
        uint64_t contentLength = 0;
        const bool hasLength = numberAfter(headerValue(answer, "Content-Length"), "", '\0', contentLength);
        if (status == 206) {
            // Appended only where the range starts at the part's end; a whole file sent as a
            // range replaces the part; any other range cannot be used.
            ByteRange range;
            bool isKnown = parseContentRange(headerValue(answer, "Content-Range"), range);
            mode = isKnown && offset > 0 && range.start == offset ? Mode::Append
                   : isKnown && range.start == 0                   ? Mode::Replace
                                                                   : Mode::Restart;
            if (mode == Mode::Restart) return false;
            answerLength = range.length();
            wholeSize = range.total;
            // Only a range that ends the video, with a body of its length, completes it.
            if (hasLength && contentLength != answerLength)
                mismatch = formatString("a body of %llu bytes for a range of %llu",
                                        static_cast<unsigned long long>(contentLength),
                                        static_cast<unsigned long long>(answerLength));
            else if (range.total > 0 && range.end + 1 != range.total)
                mismatch = "a range that stops before the end of the video";
            return mismatch.empty() && hasRoom(answerLength, true);
        }
        if (status == 416 && offset > 0) {
            // The part already holds the whole file when the server's length is its size.
            uint64_t number = 0;
            bool isKnown = unsatisfiedLength(headerValue(answer, "Content-Range"), number);
            mode = isKnown && number == offset ? Mode::Finished : Mode::Restart;
        }
        if (status == 200) {
            answerLength = wholeSize = hasLength ? contentLength : 0;
            return hasRoom(answerLength, true);
        }
        return true;
    }

    // A piece of the body into the part, opened at the first piece; false stops the request.
    bool onBody(int32_t status, const char* data, size_t size, uint64_t ceiling) {
        if (status != 200 && status != 206) return true;  // an error page is not the video
        const uint64_t start = mode == Mode::Append ? offset : 0;
        if (answerLength > 0 && answerBytes + size > answerLength) {
            mismatch = formatString("a body longer than the %llu bytes announced",
                                    static_cast<unsigned long long>(answerLength));
            return false;
        }
        if (answerLength == 0 && start + answerBytes + size > ceiling) {
            failure = formatString("Error: Stopped downloading %s at %llu bytes: a clip whose length is not "
                                   "announced may not be larger",
                                   name, static_cast<unsigned long long>(start + answerBytes));
            return false;
        }
        if (answerBytes >= roomCheckAt && !hasRoom(size, false)) return false;
        if (!out.file) {
            out.file = std::fopen(partial.c_str(), mode == Mode::Append ? "ab" : "wb");
            isOpened = out.file != nullptr;
            isOpenFailed = !out.file;
            if (!out.file) return false;
        }
        if (std::fwrite(data, 1, size, out.file) != size) {
            failure = formatString("Error: Failed to write %s: %s", partial.c_str(), std::strerror(errno));
            return false;
        }
        answerBytes += size;
        return true;
    }

    // The record's progress after each piece; false (a pause) cancels the request.
    bool onProgress(uint64_t received, uint64_t contentLength) {
        if (!file->downloading) file->downloading = true;
        if (file->paused) {
            logMessage("Download paused for file %s", name);
            return false;
        }
        uint64_t start = mode == Mode::Append ? offset : 0;
        uint64_t bytes = received + start;
        uint64_t total = contentLength == 0 ? 0 : contentLength + start;
        file->bytesDownloaded = bytes;
        file->totalBytes = total;
        // A line per whole percent, or per second when the length is unknown: a long clip
        // arrives in tens of thousands of chunks.
        if (total > 0) {
            float fraction = static_cast<float>(bytes) / static_cast<float>(total);
            file->progress = fraction;
            if (int percent = static_cast<int>(fraction * 100.0f); percent != loggedPercent) {
                loggedPercent = percent;
                logMessage("Download Progress: %llu / %llu (%.1f%%)", static_cast<unsigned long long>(bytes),
                           static_cast<unsigned long long>(total), static_cast<double>(fraction * 100.0f));
            }
        } else {
            file->progress = 0.0f;
            auto now = std::chrono::steady_clock::now();
            if (loggedAt == std::chrono::steady_clock::time_point{} || now - loggedAt >= std::chrono::seconds(1)) {
                loggedAt = now;
                logMessage("Download Progress: %llu bytes / Unknown total", static_cast<unsigned long long>(bytes));
            }
        }
        return true;
    }

    // False (with `failure` set) when the disk would keep less than its reserve after `more` bytes,
    // the whole answer when `isAnnounced`.
    bool hasRoom(uint64_t more, bool isAnnounced) {
        uint64_t freeBytes = 0;
        if (!diskRoom(folder, freeBytes, reserveBytes)) return true;
        roomCheckAt = answerBytes + std::clamp<uint64_t>(reserveBytes / 4, 65536, 1u << 20);
        if (freeBytes >= more + reserveBytes) return true;
        const std::string announced =
            isAnnounced && more > 0 ? formatString(", %llu announced", static_cast<unsigned long long>(more)) : "";
        failure = formatString("Error: Stopped downloading %s: the disk holding the library is almost full "
                               "(%llu bytes free%s)",
                               name, static_cast<unsigned long long>(freeBytes), announced.c_str());
        return false;
    }

    // A complete answer must have brought the body it announced and left the part at the video's size.
    void checkBodyLength() {
        const int32_t status = result.response ? result.response->status : 0;
        if (!failure.empty() || !mismatch.empty() || !isClosed || (status != 200 && status != 206)) return;
        std::error_code sizeError;
        uint64_t size = isOpened ? static_cast<uint64_t>(fs::file_size(partial, sizeError)) : 0;
        if (answerLength > 0 && answerBytes != answerLength)
            mismatch = formatString("a body of %llu bytes where %llu were announced",
                                    static_cast<unsigned long long>(answerBytes),
                                    static_cast<unsigned long long>(answerLength));
        else if (wholeSize > 0 && (sizeError || size != wholeSize))
            mismatch = formatString("a file of %llu bytes where the video has %llu", static_cast<unsigned long long>(size),
                                    static_cast<unsigned long long>(wholeSize));
    }

    // The verdict on the last answer: the video moves into place, or one line tells why not.
    bool finish() {
        if (!failure.empty()) return dropPart(failure);
        if (!mismatch.empty())
            return dropPart(formatString("Error: Failed to download file %s. URL: %s. The answer does not match what "
                                         "it announced (%s)",
                                         name, url, mismatch.c_str()));
        if (isOpenFailed) return failOpen();
        if (!result.response) {
            logMessage("Error: Failed to download file %s. URL: %s. Error: %s (%d)", name, url,
                       SSLClient::errorText(result.error), static_cast<int>(result.error));
            std::cerr << "Error: Failed to download file " << name << ". URL: " << url
                      << ". Connection/request error: " << SSLClient::errorText(result.error) << std::endl;
            return stop();
        }
        const int32_t status = result.response->status;
        const bool isFinishedPart = status == 416 && mode == Mode::Finished;
        if (status != 200 && status != 206 && !isFinishedPart) {
            logMessage("Error: Failed to download file %s. URL: %s. Status: %d", name, url, status);
            std::cerr << "Error: Failed to download file " << name << ". URL: " << url << ". Status: " << status
                      << std::endl;
            return stop();
        }
        if (!isFinishedPart) {
            if (!isClosed) return failOpen();
            if (!isOpened && mode != Mode::Append) {  // an empty video still leaves a file behind, and no old part
                OutFile empty;
                empty.file = std::fopen(partial.c_str(), "wb");
                if (!empty.file || !empty.close()) return failOpen();
            }
        }
        if (file->paused) {
            logMessage("Download paused, partial file saved: %s", name);
            return stop();
        }
        // HTTP's framing (a length met, a last chunk, an ended stream) says only that the answer came
        // whole, not that it is a video, nor that its server had the whole video: what is kept must be
        // a video that plays, and a clip whose container tells that it is cut is dropped however it
        // came. Where the container tells nothing of its end, a framed answer is whole, and one that
        // ended with the connection's close cannot be told from a cut one: it is kept as it came.
        const halcyra::ClipJudgement judged = halcyra::judgeClip(partial);
        if (judged.verdict == halcyra::ClipVerdict::Cut || judged.verdict == halcyra::ClipVerdict::NotAVideo)
            return dropPart(formatString("Error: Failed to download file %s. URL: %s. The answer is not a whole "
                                         "video that can be played: %s",
                                         name, url, judged.reason.c_str()));
        if (judged.verdict == halcyra::ClipVerdict::CannotTell && !result.response->isFramed)
            logMessage("Keeping %s as it came: the connection's close ended it, and %s", name, judged.reason.c_str());
        std::error_code ec;
        fs::rename(partial, target, ec);
        if (ec) {
            logMessage("Error: Failed to move %s into place: %s", partial.c_str(), ec.message().c_str());
            return stop();
        }
        service.forgetValidator(partial);
        logMessage("Successfully downloaded file %s", name);
        file->downloading = false;
        file->progress = 1.0f;
        return true;
    }

    bool stop() {
        file->downloading = false;
        return false;
    }

    bool failOpen() {
        logMessage("Error: Failed to open file %s for writing.", partial.c_str());
        std::cerr << "Error: Failed to open file " << partial << " for writing." << std::endl;
        return stop();
    }

    // A part that cannot be trusted, that takes the room of the disk, or that is no clip is dropped
    // with one line.
    bool dropPart(const std::string& line) {
        logMessage("%s", line.c_str());
        std::error_code ec;
        fs::remove(partial, ec);
        service.forgetValidator(partial);
        file->bytesDownloaded = 0;
        file->progress = 0.0f;
        return stop();
    }

    LibraryService& service;
    const std::shared_ptr<LibraryFile> file;
    const char* const name;
    const char* const url;
    const std::string host, path, target, partial, folder;

    uint64_t offset = 0;  // the part's size when the request was made
    OutFile out;
    bool isOpened = false, isOpenFailed = false, isClosed = true;
    SSLClient::Result result;
    // Why the transfer stopped for good (its line; the part is dropped), and how an answer disagreed
    // with what it announced (the file starts again once, then the transfer fails).
    std::string failure, mismatch;

    // The last answer's.
    Mode mode = Mode::Replace;
    uint64_t answerLength = 0;     // the body it announced; 0: not announced
    uint64_t wholeSize = 0;        // the video's size it announced; 0: not announced
    uint64_t answerBytes = 0;
    uint64_t reserveBytes = 0, roomCheckAt = 0;
    int loggedPercent = -1;
    std::chrono::steady_clock::time_point loggedAt{};
};

void LibraryService::downloadFile(const std::shared_ptr<LibraryFile>& file, std::function<void()> onComplete,
                                  std::function<void()> onFailed) {
    if (!file) return;
    std::string host, path;
    if (!parseHttpsUrl(file->url, host, path)) {
        logMessage("Error: Could not parse file HTTPS URL: %s", file->url.c_str());
        std::cerr << "Error: Could not parse file HTTPS URL: " << file->url << std::endl;
        file->downloading = false;
        if (onFailed) onFailed();
        return;
    }
    if (!isPlainFileName(file->filename)) {
        logMessage("Error: Refusing to download %s: its file name must stay inside the library folder",
                   file->url.c_str());
        file->downloading = false;
        if (onFailed) onFailed();
        return;
    }
    const std::string target = file->localPath();
    if (!claimOrWait(target, {onComplete, onFailed})) {
        logMessage("Download of %s is already running; not starting another", file->filename.c_str());
        return;
    }
    file->paused = false;  // asking again after a pause resumes
    struct Finish {
        LibraryService* service;
        const std::string& path;
        const std::shared_ptr<LibraryFile>& file;
        Waiter own;
        bool isComplete = false;
        ~Finish() { service->finishTransfer(path, isComplete, file, own); }
    } finishOnExit{this, target, file, {std::move(onComplete), std::move(onFailed)}};
    finishOnExit.isComplete = Transfer(*this, file, host, path).run();
}

// Ends a transfer of `path`: it and its waiters hear of a completion (on the engine thread) or of a
// failure (here); after a pause the waiters get a transfer of their own (a pause belongs to the
// source that stopped, not to the others).
void LibraryService::finishTransfer(const std::string& path, bool isComplete, const std::shared_ptr<LibraryFile>& file,
                                    const Waiter& own) {
    std::vector<Waiter> waiting;
    {
        std::lock_guard lock(transferMutex);
        busyPaths.erase(path);
        auto found = waiters.find(path);
        if (found != waiters.end()) {
            waiting = std::move(found->second);
            waiters.erase(found);
        }
    }
    const bool isPaused = !isComplete && file->paused;
    if (!isPaused) waiting.insert(waiting.begin(), own);
    if (isComplete) {
        for (const Waiter& waiter : waiting)
            if (waiter.onComplete) enqueueEngineTask(waiter.onComplete);
        return;
    }
    if (!isPaused) {
        for (const Waiter& waiter : waiting)
            if (waiter.onFailed) waiter.onFailed();
        return;
    }
    if (waiting.empty()) return;
    launchTask([this, file, waiting] {
        downloadFile(
            file,
            [waiting] {
                for (const Waiter& waiter : waiting)
                    if (waiter.onComplete) waiter.onComplete();
            },
            [waiting] {
                for (const Waiter& waiter : waiting)
                    if (waiter.onFailed) waiter.onFailed();
            });
    });
}

std::string LibraryService::validatorFor(const std::string& partial) {
    std::lock_guard lock(transferMutex);
    auto found = validators.find(partial);
    return found == validators.end() ? std::string() : found->second;
}

void LibraryService::rememberValidator(const std::string& partial, const std::string& validator) {
    std::lock_guard lock(transferMutex);
    if (validator.empty())
        validators.erase(partial);
    else
        validators[partial] = validator;
}

void LibraryService::forgetValidator(const std::string& partial) { rememberValidator(partial, {}); }

void LibraryService::pauseDownload(const std::shared_ptr<LibraryFile>& file) {
    if (!file || !file->downloading) return;
    file->paused = true;
    logMessage("Pausing download for file %s", file->filename.c_str());
}
