#include "engine/core/SafeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/kit/ofLog.h"

namespace fs = std::filesystem;

namespace {
std::string systemError(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The permissions a newly created file gets from this process's umask (read without changing it).
mode_t newFileMode() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        std::fclose(status);
    }
    return 0666 & ~mask;
}

constexpr const char* temporaryMark = ".tmp-";
constexpr size_t temporarySuffixLength = 6;  // mkstemp's XXXXXX

// The same file (not another one that took its name since).
bool isSameFile(int fd, const std::string& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Removes the temporary files of `path` that no writer holds: what a save killed before its rename
// left. A writer holds the lock on its own from creation to rename, so a busy one is never taken.
void removeStaleTemporaries(const std::string& path) {
    fs::path target(path);
    const std::string prefix = target.filename().string() + temporaryMark;
    std::error_code ec;
    fs::directory_iterator entries(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const std::string name = entries->path().filename().string();
        if (name.size() != prefix.size() + temporarySuffixLength || name.rfind(prefix, 0) != 0 ||
            !SafeFile::isTemporaryName(name))
            continue;
        const std::string candidate = entries->path().string();
        int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isSameFile(fd, candidate)) ::unlink(candidate.c_str());
        ::close(fd);
    }
}

// Creates a temporary file of its own next to `path` (so that two writers never share one), locked
// until `lockFd` is closed, and names it in `tmpPath`.
int createTemporary(const std::string& path, std::string& tmpPath, int& lockFd) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = path + temporaryMark + std::string(temporarySuffixLength, 'X');
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) return -1;
        // Between mkstemp and the lock another save may take the new file for a stale one and remove
        // it; the lock waits for that save, and a file gone from its name is made again.
        if (::flock(fd, LOCK_EX) == 0 && isSameFile(fd, pattern)) {
            lockFd = ::dup(fd);  // the lock outlives the stream's close, until the rename is done
            if (lockFd >= 0) {
                tmpPath = pattern;
                return fd;
            }
            ::unlink(pattern.c_str());
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Writes `text` to a new temporary file next to `path`, named in `tmpPath` and locked by `lockFd`;
// the caller removes it on failure. Errors name `path`, so the same fault reads the same way every
// time.
bool writeTemporary(const std::string& path, std::string& tmpPath, int& lockFd, const std::string& text,
                    std::string& error) {
    int fd = createTemporary(path, tmpPath, lockFd);
    if (fd < 0) {
        error = systemError("cannot create a temporary file next to", path);
        return false;
    }
    // mkstemp makes the file private; the saved file keeps the permissions a plain write would give.
    struct stat existing {};
    ::fchmod(fd, ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode());
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = systemError("cannot write", path);
        ::close(fd);
        return false;
    }
    bool isWritten = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    isWritten = isWritten && std::fflush(file) == 0;
    // Reaching the disk before the rename is what keeps a crash or power loss from leaving an empty file.
    isWritten = isWritten && ::fsync(fileno(file)) == 0;
    if (!isWritten) error = systemError("cannot write", path);
    if (std::fclose(file) != 0 && isWritten) {
        error = systemError("cannot close", path);
        isWritten = false;
    }
    return isWritten;
}

std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}
}  // namespace

SafeFile::ReadResult SafeFile::readAll(const std::string& path, std::string& text) {
    text.clear();
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return ReadResult::Missing;
    if (ec || status.type() != fs::file_type::regular) return ReadResult::Unreadable;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return ReadResult::Unreadable;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
    bool isRead = !std::ferror(file);
    std::fclose(file);
    return isRead ? ReadResult::Read : ReadResult::Unreadable;
}

bool SafeFile::replaceContents(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ignored;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ignored);  // a failure shows when the file is created
    removeStaleTemporaries(path);

    std::string tmpPath;
    int lockFd = -1;
    bool isReplaced = writeTemporary(path, tmpPath, lockFd, text, error);
    if (isReplaced && std::rename(tmpPath.c_str(), path.c_str()) != 0) {
        error = systemError("cannot replace", path);
        isReplaced = false;
    }
    if (!isReplaced && !tmpPath.empty()) fs::remove(tmpPath, ignored);
    if (lockFd >= 0) ::close(lockFd);
    return isReplaced;
}

bool SafeFile::isTemporaryName(const std::string& fileName) {
    size_t mark = fileName.rfind(temporaryMark);
    if (mark == std::string::npos || mark == 0 ||
        fileName.size() != mark + std::strlen(temporaryMark) + temporarySuffixLength)
        return false;
    return std::all_of(fileName.begin() + static_cast<std::ptrdiff_t>(mark + std::strlen(temporaryMark)),
                       fileName.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::chrono::milliseconds SafeFile::retryDelay(int failedSaves) {
    return std::chrono::seconds(1 << std::clamp(failedSaves - 1, 0, 2));
}

std::string SafeFile::setAside(const std::string& path, const char* module) {
    std::string base = path + ".corrupt-" + timeStamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) {
        ofLogError(module) << "Unreadable file " << path << " could not be kept aside: " << ec.message();
        return "";
    }
    ofLogError(module) << "Unreadable file " << path << " kept as " << target;
    return target;
}
