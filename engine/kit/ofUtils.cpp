/*
 * Provides the kit's elapsed time, random numbers, gradient noise, range mapping and data-folder
 * access. The replaceable clock, the random engine and the data root are process-wide, each behind
 * its own mutex, while noise and mapping keep no state. Relative paths, including those of
 * directory listings, are resolved against the data root at the time of the call.
 */
#include "engine/kit/ofUtils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

namespace {
using Clock = std::chrono::steady_clock;
// Taken during static initialisation, so elapsed time counts from about program start.
const Clock::time_point clockStart = Clock::now();

std::mutex sourceMutex;
std::function<double()> elapsedSource;  // guarded by sourceMutex; empty means the real clock
// Lets the usual path skip the mutex when no replacement clock is set.
std::atomic<bool> hasElapsedSource{false};

// The source is tested again under the lock because it may have been cleared after the flag was
// read. It runs with the mutex held, so it must not query elapsed time or replace itself: that
// would deadlock.
double elapsedSeconds() {
    if (hasElapsedSource) {
        std::lock_guard lock(sourceMutex);
        if (elapsedSource) return elapsedSource();
    }
    return std::chrono::duration<double>(Clock::now() - clockStart).count();
}

std::mutex randomMutex;
// Seeded from the random device on first use. Callers hold randomMutex, as the engine itself is
// not synchronised.
std::mt19937& randomEngine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

std::mutex dataRootMutex;
// The working directory is read once at startup; changing it later does not move the data root.
std::filesystem::path dataRoot = std::filesystem::current_path() / "data/";

// Ken Perlin's permutation-based gradient noise, fixed table so results are repeatable.
const uint8_t permutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask wraps any index, negatives included (-1 becomes 255), so the noise repeats every 256
// units.
int hashAt(int i) { return permutation[i & 255]; }
// Eases 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so neighbouring noise cells
// join without a crease.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float lerp(float a, float b, float t) { return a + t * (b - a); }
float grad1(int hash, float x) { return (hash & 1) ? -x : x; }
float grad2(int hash, float x, float y) {
    switch (hash & 3) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        default: return -x - y;
    }
}
}  // namespace

float ofGetElapsedTimef() { return static_cast<float>(elapsedSeconds()); }
// Scales the double rather than the float, keeping millisecond precision in long runs; fractions
// are cut off.
uint64_t ofGetElapsedTimeMillis() { return static_cast<uint64_t>(elapsedSeconds() * 1000.0); }
uint64_t ofGetSystemTimeMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void ofSetElapsedTimeSource(std::function<double()> source) {
    std::lock_guard lock(sourceMutex);
    elapsedSource = std::move(source);
    hasElapsedSource = static_cast<bool>(elapsedSource);
}

void ofSeedRandom(uint32_t seed) {
    std::lock_guard lock(randomMutex);
    randomEngine().seed(seed);
}

float ofRandom(float max) { return ofRandom(0.0f, max); }

float ofRandom(float min, float max) {
    // Equal bounds return without drawing from the engine, so such a call does not shift a seeded
    // sequence. Reversed bounds are swapped below: ofRandom(-5) lies between -5 and 0.
    if (min == max) return min;
    std::lock_guard lock(randomMutex);
    std::uniform_real_distribution<float> dist(std::min(min, max), std::max(min, max));
    return dist(randomEngine());
}

// Blends the gradients of the two surrounding integers. Whole numbers give exactly 0.5, as the
// near gradient is zero there. std::floor keeps the fraction positive below zero: -0.25 is cell
// -1, fraction 0.75.
float ofNoise(float x) {
    int xi = static_cast<int>(std::floor(x));
    float xf = x - static_cast<float>(xi);
    float n = lerp(grad1(hashAt(xi), xf), grad1(hashAt(xi + 1), xf - 1.0f), fade(xf));
    return std::clamp(n * 0.5f + 0.5f, 0.0f, 1.0f);  // gradients of +-1 keep |n| <= 0.5
}

float ofNoise(float x, float y) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float xf = x - static_cast<float>(xi), yf = y - static_cast<float>(yi);
    float u = fade(xf), v = fade(yf);
    // The first letter is the x corner and the second the y corner, b being one cell further.
    // Hashing x before adding y makes the corner value depend on both.
    int aa = hashAt(hashAt(xi) + yi), ab = hashAt(hashAt(xi) + yi + 1);
    int ba = hashAt(hashAt(xi + 1) + yi), bb = hashAt(hashAt(xi + 1) + yi + 1);
    // Each corner gets the offset measured from itself; u blends along x on both rows, then v
    // blends the rows.
    float n = lerp(lerp(grad2(aa, xf, yf), grad2(ba, xf - 1, yf), u),
                   lerp(grad2(ab, xf, yf - 1), grad2(bb, xf - 1, yf - 1), u), v);
    return std::clamp(n * 0.5f + 0.5f, 0.0f, 1.0f);
}

float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp) {
    // Avoids dividing by a range that is practically zero.
    if (std::fabs(inputMin - inputMax) < 1e-12f) return outputMin;
    float out = (value - inputMin) / (inputMax - inputMin) * (outputMax - outputMin) + outputMin;
    // std::clamp needs ordered limits, so a descending output range is sorted first: 15 mapped
    // from 0..10 to 100..0 gives -50, clamped to 0.
    if (clamp) out = std::clamp(out, std::min(outputMin, outputMax), std::max(outputMin, outputMax));
    return out;
}

void ofSetDataPathRoot(const std::filesystem::path& root) {
    std::lock_guard lock(dataRootMutex);
    dataRoot = root;
}

std::filesystem::path ofGetDataPathRoot() {
    std::lock_guard lock(dataRootMutex);
    return dataRoot;
}

std::string ofToDataPath(const std::string& path, bool makeAbsolute) {
    std::filesystem::path p(path);
    if (p.is_absolute()) return path;
    // Works on a copy of the root, so the mutex is not held during path operations.
    std::filesystem::path joined = ofGetDataPathRoot() / p;
    if (makeAbsolute) joined = std::filesystem::absolute(joined);
    return joined.string();
}

// Stored in lower case to match listDir(), which strips the dot before comparing; pass "png", not
// ".png".
void ofDirectory::allowExt(const std::string& extension) {
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    extensions.push_back(lower);
}

bool ofDirectory::exists() const {
    std::error_code ec;
    return std::filesystem::is_directory(ofToDataPath(path), ec);
}

// Clears the old listing first, so a folder that cannot be opened leaves it empty. With no
// extensions allowed explicitly, every entry is kept, subfolders included.
size_t ofDirectory::listDir() {
    entries.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(ofToDataPath(path), ec);
    if (ec) return 0;
    for (const auto& entry : it) {
        if (!extensions.empty()) {
            std::string ext = entry.path().extension().string();
            if (!ext.empty()) ext.erase(0, 1);
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
        }
        entries.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting makes the indices of getPath() and
    // getName() predictable.
    std::sort(entries.begin(), entries.end());
    return entries.size();
}
