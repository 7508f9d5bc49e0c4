#pragma once
// One video of the online library: the catalogue's identity texts and the download state.
//
// Threads: the seven texts are written before the record is published and only read afterwards;
// the state fields are atomics that transfer tasks write and any thread reads.
#include <atomic>
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct LibraryFile {
    std::string id;
    std::string name;
    std::string filename;
    std::string url;
    std::string thumbnailUrl;
    std::string thumbnailFilename;
    std::string category;

    std::atomic<bool> downloading{false};
    std::atomic<bool> paused{false};
    std::atomic<float> progress{0.0f};
    std::atomic<uint64_t> bytesDownloaded{0};
    std::atomic<uint64_t> totalBytes{0};

    // The library folder joined with `filename` / `thumbnailFilename`.
    std::string localPath() const;
    std::string thumbnailPath() const;
    // Where a transfer collects the video until it is complete.
    std::string partialPath() const { return localPath() + ".part"; }

    // The seven texts as a JSON object.
    nlohmann::json serialize() const;
    // Replaces the seven texts from a JSON object; a missing member or one that is no string raises
    // the JSON library's type error (nothing changed then).
    void load(const nlohmann::json& json);
};

// True for a name that stays inside its folder: one path element, not "." or "..", no slash,
// backslash, NUL or control character.
bool isPlainFileName(const std::string& name);
