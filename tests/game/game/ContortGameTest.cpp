/*
 * Checks the type registry that RegisterContortTypes fills against the JSON assets and against
 * itself. One test walks the level, template and scene files, gathers the component types and
 * button actions they name, and looks each up in the registry. The others create one component per
 * registered name to compare its real type, and register twice to show that the lists of names and
 * frame steps do not grow.
 */
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "game/ContortGame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// What the shipped levels, templates and scenes name: component types and the actions their
/// buttons bind, each with the first file that names it.
struct NamedInAssets {
    // Both maps go from a name to a file, which the failure messages quote.
    std::map<std::string, std::string> components;
    std::map<std::string, std::string> actions;
};

// Walks the JSON depth first. An object's "components" array is read for types and actions, then
// all its values are visited, so objects nested at any depth are covered.
void Collect(const nlohmann::json& node, const std::string& file, NamedInAssets& out) {
    if (node.is_array()) {
        for (const auto& item : node) Collect(item, file, out);
        return;
    }
    if (!node.is_object()) return;
    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
        for (const auto& component : *it) {
            if (!component.is_object() || !component.contains("type") || !component["type"].is_string()) continue;
            const std::string type = component["type"].get<std::string>();
            // emplace leaves an existing key alone, so the first file seen stays recorded and
            // repeats cost nothing.
            out.components.emplace(type, file);
            if (type == "Button" && component.contains("onClick") && component["onClick"].is_string())
                out.actions.emplace(component["onClick"].get<std::string>(), file);
        }
    }
    for (const auto& [key, value] : node.items()) Collect(value, file, out);
}

NamedInAssets ShippedAssets() {
    NamedInAssets out;
    const fs::path root(CONTORT_DEFAULT_ASSETS);
    for (const char* folder : {"Levels", "Templates", "Scenes"})
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            // With exceptions turned off, a malformed file gives a discarded value instead of
            // throwing. The check below reports it, and Collect returns at once because that value
            // is neither array nor object, so the walk goes on to the next file.
            const auto json = nlohmann::json::parse(in, nullptr, false);
            const std::string file = fs::relative(entry.path(), root).string();
            EXPECT_FALSE(json.is_discarded()) << file << " is not JSON";
            Collect(json, file, out);
        }
    return out;
}

// Holds its own copies of the name lists, so one taken earlier is unaffected by later
// registrations.
struct Snapshot {
    std::vector<std::string> components, actions, fixedSteps, routineSteps, lateSteps;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const engine::TypeRegistry& types) {
    return {types.Names(), types.ActionNames(), types.FrameSystemNames(engine::FramePhase::AfterFixedUpdate),
            types.FrameSystemNames(engine::FramePhase::Routines),
            types.FrameSystemNames(engine::FramePhase::AfterLateUpdate)};
}

TEST(ContortGameTest, TheStartUpRegistryKnowsEveryTypeAndActionTheShippedAssetsName) {
    engine::TypeRegistry types;
    RegisterContortTypes(types);
    const NamedInAssets named = ShippedAssets();
    // The walk found the assets (the main scene alone names the game manager and the HUD).
    ASSERT_TRUE(named.components.count("GameManager"));
    ASSERT_TRUE(named.components.count("HUD"));
    ASSERT_FALSE(named.actions.empty());
    for (const auto& [type, file] : named.components)
        EXPECT_NE(types.Find(type), nullptr) << file << " names the component type \"" << type << "\"";
    for (const auto& [action, file] : named.actions)
        EXPECT_TRUE(types.FindAction(action)) << file << " binds the action \"" << action << "\"";
}

TEST(ContortGameTest, EachTypeIsRegisteredUnderItsOwnNameAndMakesItsOwnKind) {
    engine::TypeRegistry types;
    RegisterContortTypes(types);
    for (const std::string& name : types.Names()) {
        const engine::TypeRegistry::ComponentType* type = types.Find(name);
        ASSERT_NE(type, nullptr) << name;
        std::unique_ptr<engine::Component> made = type->create();
        ASSERT_NE(made, nullptr) << name;
        // Dereferencing the pointer makes typeid report the object's dynamic type rather than
        // Component.
        EXPECT_EQ(std::type_index(typeid(*made)), type->type) << name << " makes another type";
        // Looks the name up back from the type: if two names shared a type, NameOf could return
        // just one of them and the other would fail here.
        EXPECT_EQ(types.NameOf(type->type), name) << "two names share one type";
    }
}

TEST(ContortGameTest, EverySubsystemStepRunsOncePerFrameHoweverOftenTypesAreRegistered) {
    engine::TypeRegistry types;
    RegisterContortTypes(types);
    const Snapshot once = Take(types);
    EXPECT_EQ(once.fixedSteps, std::vector<std::string>{"physics"});
    EXPECT_EQ(once.routineSteps, std::vector<std::string>{"routines"});
    EXPECT_TRUE(once.lateSteps.empty());
    // A step added again would show up as a repeated entry, such as physics twice, and the
    // snapshots would differ.
    RegisterContortTypes(types);
    EXPECT_EQ(Take(types), once);
}

}  // namespace
