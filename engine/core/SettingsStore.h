#pragma once
// The engine's application settings: validated against the schema, only values that differ from
// the defaults kept, saved to preferences.json through a temporary file.
//
// Threads: `set`, `resetSection`, the observers and the saves run on the engine thread (during
// start-up on the thread that sets the engine up); the getters may run on any thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/SettingDescriptor.h"

class SettingsStore {
public:
    using Observer = std::function<void(const std::string& key)>;
    using Clock = std::chrono::steady_clock;
    // Quiet time after the last change before the file is written.
    static constexpr std::chrono::milliseconds saveDelay{500};

    // The engine's store, created on first use (thread-safe) and destroyed at exit.
    static SettingsStore& instance();
    // Stand-alone stores serve tests and tools; the engine uses instance().
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::vector<SettingDescriptor>& descriptors() const { return schema; }
    const SettingDescriptor* descriptorFor(std::string_view key) const;

    // The stored value or the default, as text ("" for a value that is not a string).
    std::string stringValue(const std::string& key) const;
    // The stored value or the default as a number: booleans give 1 or 0, anything else not numeric 0.
    double numberValue(const std::string& key) const;
    // A copy of the remembered state under `key`, or null.
    nlohmann::json stateValue(const std::string& key) const;
    // Remembers state; observers are not called.
    void setStateValue(const std::string& key, const nlohmann::json& value);

    // Validates and stores a value; true when the value of the setting changed. Calls the observers
    // (after releasing the lock) on a change.
    bool set(const std::string& key, const nlohmann::json& value);
    // Back to the defaults for one section, or for every known setting when `section` is empty.
    void resetSection(const std::string& section);

    // Register only during start-up, before the engine thread runs.
    void subscribe(Observer observer);
    void notify(const std::string& key) const;

    // Reads the file and remembers its path for later saves; true when its values were taken. A file
    // that exists but cannot be used is moved aside (see SafeFile::setAside) before anything can
    // overwrite it.
    bool load(const std::string& path);
    // Writes the file; false when there is no path yet or the write failed. A failure is logged once
    // for as long as it reads the same; the change stays pending and saveIfDue retries it after
    // SafeFile::retryDelay.
    bool save();
    // Saves when a change is pending and `now` is at least saveDelay after it.
    bool saveIfDue(Clock::time_point now);

    // True once a file was read, or once the first file was written after migration.
    bool isLoaded() const { return loaded.load(); }
    void setLoaded(bool isLoadedNow) { loaded.store(isLoadedNow); }

    // The validated form of a value for a setting, or null when the value is not acceptable.
    static nlohmann::json normalize(const SettingDescriptor& descriptor, const nlohmann::json& value);

private:
    struct Data;
    // Caller holds `mutex`.
    nlohmann::json value(const std::string& key) const;
    void markChanged();

    // Built by the constructor, read-only afterwards: no lock.
    const std::vector<SettingDescriptor> schema;
    // Appended during start-up only, read without the lock afterwards.
    std::vector<Observer> observers;
    std::atomic<bool> loaded{false};

    mutable std::mutex mutex;
    std::unique_ptr<Data> data;  // guarded by mutex
};
