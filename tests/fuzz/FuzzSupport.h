#pragma once
// Shared by the libFuzzer targets: a set-up engine (hidden GL context, app-data folder in a fresh
// temporary folder, the data folder of the source tree), graphs holding every node kind this build
// makes, snapshots of the open graph and of the files on disk, and the graph's invariants.
//
// Every check that fails prints what broke to standard error and aborts, which libFuzzer reports as
// a crash and keeps the input that caused it. The engine's own log lines go to /dev/null.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace halcyra::fuzz {

// Starts the engine once (hlc_engine_init, no engine thread: every call runs inline) with an empty
// graph. Aborts when there is no OpenGL display. Takes libFuzzer's arguments: without an
// -artifact_prefix, crash-, slow-unit- and leak- files go to a fresh temporary folder (named on
// standard error) instead of the working folder, which may be a source checkout.
void startEngine(int* argc, char*** argv);
// The engine's app-data folder (config.json, and the engine's own files in "halcyra").
const std::filesystem::path& appDataFolder();
// A folder for the targets' own files, outside the app-data folder.
const std::filesystem::path& workFolder();

// Every effect type and every generator this build can make, connected in chains of three effects;
// one source feeds each chain. Replaces whatever graph is open. With `parts` above 1, the share
// `part` of them (by type number modulo `parts`): small graphs that together hold every node kind.
// Making the nodes compiles their programs, which takes most of a target's start.
void buildSeedGraph(int part = 0, int parts = 1);

// The open graph, its parameters, oscillators and undo history, as text that changes when any of
// them does.
std::string graphState();
// Every file under `folder` with its bytes.
std::map<std::string, std::string> folderSnapshot(const std::filesystem::path& folder);

// Aborts unless every connection is held by the map and by both of its ends, joins registered nodes
// with a type that matches its start, uses slots its nodes have, and no chain closes a cycle.
void checkGraphInvariants();

// Writes bytes to a file (replacing it).
void writeFile(const std::filesystem::path& path, const uint8_t* data, size_t size);
void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

// When HALCYRA_FUZZ_SEEDS names a folder, copies `file` into it as `name` (the engine's own output
// seeds the corpus).
void offerSeed(const std::filesystem::path& file, const std::string& name);
void offerSeedText(const std::string& text, const std::string& name);

[[noreturn]] void fail(const std::string& what);

}  // namespace halcyra::fuzz
