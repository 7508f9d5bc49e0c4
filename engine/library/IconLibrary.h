#pragma once
// The icon library: every regular file in a category folder of the data folder's "images" is an
// icon (sub-folders such as "previews" and files directly in "images" are not), listed once, on
// first use, sorted by file name.
//
// Threads: engine thread only; built on the thread of its first use and never rescanned.
#include <memory>
#include <string>
#include <vector>

struct Icon {
    std::string name;         // the file name with its extension; the sort key
    std::string path;         // "images" folder, category folder, name, as listed
    std::string previewPath;  // the category folder's "previews/<name>"
    std::string category;     // the category folder's name
};

class IconLibrary {
public:
    static IconLibrary& instance();

    // Lists the folders again and replaces the icons.
    void scanIcons();
    // A copy of the list; the copies share the Icon records.
    std::vector<std::shared_ptr<Icon>> icons() const { return list; }
    size_t size() const { return list.size(); }

private:
    IconLibrary();
    std::vector<std::shared_ptr<Icon>> list;
};
