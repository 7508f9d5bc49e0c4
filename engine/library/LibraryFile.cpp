/*
 * Turns a video's record into disk paths and to and from JSON, and checks that a file name is a
 * single path element.
 */
#include "engine/library/LibraryFile.h"

#include <nlohmann/json.hpp>

#include "engine/core/AppFolders.h"

// Plain concatenation: no separator is added, so the folder text must end with one.
std::string LibraryFile::localPath() const { return AppFolders::videosFolder() + filename; }
std::string LibraryFile::thumbnailPath() const { return AppFolders::videosFolder() + thumbnailFilename; }

nlohmann::json LibraryFile::serialize() const {
    return {{"id", id},
            {"name", name},
            {"filename", filename},
            {"url", url},
            {"thumbnailUrl", thumbnailUrl},
            {"thumbnailFilename", thumbnailFilename},
            {"category", category}};
}

void LibraryFile::load(const nlohmann::json& json) {
    auto text = [&](const char* key) { return json.at(key).get<std::string>(); };
    // All seven are read before the first assignment, so a throw from text() leaves the record
    // unchanged.
    std::string texts[] = {text("id"),           text("name"),
                           text("filename"),     text("url"),
                           text("thumbnailUrl"), text("thumbnailFilename"),
                           text("category")};
    id = texts[0];
    name = texts[1];
    filename = texts[2];
    url = texts[3];
    thumbnailUrl = texts[4];
    thumbnailFilename = texts[5];
    category = texts[6];
}

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Unsigned, so UTF-8 bytes from 0x80 up pass; as negative chars they would fall below 0x20 and
    // be refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}
