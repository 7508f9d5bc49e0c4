#pragma once
// The catalogue of strands: the templates of the data folder, the user's strands folder, and the
// strands registered while the program runs (just saved, or remembered by the workspace). Gives
// every strand an id, finds strands by id, removes and renames user strands and tells subscribers
// when the catalogue changed. Writing and loading strand files is ConfigService's work.
//
// Only files inside the user's strands folder are ever renamed or deleted, and a strand name must
// be one plain file-name component.
//
// Threads: scans, registration, removal and renames run on the engine thread (during set-up on the
// thread that sets the engine up); strands() and templates() may run on any thread. The maps are
// guarded by `mutex`, which is never held while subscribers are notified.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ConfigurableService.h"
#include "engine/core/ObservableSubject.h"
#include "engine/library/AvailableStrand.h"

// Engine service; created on first use by getService and never destroyed.
class StrandService : public ConfigurableService {
public:
    static StrandService* getService();
    // Engine set-up calls it once, after the settings and the workspace are loaded.
    void setup();
    // Once per frame step, engine thread.
    void update();
    // Scans both folders again; strands already known by name are not added twice.
    void reload();

    void registerStrand(const std::shared_ptr<AvailableStrand>& strand);
    // Registered, then user, then template strands; null for none.
    std::shared_ptr<AvailableStrand> strandForId(const std::string& id);
    bool isTemplate(const std::string& id);
    // Registered strands, then user strands, in id order, each path once.
    std::vector<std::shared_ptr<AvailableStrand>> strands();
    std::vector<std::shared_ptr<AvailableStrand>> templates();
    void removeStrand(const std::string& id);
    void renameStrand(const std::string& id, const std::string& newName);
    // The strand's files are deleted (each when inside the strands folder), then the strand removed.
    // Templates are never deleted.
    void deleteStrand(const std::string& id);

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

    void subscribeStrandsUpdated(std::function<void()> callback);

    // A strand's path made comparable: lexically normal and lower case.
    static std::string pathKey(const std::string& path);
    // One plain file-name component without the characters file systems refuse.
    static bool isValidStrandName(const std::string& name);
    // True when `path` names a file directly inside the user's strands folder.
    static bool isInStrandsFolder(const std::string& path);

private:
    StrandService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));

    using StrandMap = std::map<std::string, std::shared_ptr<AvailableStrand>>;
    // Adds the folder's strand files to `target` (templates or user strands).
    void scanFolder(const std::string& folder, StrandMap StrandService::*target);
    void notify();

    std::mutex mutex;  // guards the three maps and the name set
    StrandMap registered;
    StrandMap templateStrands;
    StrandMap userStrands;
    std::set<std::string> names;

    observable::subject strandsUpdated;
    bool setupDone = false;  // engine thread
};
