#pragma once
// The registry of live Parameters by paramId, the user's favourites (Parameters, effect and source
// types, stage-mode effects), the driven Parameters and the Parameters drawn in the current frame.
// Owns the "parameters" section of the workspace configuration.
//
// Threads: no lock; every operation runs on the engine thread.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ConfigurableService.h"
#include "engine/core/ObservableSubject.h"

class Parameter;

// Holds its Parameter strongly: a favourite outlives the Parameter's registration.
struct FavoriteParameter {
    std::string settingsName;
    std::string name;
    std::shared_ptr<Parameter> parameter;
};

// Engine service; created on first use by getService and never destroyed.
class ParameterService : public ConfigurableService {
public:
    static ParameterService* getService();

    // Registers under p's paramId, replacing any entry there; a favorited p also becomes a favourite.
    void addParameter(const std::shared_ptr<Parameter>& p);
    // Null when no Parameter is registered under `id`.
    std::shared_ptr<Parameter> parameterForId(const std::string& id) const;
    // After p took a paramId from a file: drops the entry under `oldId` when it holds p, then adds p.
    void rekeyParameter(const std::string& oldId, const std::shared_ptr<Parameter>& p);
    // Unregisters each and drops it from the driven and changed lists. Favourites stay.
    void removeParameters(const std::vector<std::shared_ptr<Parameter>>& removed);

    std::shared_ptr<FavoriteParameter> addFavorite(const std::shared_ptr<Parameter>& p);
    void removeFavorite(const std::shared_ptr<Parameter>& p);
    bool isFavorite(const std::shared_ptr<Parameter>& p) const;

    // The toggles flag the workspace configuration as changed and notify favoritesChanged.
    void toggleFavoriteShaderType(int32_t shaderType);
    void toggleFavoriteSourceType(int32_t sourceType);
    bool isFavoriteShaderType(int32_t shaderType) const;
    bool isFavoriteSourceType(int32_t sourceType) const;
    void toggleStageShader(const std::string& shaderId);
    bool isStageShader(const std::string& shaderId) const;
    // Quiet: no dirty flag, no notification (the graph calls it when an effect goes).
    void removeStageShader(const std::string& shaderId);

    // Called by Parameter::setDriver / removeDriver.
    void addDrivenParameter(const std::shared_ptr<Parameter>& p);
    void removeDrivenParameter(const std::shared_ptr<Parameter>& p);
    bool isDriven(const std::shared_ptr<Parameter>& p) const;
    // Lists p once per frame as drawn in this frame.
    void markChanged(const std::shared_ptr<Parameter>& p);

    // Once per frame step after the oscillators: clears the changed list, then applies every driver.
    void update();

    nlohmann::json config() override;
    // Favourites come back only for Parameters registered by now. A wrong member type raises
    // nlohmann::json::type_error with the steps before it applied.
    void loadConfig(const nlohmann::json& section) override;

    // Engine thread only, like everything here.
    observable::subject favoritesChanged;
    std::map<std::string, std::shared_ptr<FavoriteParameter>> favorites;
    std::map<std::string, std::shared_ptr<Parameter>> parameters;
    std::vector<std::shared_ptr<Parameter>> drivenParameters;
    std::vector<std::shared_ptr<Parameter>> changedParameters;
    std::set<int32_t> favoriteShaderTypes;
    std::set<int32_t> favoriteSourceTypes;
    std::set<std::string> stageShaders;

private:
    ParameterService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));

    void favoritesToggled();
};
