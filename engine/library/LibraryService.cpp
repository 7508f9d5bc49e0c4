#include "engine/library/LibraryService.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "engine/core/EngineLoop.h"
#include "engine/core/JsonText.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/library/SSLClient.h"
#include "engine/library/WebService.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
const char* const userAgent = "quennic_downloader/1.0";
// Largest catalogue and thumbnail held in memory; a larger reply fails its request.
constexpr uint64_t maxCatalogueBytes = 16u << 20;
constexpr uint64_t maxThumbnailBytes = 8u << 20;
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
    tasks.push_back(std::async(std::launch::async, [task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& error) {
            logMessage("Library task failed: %s", error.what());
        } catch (...) {
            logMessage("Library task failed");
        }
    }));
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

bool LibraryService::claimOrWait(const std::string& path, const std::function<void()>& onComplete) {
    std::lock_guard lock(transferMutex);
    if (busyPaths.insert(path).second) return true;
    if (onComplete) waiters[path].push_back(onComplete);  // the running transfer's completion is its too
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
    number = std::strtoull(text.c_str() + prefix.size(), &end, 10);
    return end && *end == terminator;
}

// The first number of a Content-Range ("bytes 100-199/300" gives 100); false for another form.
bool rangeStart(const std::string& text, uint64_t& start) { return numberAfter(text, "bytes ", '-', start); }

// The length of an unsatisfiable range's answer ("bytes */300" gives 300); false for another form.
bool unsatisfiedLength(const std::string& text, uint64_t& length) {
    return numberAfter(text, "bytes */", '\0', length);
}

std::string headerValue(const SSLClient::Headers& headers, const char* name) {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}
}  // namespace

void LibraryService::downloadFile(const std::shared_ptr<LibraryFile>& file, std::function<void()> onComplete) {
    if (!file) return;
    const char* name = file->filename.c_str();
    const char* url = file->url.c_str();
    std::string host, path;
    if (!parseHttpsUrl(file->url, host, path)) {
        logMessage("Error: Could not parse file HTTPS URL: %s", url);
        std::cerr << "Error: Could not parse file HTTPS URL: " << file->url << std::endl;
        file->downloading = false;
        return;
    }
    if (!isPlainFileName(file->filename)) {
        logMessage("Error: Refusing to download %s: its file name must stay inside the library folder", url);
        file->downloading = false;
        return;
    }
    const std::string target = file->localPath();
    const std::string partial = file->partialPath();
    if (!claimOrWait(target, onComplete)) {
        logMessage("Download of %s is already running; not starting another", name);
        return;
    }
    bool isComplete = false;
    struct Release {
        LibraryService* service;
        std::string path;
        bool& isComplete;
        std::shared_ptr<LibraryFile> file;
        ~Release() { service->finishTransfer(path, isComplete, file); }
    } releaseOnExit{this, target, isComplete, file};
    file->paused = false;  // asking again after a pause resumes

    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    uint64_t offset = 0;
    if (fs::exists(partial, ec)) {
        auto size = fs::file_size(partial, ec);
        offset = ec ? 0 : static_cast<uint64_t>(size);
        file->bytesDownloaded = offset;
        logMessage("Resuming download from byte %llu", static_cast<unsigned long long>(offset));
    }

    // How the answer's body joins the partial file.
    enum class Mode { Append, Replace, Restart, Finished };
    Mode mode = Mode::Replace;
    OutFile out;
    bool isOpenFailed = false;
    SSLClient::Result result;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SSLClient client(host);
        logMessage("Using SSLClient for host: %s", host.c_str());
        client.setConnectionTimeout(15000);
        client.setReadTimeout(120000);
        client.setFollowRedirects(true);
        SSLClient::Headers headers{{"User-Agent", userAgent}};
        std::string validator = validatorFor(partial);
        if (offset > 0) {
            headers.emplace("Range", "bytes=" + std::to_string(offset) + "-");
            // A file changed on the server since the part was written comes whole (200).
            if (!validator.empty()) headers.emplace("If-Range", validator);
        }
        mode = Mode::Replace;
        client.setHeadCheck([&](int32_t status, const SSLClient::Headers& answer) {
            if (status == 200 || status == 206) {
                std::string tag = headerValue(answer, "ETag");
                rememberValidator(partial, tag.empty() || tag.rfind("W/", 0) == 0 ? headerValue(answer, "Last-Modified") : tag);
            }
            uint64_t number = 0;
            if (status == 206) {
                // Appended only where the range starts at the part's end; a whole file sent as a
                // range replaces the part; any other range cannot be used.
                bool isKnown = rangeStart(headerValue(answer, "Content-Range"), number);
                mode = isKnown && offset > 0 && number == offset ? Mode::Append
                       : isKnown && number == 0                  ? Mode::Replace
                                                                 : Mode::Restart;
                return mode != Mode::Restart;
            }
            if (status == 416 && offset > 0) {
                // The part already holds the whole file when the server's length is its size.
                bool isKnown = unsatisfiedLength(headerValue(answer, "Content-Range"), number);
                mode = isKnown && number == offset ? Mode::Finished : Mode::Restart;
            }
            return true;
        });
        auto sink = [&](int32_t status, const char* data, size_t size) {
            if (status != 200 && status != 206) return true;  // an error page is not the video
            if (!out.file) {
                out.file = std::fopen(partial.c_str(), mode == Mode::Append ? "ab" : "wb");
                isOpenFailed = !out.file;
                if (!out.file) return false;
            }
            return std::fwrite(data, 1, size, out.file) == size;
        };
        uint64_t base = offset;
        auto progress = [&](uint64_t received, uint64_t contentLength) {
            if (!file->downloading) file->downloading = true;
            if (file->paused) {
                logMessage("Download paused for file %s", name);
                return false;
            }
            uint64_t start = mode == Mode::Append ? base : 0;
            uint64_t bytes = received + start;
            uint64_t total = contentLength == 0 ? 0 : contentLength + start;
            file->bytesDownloaded = bytes;
            file->totalBytes = total;
            if (total > 0) {
                float fraction = static_cast<float>(bytes) / static_cast<float>(total);
                file->progress = fraction;
                logMessage("Download Progress: %llu / %llu (%.1f%%)", static_cast<unsigned long long>(bytes),
                           static_cast<unsigned long long>(total), static_cast<double>(fraction * 100.0f));
            } else {
                file->progress = 0.0f;
                logMessage("Download Progress: %llu bytes / Unknown total", static_cast<unsigned long long>(bytes));
            }
            return true;
        };
        result = client.get(path, headers, progress, sink);
        if (mode != Mode::Restart || attempt > 0) break;
        // The server cannot continue this part: the file starts again from its first byte.
        logMessage("The server cannot resume %s from byte %llu; downloading it again from the start", name,
                   static_cast<unsigned long long>(offset));
        out.close();
        fs::remove(partial, ec);
        forgetValidator(partial);
        offset = 0;
        file->bytesDownloaded = 0;
    }
    bool isClosed = out.close();

    auto failOpen = [&] {
        logMessage("Error: Failed to open file %s for writing.", partial.c_str());
        std::cerr << "Error: Failed to open file " << partial << " for writing." << std::endl;
        file->downloading = false;
    };
    if (isOpenFailed) return failOpen();
    if (!result.response) {
        logMessage("Error: Failed to download file %s. URL: %s. Error: %s (%d)", name, url,
                   SSLClient::errorText(result.error), static_cast<int>(result.error));
        std::cerr << "Error: Failed to download file " << name << ". URL: " << url
                  << ". Connection/request error: " << SSLClient::errorText(result.error) << std::endl;
        file->downloading = false;
        return;
    }
    int32_t status = result.response->status;
    bool isFinishedPart = status == 416 && mode == Mode::Finished;
    if (status != 200 && status != 206 && !isFinishedPart) {
        logMessage("Error: Failed to download file %s. URL: %s. Status: %d", name, url, status);
        std::cerr << "Error: Failed to download file " << name << ". URL: " << url << ". Status: " << status
                  << std::endl;
        file->downloading = false;
        return;
    }
    if (!isFinishedPart) {
        if (!isClosed) return failOpen();
        if (!fs::exists(partial, ec)) {  // an empty video still leaves a file behind
            OutFile empty;
            empty.file = std::fopen(partial.c_str(), "wb");
            if (!empty.file || !empty.close()) return failOpen();
        }
    }
    if (file->paused) {
        file->downloading = false;
        logMessage("Download paused, partial file saved: %s", name);
        return;
    }
    fs::rename(partial, target, ec);
    if (ec) {
        logMessage("Error: Failed to move %s into place: %s", partial.c_str(), ec.message().c_str());
        file->downloading = false;
        return;
    }
    forgetValidator(partial);
    logMessage("Successfully downloaded file %s", name);
    file->downloading = false;
    file->progress = 1.0f;
    isComplete = true;
    if (onComplete) EngineLoop::instance().enqueue(onComplete);
}

// Ends a transfer of `path`: its waiters hear of a completion; after a pause or failure they get a
// transfer of their own (a pause belongs to the source that stopped, not to the others).
void LibraryService::finishTransfer(const std::string& path, bool isComplete, const std::shared_ptr<LibraryFile>& file) {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(transferMutex);
        busyPaths.erase(path);
        auto found = waiters.find(path);
        if (found != waiters.end()) {
            waiting = std::move(found->second);
            waiters.erase(found);
        }
    }
    if (waiting.empty()) return;
    if (isComplete) {
        for (auto& done : waiting) EngineLoop::instance().enqueue(done);
        return;
    }
    if (!file->paused) return;  // a failed transfer: the waiters fail with it
    launchTask([this, file, waiting] {
        downloadFile(file, [waiting] {
            for (const auto& done : waiting) done();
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
