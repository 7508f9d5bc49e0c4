/*
 * Checks the parameter service singleton: lookup by paramId, favourites, the lists handled once
 * per frame, and the JSON section that stores favourites and stage shaders. A parameter's own
 * favorited flag and the service's map of favourites have to agree, whichever of the two was set
 * first. Loading runs in steps, so the failure tests also pin down which parts are already changed
 * when a wrong type throws. Checks on whole sets and on the saved section need a service that
 * starts empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "tests/parameters/StdoutCapture.h"

namespace {

using nlohmann::json;

// Each call adds fresh hex digits to the name, so two parameters called "Speed" normally get
// different ids. Tests that need equal or known ids assign paramId themselves.
std::shared_ptr<Parameter> makeParameter(const std::string& name) {
    return std::make_shared<Parameter>(name, 0.5f, ParameterType_Float);
}

TEST(ParameterServiceTest, RegistersFindsAndRekeys) {
    auto* service = ParameterService::getService();
    auto p = makeParameter("Speed");
    service->addParameter(p);
    EXPECT_EQ(service->parameterForId(p->paramId), p);
    EXPECT_EQ(service->parameterForId("Nope-00000000"), nullptr);

    auto sameId = makeParameter("Speed");
    sameId->paramId = p->paramId;
    // A second parameter with the same id takes over the entry without an error, although the
    // first still carries that id.
    service->addParameter(sameId);
    EXPECT_EQ(service->parameterForId(p->paramId), sameId);  // replaced

    std::string oldId = p->paramId;
    p->paramId = "Speed-loaded00";
    service->rekeyParameter(oldId, p);  // the old entry now holds another Parameter: left alone
    EXPECT_EQ(service->parameterForId(oldId), sameId);
    EXPECT_EQ(service->parameterForId("Speed-loaded00"), p);

    // This time the old entry does hold the parameter being moved, so it is erased as well as
    // added under the new id.
    std::string sameOldId = sameId->paramId;
    sameId->paramId = "Speed-loaded01";
    service->rekeyParameter(sameOldId, sameId);
    EXPECT_EQ(service->parameterForId(sameOldId), nullptr);
    EXPECT_EQ(service->parameterForId("Speed-loaded01"), sameId);
}

TEST(ParameterServiceTest, NullParametersAreRefusedWithALogLine) {
    auto* service = ParameterService::getService();
    std::string out = captureStdout([&] {
        service->addParameter(nullptr);
        EXPECT_EQ(service->addFavorite(nullptr), nullptr);
        service->removeFavorite(nullptr);
        EXPECT_FALSE(service->isFavorite(nullptr));
    });
    // One line for each of the four calls: the same text is printed for adding, removing and
    // asking.
    EXPECT_EQ(out,
              "Attempting to add null parameter\n"
              "Attempting to add null parameter\n"
              "Attempting to add null parameter\n"
              "Attempting to add null parameter\n");
    EXPECT_TRUE(service->parameters.empty());
    EXPECT_TRUE(service->favorites.empty());
}

TEST(ParameterServiceTest, FavouritesFollowTheFlag) {
    auto* service = ParameterService::getService();
    auto loadedFavourite = makeParameter("Speed");
    // The flag is set before registration, as on a parameter read from a file; addParameter then
    // enters it among the favourites without a call to addFavorite.
    loadedFavourite->favorited = true;
    loadedFavourite->settingsName = "Plasma";
    service->addParameter(loadedFavourite);
    // This must be an ASSERT: operator[] below would insert a null pointer for a missing id, and
    // reading settingsName through it would crash.
    ASSERT_TRUE(service->isFavorite(loadedFavourite));
    EXPECT_EQ(service->favorites[loadedFavourite->paramId]->settingsName, "Plasma");

    service->removeParameters({loadedFavourite});
    EXPECT_TRUE(service->isFavorite(loadedFavourite));  // favourites outlive registration
    // Removing a favourite clears the flag on the parameter too. A flag left set would bring the
    // favourite back at the next addParameter.
    service->removeFavorite(loadedFavourite);
    EXPECT_FALSE(loadedFavourite->favorited);
    EXPECT_FALSE(service->isFavorite(loadedFavourite));
}

TEST(ParameterServiceTest, TogglesNotifyFavouritesChanged) {
    auto* service = ParameterService::getService();
    int notified = 0;
    // Declared after the counter, so the subscription ends before the integer its callback refers
    // to goes away.
    observable::scoped_subscription sub = service->favoritesChanged.subscribe([&] { ++notified; });
    service->toggleFavoriteShaderType(12);
    EXPECT_TRUE(service->isFavoriteShaderType(12));
    service->toggleFavoriteShaderType(12);
    EXPECT_FALSE(service->isFavoriteShaderType(12));
    service->toggleFavoriteSourceType(3);
    EXPECT_TRUE(service->isFavoriteSourceType(3));
    service->toggleStageShader("node-a");
    EXPECT_TRUE(service->isStageShader("node-a"));
    // Two toggles of shader 12, one of the source type and one of the stage shader; switching off
    // notifies as well as switching on.
    EXPECT_EQ(notified, 4);

    service->removeStageShader("not-there");
    service->removeStageShader("node-a");
    EXPECT_FALSE(service->isStageShader("node-a"));
    EXPECT_EQ(notified, 4);  // quiet removal
}

TEST(ParameterServiceTest, ChangedAndDrivenListsClearAndApplyEachFrame) {
    auto* service = ParameterService::getService();
    auto p = makeParameter("Speed");
    // Marking the same parameter twice keeps one entry, and null is ignored.
    service->markChanged(p);
    service->markChanged(p);
    service->markChanged(nullptr);
    EXPECT_EQ(service->changedParameters.size(), 1u);
    EXPECT_TRUE(p->changedThisFrame);
    // The flag on the parameter and the entry in the list are cleared together, so both start the
    // next frame empty.
    service->update();
    EXPECT_TRUE(service->changedParameters.empty());
    EXPECT_FALSE(p->changedThisFrame);

    auto driven = std::make_shared<Parameter>("Zoom", 0.0f, 0.0f, 10.0f, ParameterType_Float);
    // A driver at 1 with the default shift 0.5 and scale 1 lifts the middle of 0 to 10 by a
    // twentieth of the range: 5 + 0.5 = 5.5.
    driven->setDriver(std::make_shared<Parameter>("Loudness", 1.0f, ParameterType_Float));
    service->addParameter(driven);
    service->markChanged(driven);
    service->update();
    EXPECT_FLOAT_EQ(driven->value, 5.5f);

    service->markChanged(driven);
    // Removal has to reach the registry, the driven list and the changed list alike; a null among
    // the arguments is passed over.
    service->removeParameters({driven, nullptr});
    EXPECT_TRUE(service->drivenParameters.empty());
    EXPECT_TRUE(service->changedParameters.empty());
    EXPECT_EQ(service->parameterForId(driven->paramId), nullptr);
    driven->setValue(1.0f);
    service->update();
    EXPECT_FLOAT_EQ(driven->value, 1.0f);  // no longer driven
}

TEST(ParameterServiceTest, SectionRoundTrips) {
    auto* service = ParameterService::getService();
    auto b = makeParameter("Beta");
    auto a = makeParameter("Alpha");
    // Fixed ids replace the generated ones before registration, since random digits could not
    // match the literal below.
    a->paramId = "Alpha-00000001";
    b->paramId = "Beta-00000002";
    a->settingsName = "Plasma";
    b->settingsName = "Blur";
    for (const auto& p : {a, b}) {
        service->addParameter(p);
        service->addFavorite(p);
    }
    service->favoriteShaderTypes = {7, 3};
    service->favoriteSourceTypes = {2};
    // Given out of order on purpose: the sets sort themselves, so the section lists shader 3
    // before 7 and a-node before z-node.
    service->stageShaders = {"z-node", "a-node"};
    json written = service->config();
    EXPECT_EQ(written, json::parse(R"({
        "favoriteParameters": [{"name": "Alpha", "paramId": "Alpha-00000001", "settingsName": "Plasma"},
                               {"name": "Beta", "paramId": "Beta-00000002", "settingsName": "Blur"}],
        "favoriteShaders": [3, 7], "favoriteSources": [2], "stageShaders": ["a-node", "z-node"]})"));

    // Loading replaces the shader and source types, which 99 and 98 would reveal if they survived.
    // Favourites and stage shaders are merged, so they are emptied here to show that the load
    // itself brings them back. The parameters stay registered because favourites are resolved by
    // id.
    service->favorites.clear();
    service->favoriteShaderTypes = {99};
    service->favoriteSourceTypes = {98};
    service->stageShaders.clear();
    a->favorited = b->favorited = false;
    service->loadConfig(written);
    EXPECT_EQ(service->config(), written);
    EXPECT_TRUE(a->favorited);
}

TEST(ParameterServiceTest, LoadSkipsUnknownIdsAndKeepsEarlierState) {
    auto* service = ParameterService::getService();
    auto p = makeParameter("Speed");
    service->addParameter(p);
    service->addFavorite(p);
    service->stageShaders = {"kept"};
    // An unknown favourite is skipped without a printed line, unlike an unknown id in the
    // oscillation section.
    std::string out = captureStdout([&] {
        service->loadConfig(json::parse(R"({"favoriteParameters": [{"paramId": "Gone-12345678", "name": "x",
            "settingsName": "y"}], "favoriteShaders": [1], "stageShaders": ["new"]})"));
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(service->favorites.size(), 1u);  // not emptied first
    // Stage shaders are added to those already there, whereas the shader types below are exactly
    // those of the section.
    EXPECT_EQ(service->stageShaders, (std::set<std::string>{"kept", "new"}));
    EXPECT_TRUE(service->favoriteSourceTypes.empty());  // missing "favoriteSources" is no error
    service->loadConfig(json::array({1, 2}));           // not an object: nothing happens
    EXPECT_EQ(service->favoriteShaderTypes, (std::set<int32_t>{1}));
}

struct BadSection {
    const char* label;
    const char* section;
    const char* message;
    // Tells whether the load had got as far as storing shader type 5 when the error was thrown.
    bool shaderTypesLoaded;
};

TEST(ParameterServiceTest, WrongTypesRaiseTypeErrorsAfterEarlierSteps) {
    // Favourites are read first, then shader types, source types and stage shaders. An error stops
    // the load but does not undo earlier steps: the last case fails at the stage shaders, with
    // types 5 and 6 already stored.
    const BadSection cases[] = {
        {"missing favoriteParameters", R"({"favoriteShaders": [5]})", "type must be array, but is null", false},
        {"element not an object", R"({"favoriteParameters": [3], "favoriteShaders": [5]})",
         "cannot use operator[] with a string argument with number", false},
        {"paramId not a string", R"({"favoriteParameters": [{"paramId": 4}], "favoriteShaders": [5]})",
         "type must be string, but is number", false},
        {"non-number shader type", R"({"favoriteParameters": [], "favoriteShaders": ["x"], "stageShaders": []})",
         "type must be number, but is string", false},
        {"missing stageShaders", R"({"favoriteParameters": [], "favoriteShaders": [5], "favoriteSources": [6]})",
         "type must be array, but is null", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* service = ParameterService::getService();
        // Puts the set into a known state without 5, so a result from another case cannot count
        // for this one.
        service->favoriteShaderTypes = {1};
        try {
            service->loadConfig(json::parse(c.section));
            ADD_FAILURE() << "no type error";
        } catch (const json::type_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(service->isFavoriteShaderType(5), c.shaderTypesLoaded);
        if (c.shaderTypesLoaded) {
            EXPECT_TRUE(service->isFavoriteSourceType(6));
        }
    }
}

}  // namespace
