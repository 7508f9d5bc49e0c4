#pragma once
// A small disk of its own for tests of a full disk: a tmpfs mounted on a folder while the object
// lives (root only). Without it the test skips, or fails where it is required (CI=true).
#include <sys/mount.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RequiredService.h"

namespace halcyra::test {

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, size_t bytes) : folder(folder) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::string options = "size=" + std::to_string(bytes);
        isMountedNow = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (isMountedNow) ::umount2(folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return isMountedNow; }

    // Takes every free byte with the file `filler` on the disk; true when the disk is then full.
    bool fill() const {
        std::FILE* file = std::fopen((folder / filler).c_str(), "wb");
        if (!file) return false;
        const std::vector<char> block(65536, 'f');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
        }
        std::fclose(file);
        return true;
    }
    // Gives the room that fill took back.
    void free() const {
        std::error_code ec;
        std::filesystem::remove(folder / filler, ec);
    }

private:
    static constexpr const char* filler = "filler.bin";
    std::filesystem::path folder;
    bool isMountedNow = false;
};

}  // namespace halcyra::test

#define HALCYRA_REQUIRE_SMALL_DISK(disk) \
    HALCYRA_NEEDS_SERVICE("tmpfs", (disk).isMounted(), "no tmpfs could be mounted (root only)")
