#pragma once
// The threads of this process that belong to clips, by their names, for the tests and benchmarks.
#include <filesystem>
#include <fstream>
#include <string>

namespace halcyra::test {

inline bool isPlayerThread(const std::string& name) {
    return name == "hlc-vdecode" || name == "hlc-vcache" || name == "hlc-vcfault" || name == "hlc-vscan" ||
           name == "hlc-adecode" || name == "hlc-aout";
}

// A player thread, or one of the clip worker's, which open and close the players.
inline bool isClipThread(const std::string& name) {
    return isPlayerThread(name) || name == "hlc-clipwork" || name == "hlc-clipstep";
}

// How many threads of this process have a name `isCounted` accepts.
template <class Predicate>
int threadCount(Predicate isCounted) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (isCounted(name)) ++count;
    }
    return count;
}

// How many threads of this process carry one of the player's names.
inline int playerThreadCount() {
    return threadCount(isPlayerThread);
}

// How many threads of this process are named `name`.
inline int threadsNamed(const std::string& name) {
    return threadCount([&](const std::string& found) { return found == name; });
}

}  // namespace halcyra::test
