#include "engine/core/SafeFile.h"

#include <sys/stat.h>
#include <unistd.h>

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

// Writes `text` to a new temporary file of its own next to `path` (so that two writers never share
// one) and names it in `tmpPath`; the caller removes it on failure. Errors name `path`, so the same
// fault reads the same way every time.
bool writeTemporary(const std::string& path, std::string& tmpPath, const std::string& text, std::string& error) {
    std::string pattern = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = systemError("cannot create a temporary file next to", path);
        return false;
    }
    tmpPath = pattern;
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

    std::string tmpPath;
    if (!writeTemporary(path, tmpPath, text, error)) {
        if (!tmpPath.empty()) fs::remove(tmpPath, ignored);
        return false;
    }
    if (std::rename(tmpPath.c_str(), path.c_str()) != 0) {
        error = systemError("cannot replace", path);
        fs::remove(tmpPath, ignored);
        return false;
    }
    return true;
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
