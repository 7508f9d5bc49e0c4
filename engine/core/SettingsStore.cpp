/*
 * Looks a setting up as stored value first and schema default second, and keeps changes in memory
 * until a delayed save writes them. A change passes from set through normalize into the values,
 * marks the data dirty and then reaches the observers; saveIfDue later hands it to save. load
 * sends known keys through the same normalize step, so their values are valid whichever way they
 * came in. The mutex guards Data and is released before observers run or the file is read or
 * written. load has to supply a path before a save can succeed.
 */
#include "engine/core/SettingsStore.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/SafeFile.h"
#include "engine/core/SettingsSchema.h"
#include "engine/kit/ofLog.h"

using nlohmann::json;

struct SettingsStore::Data {
    json values = json::object();  // only non-default values, plus keys the schema does not know
    json state = json::object();
    bool isDirty = false;
    Clock::time_point lastChange{};
    std::string path;            // empty until load: save writes nothing
    bool isPathBlocked = false;  // an unreadable file there could not be moved aside: never overwrite it
    // Failed saves: the last line reported (each distinct failure is logged once) and the back-off.
    std::string lastSaveError;
    int failedSaves = 0;
    Clock::time_point retryAfter{};
};

SettingsStore& SettingsStore::instance() {
    static SettingsStore store;
    return store;
}

SettingsStore::SettingsStore() : schema(buildSettingsSchema()), data(std::make_unique<Data>()) {}
// Defined here because unique_ptr needs the complete Data type to delete it, and the header only
// declares that type.
SettingsStore::~SettingsStore() = default;

// A linear scan in which the first match wins. The pointer leads into the const schema, so it
// stays valid for as long as the store lives and needs no lock.
const SettingDescriptor* SettingsStore::descriptorFor(std::string_view key) const {
    for (const SettingDescriptor& d : schema)
        if (d.key == key) return &d;
    return nullptr;
}

json SettingsStore::value(const std::string& key) const {
    if (data->values.is_object()) {
        auto found = data->values.find(key);
        if (found != data->values.end()) return *found;
    }
    if (const SettingDescriptor* d = descriptorFor(key)) return d->defaultValue();
    return nullptr;
}

std::string SettingsStore::stringValue(const std::string& key) const {
    std::lock_guard lock(mutex);
    json v = value(key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

double SettingsStore::numberValue(const std::string& key) const {
    std::lock_guard lock(mutex);
    json v = value(key);
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    return 0.0;
}

json SettingsStore::stateValue(const std::string& key) const {
    std::lock_guard lock(mutex);
    auto found = data->state.find(key);
    return found != data->state.end() ? *found : json();
}

void SettingsStore::setStateValue(const std::string& key, const json& value) {
    std::lock_guard lock(mutex);
    auto found = data->state.find(key);
    // Storing an equal value again neither marks the data dirty nor restarts the wait before a
    // save.
    if (found != data->state.end() && *found == value) return;
    data->state[key] = value;
    markChanged();
}

void SettingsStore::markChanged() {
    data->isDirty = true;
    data->lastChange = Clock::now();
}

json SettingsStore::normalize(const SettingDescriptor& descriptor, const json& value) {
    switch (descriptor.kind) {
    case SettingKind::Toggle:
        if (value.is_boolean()) return value;
        // NaN is neither 0 nor a meaningful "on": refused rather than read as true.
        if (value.is_number() && !std::isnan(value.get<double>())) return value.get<double>() != 0.0;
        return nullptr;
    case SettingKind::Integer:
    case SettingKind::Number: {
        double number;
        // A boolean becomes 1 or 0 before clamping, so true for output.customWidth ends up as its
        // minimum, 64.
        if (value.is_boolean()) number = value.get<bool>() ? 1.0 : 0.0;
        else if (value.is_number()) number = value.get<double>();
        else return nullptr;
        // std::clamp would let NaN through and turn infinity into a limit; both are refused here
        // instead.
        if (!std::isfinite(number)) return nullptr;
        number = std::clamp(number, descriptor.minimum, descriptor.maximum);
        // Clamping comes first so that the conversion stays in range: 1e300 for output.customWidth
        // is already 7680 here.
        if (descriptor.kind == SettingKind::Integer) return static_cast<int64_t>(std::round(number));
        return number;
    }
    case SettingKind::Choice:
        if (!value.is_string()) return nullptr;
        for (const SettingOption& option : descriptor.options)
            if (option.value == value.get_ref<const std::string&>()) return value;
        return nullptr;
    case SettingKind::Text:
    case SettingKind::Folder:
        return value.is_string() ? value : json();
    case SettingKind::Action:
        break;
    }
    return nullptr;
}

bool SettingsStore::set(const std::string& key, const json& newValue) {
    const SettingDescriptor* d = descriptorFor(key);
    if (!d) return false;
    json normalized = normalize(*d, newValue);
    if (normalized.is_null()) return false;
    {
        std::lock_guard lock(mutex);
        if (value(key) == normalized) return false;  // numbers compare by value across int and float
        // Choosing the default removes the entry: output.frameRate set back to "60" leaves nothing
        // stored, and later reads fall through to the schema.
        if (normalized == d->defaultValue()) data->values.erase(key);
        else data->values[key] = normalized;
        markChanged();
    }
    // Called outside the lock, because an observer that uses a getter would otherwise lock the
    // mutex a second time.
    notify(key);
    return true;
}

void SettingsStore::resetSection(const std::string& section) {
    std::vector<std::string> removed;
    {
        std::lock_guard lock(mutex);
        for (const SettingDescriptor& d : schema) {
            if (!section.empty() && d.section != section) continue;
            // Only settings that had an entry are reported, since the rest already stood at their
            // default. Keys unknown to the schema and the remembered state are left alone.
            if (data->values.is_object() && data->values.erase(d.key) > 0) removed.push_back(d.key);
        }
        if (!removed.empty()) markChanged();
    }
    for (const std::string& key : removed) notify(key);
}

void SettingsStore::subscribe(Observer observer) { observers.push_back(std::move(observer)); }

void SettingsStore::notify(const std::string& key) const {
    for (const Observer& observer : observers) observer(key);
}

bool SettingsStore::load(const std::string& path) {
    {
        std::lock_guard lock(mutex);
        data->path = path;
        data->isPathBlocked = false;
    }
    std::string text;
    SafeFile::ReadResult result = SafeFile::readAll(path, text);
    if (result == SafeFile::ReadResult::Missing) {
        loaded = false;
        return false;
    }
    json document = JsonText::parse(text);

    // contains is tested before the [] lookup because [] on a non-const object would add a missing
    // key as null.
    bool isTaken = document.is_object() && document.contains("values") && document["values"].is_object();
    if (isTaken) {
        std::lock_guard lock(mutex);
        for (const auto& [key, stored] : document["values"].items()) {
            const SettingDescriptor* d = descriptorFor(key);
            if (!d) {
                data->values[key] = stored;  // kept for a newer version that knows it
                continue;
            }
            json normalized = normalize(*d, stored);
            // An unacceptable value is dropped, so the setting reads as its default. Loading does
            // not mark the data dirty, so the file keeps its old text until a later change is
            // saved.
            if (!normalized.is_null() && normalized != d->defaultValue()) data->values[key] = normalized;
        }
        if (document.contains("state") && document["state"].is_object()) data->state = document["state"];
    } else if (result == SafeFile::ReadResult::Unreadable || !text.empty()) {
        // Whatever the user had there stays on disk under another name before a save replaces it.
        std::error_code ec;
        // With an error_code the check returns false on failure instead of throwing, and the path
        // then ends up blocked.
        bool isRegular = std::filesystem::is_regular_file(path, ec);
        if (!isRegular && std::filesystem::exists(path, ec)) ofLogError("SettingsStore") << "Unreadable file " << path << " (not a regular file)";
        bool isKept = isRegular && !SafeFile::setAside(path, "SettingsStore").empty();
        if (!isKept) {
            std::lock_guard lock(mutex);
            data->isPathBlocked = true;
        }
    }
    loaded = isTaken;
    return isTaken;
}

bool SettingsStore::save() {
    json document = json::object();
    std::string path;
    bool isBlocked;
    {
        std::lock_guard lock(mutex);
        if (data->path.empty()) return false;
        path = data->path;
        isBlocked = data->isPathBlocked;
        if (!isBlocked) {
            document["values"] = data->values;
            document["state"] = data->state;
        }
        // Cleared before the write, not after it, so a change made while the file is being written
        // marks the data dirty again and is not lost.
        data->isDirty = false;
    }
    document["version"] = 1;

    std::string error;
    // The ignore handler leaves out invalid UTF-8 bytes; the default handler would throw on them
    // and no settings would be written at all.
    if (!isBlocked &&
        SafeFile::replaceContents(path, document.dump(2, ' ', false, json::error_handler_t::ignore), error)) {
        std::lock_guard lock(mutex);
        data->lastSaveError.clear();
        data->failedSaves = 0;
        data->retryAfter = {};
        return true;
    }
    std::string line = isBlocked ? "Not saving settings over the unreadable file " + path
                                 : "Failed to save settings to " + path + ": " + error;
    bool isNew;
    {
        std::lock_guard lock(mutex);
        // A different error text counts as new and is logged. Success clears the stored line, so
        // the same failure is reported again if it returns later.
        isNew = line != data->lastSaveError;
        data->lastSaveError = line;
        // The change stays pending and is tried again after a short back-off.
        data->isDirty = true;
        data->failedSaves++;
        data->retryAfter = Clock::now() + SafeFile::retryDelay(data->failedSaves);
    }
    if (isNew) ofLogError("SettingsStore") << line;
    return false;
}

bool SettingsStore::saveIfDue(Clock::time_point now) {
    {
        std::lock_guard lock(mutex);
        // Each change restarts the wait: with changes at 0 and 400 ms the save is due at 900 ms.
        // After a failure the back-off must have passed too. A direct call to save skips both
        // checks.
        if (!data->isDirty || now - data->lastChange < saveDelay || now < data->retryAfter) return false;
    }
    return save();
}
