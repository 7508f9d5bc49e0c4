/*
 * Keeps shared Parameters in a map keyed by paramId, with separate collections for favourites,
 * driven Parameters and those drawn in the current frame. A Parameter enters through addParameter,
 * which also makes it a favourite when it carries that flag; loadConfig restores a favourite only
 * if its Parameter is already in the same map. The key is a copy of paramId, so after an id
 * changes rekeyParameter has to run before the new id can be looked up. update does the per-frame
 * work on the changed and driven lists.
 */
#include "engine/parameters/ParameterService.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/EngineHooks.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/core/JsonMember.h"
#include "engine/parameters/Parameter.h"

namespace {

// The same text for every entry that refuses a null Parameter.
void logNullParameter() {
    logMessage("Attempting to add null parameter");
}

// erase returns how many members it removed, 0 or 1, so one test picks the direction: toggling 5
// in {2, 5} leaves {2}, and toggling it again restores {2, 5}.
template <class T>
void toggleMember(std::set<T>& set, const T& member) {
    if (!set.erase(member)) set.insert(member);
}

}  // namespace

ParameterService* ParameterService::getService() {
    return serviceInstance<ParameterService>();
}

void ParameterService::addParameter(const std::shared_ptr<Parameter>& p) {
    if (!p) {
        logNullParameter();
        return;
    }
    parameters[p->paramId] = p;
    if (p->favorited) addFavorite(p);
}

std::shared_ptr<Parameter> ParameterService::parameterForId(const std::string& id) const {
    auto found = parameters.find(id);
    if (found == parameters.end()) return nullptr;
    // An entry that holds null is logged, and the caller gets the same null as for an unknown id.
    if (!found->second) logMessage("Requesting a deleted Parameter");
    return found->second;
}

void ParameterService::rekeyParameter(const std::string& oldId, const std::shared_ptr<Parameter>& p) {
    auto found = parameters.find(oldId);
    // The old entry goes only while it still holds p; another Parameter may have taken that id
    // since and must stay reachable.
    if (found != parameters.end() && found->second == p) parameters.erase(found);
    addParameter(p);
}

void ParameterService::removeParameters(const std::vector<std::shared_ptr<Parameter>>& removed) {
    for (const auto& p : removed) {
        // Only the Parameter itself: another one may be registered under the same id.
        if (!p) continue;
        auto found = parameters.find(p->paramId);
        if (found != parameters.end() && found->second == p) parameters.erase(found);
    }
    // Matches by pointer, not by id, and searches the removed list once for each entry of the two
    // lists below.
    auto isRemoved = [&](const std::shared_ptr<Parameter>& p) {
        return std::find(removed.begin(), removed.end(), p) != removed.end();
    };
    std::erase_if(drivenParameters, isRemoved);
    std::erase_if(changedParameters, isRemoved);
}

std::shared_ptr<FavoriteParameter> ParameterService::addFavorite(const std::shared_ptr<Parameter>& p) {
    if (!p) {
        logNullParameter();
        return nullptr;
    }
    p->favorited = true;
    // Both names are copied, so a later rename of the Parameter does not reach the favourite. A
    // favourite already stored under this paramId is replaced by a new object, not updated.
    auto favorite = std::make_shared<FavoriteParameter>(FavoriteParameter{p->settingsName, p->name, p});
    favorites[p->paramId] = favorite;
    return favorite;
}

void ParameterService::removeFavorite(const std::shared_ptr<Parameter>& p) {
    if (!p) {
        logNullParameter();
        return;
    }
    p->favorited = false;
    favorites.erase(p->paramId);
}

bool ParameterService::isFavorite(const std::shared_ptr<Parameter>& p) const {
    if (!p) {
        logNullParameter();
        return false;
    }
    // The map decides here, not p->favorited, and it is searched under the paramId p has now.
    return favorites.count(p->paramId) > 0;
}

// Shared ending of the toggles: the workspace is marked before the observers run. addFavorite and
// removeFavorite do not come through here.
void ParameterService::favoritesToggled() {
    markWorkspaceDirty();
    favoritesChanged.notify();
}

void ParameterService::toggleFavoriteShaderType(int32_t shaderType) {
    toggleMember(favoriteShaderTypes, shaderType);
    favoritesToggled();
}

void ParameterService::toggleFavoriteSourceType(int32_t sourceType) {
    toggleMember(favoriteSourceTypes, sourceType);
    favoritesToggled();
}

bool ParameterService::isFavoriteShaderType(int32_t shaderType) const {
    return favoriteShaderTypes.count(shaderType) > 0;
}

bool ParameterService::isFavoriteSourceType(int32_t sourceType) const {
    return favoriteSourceTypes.count(sourceType) > 0;
}

void ParameterService::toggleStageShader(const std::string& shaderId) {
    toggleMember(stageShaders, shaderId);
    favoritesToggled();
}

bool ParameterService::isStageShader(const std::string& shaderId) const {
    return stageShaders.count(shaderId) > 0;
}

void ParameterService::removeStageShader(const std::string& shaderId) {
    stageShaders.erase(shaderId);
}

void ParameterService::addDrivenParameter(const std::shared_ptr<Parameter>& p) {
    // Refusing duplicates means update applies each driver once per frame and
    // removeDrivenParameter can stop at its first match.
    if (p && std::find(drivenParameters.begin(), drivenParameters.end(), p) == drivenParameters.end()) {
        drivenParameters.push_back(p);
    }
}

bool ParameterService::isDriven(const std::shared_ptr<Parameter>& p) const {
    return p && std::find(drivenParameters.begin(), drivenParameters.end(), p) != drivenParameters.end();
}

void ParameterService::removeDrivenParameter(const std::shared_ptr<Parameter>& p) {
    if (!p) return;
    auto found = std::find(drivenParameters.begin(), drivenParameters.end(), p);
    if (found != drivenParameters.end()) drivenParameters.erase(found);
}

void ParameterService::markChanged(const std::shared_ptr<Parameter>& p) {
    // The flag replaces a search of the list: a Parameter drawn three times in a frame is listed
    // once.
    if (!p || p->changedThisFrame) return;
    p->changedThisFrame = true;
    changedParameters.push_back(p);
}

void ParameterService::update() {
    // The flags are reset while the list still names their Parameters; one left set would make
    // markChanged ignore that Parameter.
    for (const auto& p : changedParameters) p->changedThisFrame = false;
    changedParameters.clear();
    // Drivers run in the order they were added. applyDriver must not add or remove driven
    // Parameters, since that would invalidate this loop's iterators.
    for (const auto& p : drivenParameters) p->applyDriver();
}

nlohmann::json ParameterService::config() {
    nlohmann::json favoriteList = nlohmann::json::array();
    for (const auto& [paramId, favorite] : favorites) {
        if (!favorite) continue;
        // The id comes from the Parameter itself, because the map key keeps the id it had when it
        // became a favourite; the key serves only when no Parameter is held.
        favoriteList.push_back({{"settingsName", favorite->settingsName},
                                {"name", favorite->name},
                                {"paramId", favorite->parameter ? favorite->parameter->paramId : paramId}});
    }
    return {{"favoriteParameters", favoriteList},
            {"favoriteShaders", favoriteShaderTypes},
            {"favoriteSources", favoriteSourceTypes},
            {"stageShaders", stageShaders}};
}

void ParameterService::loadConfig(const nlohmann::json& section) {
    if (!section.is_object()) return;
    for (const auto& element : jsonMember(section, "favoriteParameters").get<std::vector<nlohmann::json>>()) {
        auto paramId = jsonMember(element, "paramId").get<std::string>();
        auto registered = parameterForId(paramId);
        // Favourites of unregistered Parameters are passed over without an error, so the
        // Parameters have to be registered before this runs.
        if (!registered) continue;
        // Both texts are read before the favourite is made, so a bad element adds nothing.
        auto settingsName = jsonMember(element, "settingsName").get<std::string>();
        auto name = jsonMember(element, "name").get<std::string>();
        auto favorite = addFavorite(registered);
        // The saved names override those addFavorite just copied from the Parameter.
        favorite->settingsName = std::move(settingsName);
        favorite->name = std::move(name);
    }
    favoriteShaderTypes = jsonMember(section, "favoriteShaders").get<std::set<int32_t>>();
    // This member may be absent, which leaves the set empty instead of keeping the previous types.
    favoriteSourceTypes.clear();
    if (section.contains("favoriteSources")) {
        favoriteSourceTypes = section["favoriteSources"].get<std::set<int32_t>>();
    }
    // Stage shaders are merged into the present set, whereas the two type sets above are replaced.
    for (auto& id : jsonMember(section, "stageShaders").get<std::vector<std::string>>()) {
        stageShaders.insert(std::move(id));
    }
}
