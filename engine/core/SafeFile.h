#pragma once
// Writing the files users care about without ever leaving them half-written.
#include <chrono>
#include <string>

namespace SafeFile {
enum class ReadResult { Missing, Unreadable, Read };
// The whole content of a regular file. Never throws: a folder or an unreadable file is Unreadable.
ReadResult readAll(const std::string& path, std::string& text);

// Writes `text` to a new temporary file "<path>.tmp-XXXXXX" of its own in the same folder (creating
// missing parent folders), checks every step of the write including the flush to disk, and renames
// it over `path`; two writers of one file never share a temporary file. On any failure the
// temporary file is removed, `path` is left as it was, `error` says what failed, and false returns.
// First it removes the temporary files of `path` that a killed save left behind: a writer locks its
// own temporary file until it is renamed, so only files nobody holds go.
bool replaceContents(const std::string& path, const std::string& text, std::string& error);

// True for the name of a temporary file that replaceContents made ("<name>.tmp-XXXXXX"): never a
// file of the user's, whatever else its name says.
bool isTemporaryName(const std::string& fileName);

// How long a file whose save failed waits before the next try: 1 s after the first failure, then
// 2 s, then 4 s for as long as it keeps failing (a full disk that is freed is caught within seconds).
std::chrono::milliseconds retryDelay(int failedSaves);

// Moves a file that could not be used out of the way, to "<path>.corrupt-<date>-<time>", so that no
// later save overwrites it. Logs one error line under `module` naming the new file (or the failure).
// Returns the new path, or empty when the file could not be moved.
std::string setAside(const std::string& path, const char* module);
}  // namespace SafeFile
