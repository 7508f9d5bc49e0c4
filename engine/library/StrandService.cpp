/*
 * Builds the strand catalogue from two folders and the workspace section, and answers lookups and
 * edits on it. Scanning claims each file's name in one name set shared by templates and user
 * strands; registration goes by id alone and claims no name. One file can therefore stand both in
 * the registered map and in the user map under different ids, so listing, removal and renaming
 * match entries by path key as well. Edits take the mutex, change the maps, release it and only
 * then notify, because a subscriber that reads the catalogue locks the same mutex.
 */
#include "engine/library/StrandService.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "engine/core/AppFolders.h"
#include "engine/core/EngineHooks.h"
#include "engine/core/Identifiers.h"
#include "engine/core/JsonText.h"
#include "engine/core/Logging.h"
#include "engine/core/SafeFile.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/LibraryFile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// A stem that is exactly the decimal text of an integer (short enough to compare as one).
bool isNumber(const std::string& stem) {
    // Eighteen digits stay below the limit of a 64-bit integer (about 9.2e18), so the std::stoll
    // calls in scanOrder cannot overflow and throw.
    return !stem.empty() && stem.size() <= 18 &&
           std::all_of(stem.begin(), stem.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Numeric stems by their number; any other pair by path.
bool scanOrder(const fs::path& a, const fs::path& b) {
    std::string stemA = a.stem().string(), stemB = b.stem().string();
    if (isNumber(stemA) && isNumber(stemB)) return std::stoll(stemA) < std::stoll(stemB);
    return a < b;
}

// Resolves against the data folder and falls back to the path as given when the system cannot make
// it absolute. The result is lexically normal with forward slashes, which the folder comparisons
// in previewFor and isInStrandsFolder need on both sides.
std::string absolute(const std::string& path) {
    std::error_code ec;
    fs::path made = fs::absolute(ofToDataPath(path), ec);
    return (ec ? fs::path(path) : made).lexically_normal().generic_string();
}

// The preview a strand file names, when it lies beside the file; else "<stem>.png" beside it when
// that exists; else "".
std::string previewFor(const fs::path& file, const json& document) {
    // For /data/strands/Day.json, "sun.png" becomes /data/strands/sun.png and is accepted.
    // "pics/sun.png" is relative but has a parent, so it is never joined to the folder; it is
    // logged, and the search goes on to /data/strands/Day.png.
    auto member = document.find("preview");
    if (member != document.end() && member->is_string() && !member->get<std::string>().empty()) {
        fs::path named = fs::path(member->get<std::string>()).lexically_normal();
        // A bare file name is the picture beside the strand file.
        if (named.is_relative() && !named.has_parent_path() && named != "." && named != "..")
            named = file.parent_path() / named;
        // `file` has to be absolute and normal already, as scanFolder passes it, or the two
        // parents would not compare equal.
        if (named.is_absolute() && named.parent_path() == file.parent_path()) return named.generic_string();
        logMessage("Strand %s names a preview outside its folder; it is not used", file.string().c_str());
    }
    fs::path beside = file;
    beside.replace_extension(".png");
    // The error code overload keeps an unreadable location from throwing; it then counts as no
    // preview.
    std::error_code ec;
    return fs::exists(beside, ec) ? beside.generic_string() : std::string();
}
}  // namespace

StrandService* StrandService::getService() { return serviceInstance<StrandService>(); }

// Works on the text alone, so it also serves for files that are already gone.
// "/data/Strands/./A.json" and "/data/strands/a.json" both give "/data/strands/a.json". The
// unsigned char parameter matters because std::tolower is undefined for negative values.
std::string StrandService::pathKey(const std::string& path) {
    std::string key = fs::path(path).lexically_normal().generic_string();
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

// renameStrand joins the name to a folder and loadConfig takes it from saved text, so both ask
// here before using it.
bool StrandService::isValidStrandName(const std::string& name) {
    return isPlainFileName(name) && name.find_first_of(":*?\"<>|") == std::string::npos;
}

// Guards each rename and delete on disk. Only direct children pass: with the folder /data/strands,
// /data/strands/a.json is accepted and /data/strands/sub/a.json is not.
bool StrandService::isInStrandsFolder(const std::string& path) {
    if (path.empty()) return false;
    fs::path folder = fs::path(absolute(AppFolders::strandsFolder())).lexically_normal();
    fs::path file = fs::path(absolute(path)).lexically_normal();
    // A folder written with a trailing slash has an empty last component; "/data/strands/" is cut
    // to "/data/strands" so that it can equal a file's parent path.
    if (folder.filename().empty()) folder = folder.parent_path();
    return file.parent_path() == folder && isPlainFileName(file.filename().string());
}

void StrandService::setup() {
    // The subscription comes before the scans, and setupDone stays false until they end, so
    // strands found at start-up do not mark the workspace dirty. Later changes do.
    subscribeStrandsUpdated([this] {
        if (setupDone) markWorkspaceDirty();
    });
    // Templates go first because names are first come, first served: a user file with a template's
    // name is logged and left out.
    scanFolder(AppFolders::templatesFolder(), &StrandService::templateStrands);
    scanFolder(AppFolders::strandsFolder(), &StrandService::userStrands);
    setupDone = true;
}

void StrandService::update() {}

// Only adds. Entries already listed keep their ids, and each of their files is logged as already
// existing.
void StrandService::reload() {
    scanFolder(AppFolders::templatesFolder(), &StrandService::templateStrands);
    scanFolder(AppFolders::strandsFolder(), &StrandService::userStrands);
}

void StrandService::subscribeStrandsUpdated(std::function<void()> callback) {
    strandsUpdated.subscribe(std::move(callback));  // for the rest of the program's life
}

void StrandService::notify() { strandsUpdated.notify(); }

// ---- Scanning ----------------------------------------------------------------------------------

void StrandService::scanFolder(const std::string& folder, StrandMap StrandService::*target) {
    // The paths are collected before any file is opened, since a directory iterator gives no
    // defined order and may throw midway.
    std::vector<fs::path> entries;
    try {
        for (const auto& entry : fs::directory_iterator(ofToDataPath(folder))) entries.push_back(entry.path());
    } catch (const std::exception&) {
        // A missing folder lists nothing; one that breaks off keeps what was listed.
        std::error_code ec;
        // A folder that does not exist is normal and stays silent; only one that exists but cannot
        // be listed is logged.
        if (fs::exists(ofToDataPath(folder), ec)) logMessage("Couldn't read Strands directory");
    }
    std::sort(entries.begin(), entries.end(), scanOrder);

    for (const fs::path& entry : entries) {
        std::error_code ec;
        if (fs::is_directory(entry, ec)) continue;
        std::string fileName = entry.filename().string();
        if (fileName.find(".json") == std::string::npos) continue;
        if (SafeFile::isTemporaryName(fileName)) continue;  // a save under way, or one that was killed
        const std::string path = absolute(entry.string());
        std::string text;
        if (SafeFile::readAll(path, text) != SafeFile::ReadResult::Read) continue;
        // A broken file is reported and skipped; the files after it are still listed.
        if (text.empty()) {
            logMessage("JSON file for %s is empty.", path.c_str());
            continue;
        }
        json document = JsonText::parse(text);
        if (document.is_discarded() || !document.is_object()) {
            logMessage("Could not load JSON file for %s.", path.c_str());
            continue;
        }
        // JSON files of another kind are passed over without a log line, unlike broken ones.
        auto type = document.find("configType");
        if (type == document.end() || !type->is_string() || (*type != "strand" && *type != "full")) continue;

        // Cuts at the last dot, so "Slow.Wave.json" is named "Slow.Wave".
        std::string name = fileName.substr(0, fileName.rfind('.'));
        auto strand = std::make_shared<AvailableStrand>(name, path, previewFor(fs::path(path), document), generateId());
        bool isAdded = false;
        {
            std::lock_guard lock(mutex);
            // Claiming the name and storing the strand happen under one lock, so readers never see
            // one without the other. The outcome is carried out in isAdded so that notify runs
            // after the lock is released.
            if (names.insert(name).second) {
                (this->*target)[strand->id] = strand;
                isAdded = true;
            }
        }
        if (isAdded)
            notify();
        else
            logMessage("Adding Strand %s which already exists", name.c_str());
    }
}

// ---- Catalogue ---------------------------------------------------------------------------------

void StrandService::registerStrand(const std::shared_ptr<AvailableStrand>& strand) {
    // A null strand is ignored; a known id has its entry replaced, with a log line.
    if (!strand) return;
    {
        std::lock_guard lock(mutex);
        if (registered.count(strand->id)) logMessage("Reregistering Strand %s", strand->id.c_str());
        registered[strand->id] = strand;
    }
    notify();
}

std::shared_ptr<AvailableStrand> StrandService::strandForId(const std::string& id) {
    // The first map holding the id wins. The caller shares ownership, so the record outlives its
    // removal from the catalogue.
    std::lock_guard lock(mutex);
    for (StrandMap* map : {&registered, &userStrands, &templateStrands}) {
        auto found = map->find(id);
        if (found != map->end()) return found->second;
    }
    return nullptr;
}

bool StrandService::isTemplate(const std::string& id) {
    std::lock_guard lock(mutex);
    return templateStrands.count(id) > 0;
}

std::vector<std::shared_ptr<AvailableStrand>> StrandService::strands() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<AvailableStrand>> list;
    std::set<std::string> seen;
    for (StrandMap* map : {&registered, &userStrands}) {
        for (const auto& [id, strand] : *map) {
            // Registered strands come first, so when a scan also found the same file, the
            // registered id is the one listed. Strands without a path have nothing to compare and
            // are all kept.
            if (!strand->path.empty() && !seen.insert(pathKey(strand->path)).second) continue;
            list.push_back(strand);
        }
    }
    return list;
}

std::vector<std::shared_ptr<AvailableStrand>> StrandService::templates() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<AvailableStrand>> list;
    for (const auto& [id, strand] : templateStrands) list.push_back(strand);
    return list;
}

void StrandService::removeStrand(const std::string& id) {
    // The lookup takes and releases the mutex itself; it must stay outside the locked block below,
    // as std::mutex cannot be locked twice by one thread.
    std::shared_ptr<AvailableStrand> found = strandForId(id);
    if (!found) {
        logMessage("Tried to remove Strand %s, but it doesn't exist", id.c_str());
        return;
    }
    {
        std::lock_guard lock(mutex);
        std::string key = found->path.empty() ? std::string() : pathKey(found->path);
        for (StrandMap* map : {&registered, &userStrands}) {
            std::erase_if(*map, [&](const auto& item) {
                // Matching by path as well takes out the other entry for the same file, which
                // would otherwise surface in strands() once this one is gone.
                return item.first == id || (!key.empty() && pathKey(item.second->path) == key);
            });
        }
        // Frees the name so that a later scan can list a file under it again.
        names.erase(found->name);
    }
    notify();
}

void StrandService::deleteStrand(const std::string& id) {
    std::shared_ptr<AvailableStrand> found = strandForId(id);
    if (!found || isTemplate(id)) return;
    for (const std::string& file : {found->path, found->previewPath}) {
        if (file.empty()) continue;
        // A file outside the folder stays on disk, yet the strand still leaves the catalogue
        // below.
        if (!isInStrandsFolder(file)) {
            logMessage("Not deleting %s: it is outside the strands folder", file.c_str());
            continue;
        }
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    removeStrand(id);
}

// All checks and the move on disk come before any change to the catalogue, so every early return
// leaves the entries and the name set as they were.
void StrandService::renameStrand(const std::string& id, const std::string& newName) {
    std::shared_ptr<AvailableStrand> found = strandForId(id);
    if (!found || isTemplate(id)) {
        logMessage("Tried to rename Strand %s, but it doesn't exist or is a template", id.c_str());
        return;
    }
    if (!isValidStrandName(newName)) {
        logMessage("Tried to rename Strand %s to an invalid name", id.c_str());
        return;
    }
    const std::string oldPath = found->path;
    if (!isInStrandsFolder(oldPath)) {
        logMessage("Tried to rename Strand %s, whose file is outside the strands folder", id.c_str());
        return;
    }
    // Renaming /data/strands/Day.json to "Night" gives /data/strands/Night.json.
    const std::string newPath = (fs::path(oldPath).parent_path() / (newName + ".json")).generic_string();
    std::error_code ec;
    // Checked first because fs::rename can replace an existing target. An unchanged path passes,
    // as it would otherwise collide with itself.
    if (newPath != oldPath && fs::exists(newPath, ec)) {
        logMessage("Tried to rename Strand %s to %s, which already exists", id.c_str(), newName.c_str());
        return;
    }
    // A missing file is no error: `exists` is false, `ec` stays clear and only the catalogue is
    // renamed. `ec` is set when the system could not tell.
    bool exists = fs::exists(oldPath, ec);
    if (ec) {
        logMessage("Failed to rename Strand file: %s", ec.message().c_str());
        return;
    }
    if (exists) {
        fs::rename(oldPath, newPath, ec);
        if (ec) {
            logMessage("Failed to rename Strand file: %s", ec.message().c_str());
            return;
        }
    }
    {
        std::lock_guard lock(mutex);
        names.erase(found->name);
        names.insert(newName);
        std::string key = pathKey(oldPath);
        // Renamed copies replace the entries: a list handed out before keeps its records unchanged.
        for (StrandMap* map : {&registered, &userStrands}) {
            for (auto& [entryId, strand] : *map) {
                // Catches both the record asked for and any other entry for the old path.
                if (strand != found && pathKey(strand->path) != key) continue;
                // The copy keeps the id and the preview path; only name and path change.
                auto renamed = std::make_shared<AvailableStrand>(*strand);
                renamed->name = newName;
                renamed->path = newPath;
                strand = renamed;
            }
        }
    }
    notify();
}

// ---- Workspace section -------------------------------------------------------------------------

json StrandService::config() {
    // Saves registered strands only; scanned ones are found again from their folders.
    json section = json::object();
    std::lock_guard lock(mutex);
    for (const auto& [id, strand] : registered) {
        section[strand->name] = {
            {"name", strand->name}, {"path", strand->path}, {"id", strand->id}, {"imagePath", strand->previewPath}};
    }
    return section;
}

void StrandService::loadConfig(const json& section) {
    if (!section.is_object()) return;
    for (const auto& item : section.items()) {
        // Plain references, not a structured binding: clang 14 cannot capture one in a lambda.
        const std::string& key = item.key();
        const json& value = item.value();
        // Gives "" for a missing or non-text member, so the checks below need only test for empty
        // text.
        auto text = [&](const char* member) {
            auto found = value.is_object() ? value.find(member) : value.end();
            return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
        };
        std::string path = text("path"), id = text("id"), imagePath = text("imagePath"), name = text("name");
        if (!value.is_object() || id.empty() || !isValidStrandName(name)) {
            logMessage("Strand entry %s is unusable and is skipped", key.c_str());
            continue;
        }
        std::error_code ec;
        // Entries whose file has gone are dropped one by one, and the rest still load. A missing
        // picture is not checked for.
        if (path.empty() || !fs::exists(ofToDataPath(path), ec)) {
            logMessage("Strand file %s does not exist", path.c_str());
            continue;
        }
        auto strand = std::make_shared<AvailableStrand>(name, path, imagePath, id);
        {
            std::lock_guard lock(mutex);
            if (registered.count(id)) logMessage("Reregistering Strand %s", id.c_str());
            registered[id] = strand;
        }
        notify();
    }
}
