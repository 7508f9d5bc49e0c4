#pragma once
// File helpers shared by the settings and configuration tests.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace halcyra::test {

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Files that were moved aside as unreadable.
inline std::vector<std::filesystem::path> setAsideFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(entry.path());
    return found;
}

// Temporary files that a save left next to `file` ("<name>.tmp-XXXXXX").
inline std::vector<std::filesystem::path> temporaryFiles(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    std::string prefix = file.filename().string() + ".tmp";
    if (!std::filesystem::is_directory(file.parent_path())) return found;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    return found;
}

// While alive, no file of this process can grow past `bytes`: writes fail as on a full disk (also
// for root, whom permissions do not stop).
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes = 8) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &previous); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit previous{};
};

}  // namespace halcyra::test
