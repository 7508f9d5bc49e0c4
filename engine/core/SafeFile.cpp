#include "engine/core/SafeFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/kit/ofLog.h"

namespace fs = std::filesystem;

namespace {
std::string systemError(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The whole write of the temporary file; the caller removes it on failure.
bool writeTemporary(const std::string& tmpPath, const std::string& text, std::string& error) {
    std::FILE* file = std::fopen(tmpPath.c_str(), "wb");
    if (!file) {
        error = systemError("cannot create", tmpPath);
        return false;
    }
    bool isWritten = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    isWritten = isWritten && std::fflush(file) == 0;
    // Reaching the disk before the rename is what keeps a crash or power loss from leaving an empty file.
    isWritten = isWritten && ::fsync(fileno(file)) == 0;
    if (!isWritten) error = systemError("cannot write", tmpPath);
    if (std::fclose(file) != 0 && isWritten) {
        error = systemError("cannot close", tmpPath);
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

    std::string tmpPath = path + ".tmp";
    if (!writeTemporary(tmpPath, text, error)) {
        fs::remove(tmpPath, ignored);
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
