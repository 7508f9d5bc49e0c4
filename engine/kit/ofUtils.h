#pragma once
// Time, randomness, noise and data-folder paths of the kit.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Seconds since the kit's clock started (the first call in the process), monotonic.
float ofGetElapsedTimef();
uint64_t ofGetElapsedTimeMillis();
// Wall-clock milliseconds since the epoch.
uint64_t ofGetSystemTimeMillis();
// Replaces the elapsed-time clock (seconds); an empty function restores the real one. For tests.
void ofSetElapsedTimeSource(std::function<double()> source);

// Uniform random numbers from one process-wide generator; ofSeedRandom makes runs repeatable.
void ofSeedRandom(uint32_t seed);
float ofRandom(float max);
float ofRandom(float min, float max);
// Smooth one- and two-dimensional gradient noise in [0, 1].
float ofNoise(float x);
float ofNoise(float x, float y);
float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp = false);

// The data folder: relative paths resolve against this root. The root keeps its trailing "/".
void ofSetDataPathRoot(const std::filesystem::path& root);
std::filesystem::path ofGetDataPathRoot();
// Absolute paths come back unchanged; relative ones are joined to the data root.
std::string ofToDataPath(const std::string& path, bool makeAbsolute = false);

// A listing of one folder of the data folder (or any absolute folder), sorted by name.
class ofDirectory {
public:
    ofDirectory() = default;
    explicit ofDirectory(const std::string& path) : path(path) {}

    void open(const std::string& folder) { path = folder; }
    // Only files whose extension (without the dot, case-insensitive) is one of these are listed.
    void allowExt(const std::string& extension);
    // Lists the folder; returns the number of entries. A missing folder lists nothing.
    size_t listDir();
    bool exists() const;

    size_t size() const { return entries.size(); }
    std::string getPath(size_t i) const { return entries[i].string(); }
    std::string getName(size_t i) const { return entries[i].filename().string(); }
    const std::vector<std::filesystem::path>& getFiles() const { return entries; }

private:
    std::string path;
    std::vector<std::string> extensions;
    std::vector<std::filesystem::path> entries;
};
