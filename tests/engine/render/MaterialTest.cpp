/*
 * Checks materials as named parameter stores, from direct setters to loading out of JSON. Values
 * are held per kind and name, with a fallback when a name is absent; a property block can then be
 * laid over them. The JSON tests pass a texture loader callback and an error string to the parser,
 * which yields either a material or null with a message locating the fault.
 */
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine;

TEST(Material, ParametersPerKindWithFallbacksForMissingNames) {
    Material m("Unlit");
    auto tex = std::make_shared<Texture2D>(2, 2);
    m.SetFloat("_Glossiness", 0.25f);
    m.SetInt("_IsMask", 3);
    m.SetColor("_MaskColor", Color(1, 0, 0, 1));
    m.SetVector("_Offset", Vector4(1, 2, 3, 4));
    m.SetTexture("_MaskTex", tex);

    EXPECT_EQ(0.25f, m.GetFloat("_Glossiness"));
    EXPECT_EQ(3, m.GetInt("_IsMask"));
    EXPECT_EQ(Color(1, 0, 0, 1), m.GetColor("_MaskColor"));
    EXPECT_EQ(Vector4(1, 2, 3, 4), m.GetVector("_Offset"));
    EXPECT_EQ(tex, m.GetTexture("_MaskTex"));

    // A name is set per kind: the float "_IsMask" is not the int one.
    EXPECT_FALSE(m.HasFloat("_IsMask"));
    EXPECT_EQ(0.0f, m.GetFloat("_IsMask"));
    // A caller's fallback replaces the default of zero, and it is returned only because the name
    // is absent.
    EXPECT_EQ(7.0f, m.GetFloat("_Missing", 7.0f));
    EXPECT_EQ(0, m.GetInt("_Missing"));
    EXPECT_EQ(Color(0), m.GetColor("_Missing"));
    EXPECT_EQ(Vector4(0), m.GetVector("_Missing"));
    EXPECT_EQ(nullptr, m.GetTexture("_Missing"));
    EXPECT_FALSE(m.HasTexture("_Missing"));

    // Zero is also what a missing int reads as, so the value alone would not show that the entry
    // survives; the count below does.
    m.SetInt("_IsMask", 0);
    EXPECT_EQ(0, m.GetInt("_IsMask"));
    // One entry for each of the five kinds. The reads of missing names above must not have
    // inserted anything, or the count would be higher.
    EXPECT_EQ(5u, m.parameters().size()) << "setting again overwrites";

    // Setting null stores an entry rather than removing it. HasTexture is therefore the way to
    // tell a texture set to null from a name never set, since GetTexture gives null for both.
    m.SetTexture("_MaskTex", nullptr);
    EXPECT_TRUE(m.HasTexture("_MaskTex"));
    EXPECT_EQ(nullptr, m.GetTexture("_MaskTex"));
}

TEST(Material, HelpersQueueAndCopies) {
    Material lit;
    EXPECT_EQ("Lit", lit.shader());
    EXPECT_EQ(2000, lit.renderQueue);
    // color() has its own fallback of white, unlike GetColor, which gives Color(0) for a missing
    // name.
    EXPECT_EQ(Color(1), lit.color()) << "white until set";
    // The starting queue follows from the shader name: 3000 for "Sprite" and "Canvas", 2000 for
    // "Lit" and "Unlit".
    EXPECT_EQ(3000, Material("Sprite").renderQueue);
    EXPECT_EQ(3000, Material("Canvas").renderQueue);
    EXPECT_EQ(2000, Material("Unlit").renderQueue);

    auto paper = std::make_shared<Texture2D>(1, 1);
    // The helpers are shorthand for the ordinary parameters "_MainTex" and "_Color", so both
    // routes must see the same values.
    lit.SetMainTexture(paper);
    lit.SetColor(Color(1, 0, 0, 0.5f));
    EXPECT_EQ(paper, lit.GetTexture("_MainTex"));
    EXPECT_EQ(Color(1, 0, 0, 0.5f), lit.GetColor("_Color"));

    // A renderer's own copy changes without touching the shared original.
    Material instance(lit);
    instance.SetColor(Color(0, 1, 0, 1));
    instance.renderQueue = 2001;
    EXPECT_EQ(Color(1, 0, 0, 0.5f), lit.color());
    EXPECT_EQ(Color(0, 1, 0, 1), instance.color());
    // The copy is shallow for textures: both materials hold the same Texture2D object, while
    // colours and the queue are separate.
    EXPECT_EQ(paper, instance.mainTexture());
    EXPECT_EQ(2000, lit.renderQueue);

    // Another kind of texture in "_MainTex" is told apart by its type.
    lit.SetMainTexture(std::make_shared<RenderTexture>(4, 4));
    EXPECT_TRUE(lit.mainTexture());
    EXPECT_EQ(nullptr, std::dynamic_pointer_cast<Texture2D>(lit.mainTexture()));
}

TEST(MaterialPropertyBlock, ClearAndEmpty) {
    MaterialPropertyBlock block;
    EXPECT_TRUE(block.isEmpty());
    block.SetColor("_Color", Color(0.5f));
    block.SetFloat("_Width", 2.0f);
    EXPECT_FALSE(block.isEmpty());
    EXPECT_TRUE(block.HasColor("_Color"));
    // Presence in a block is also per kind, so a colour named "_Color" does not count as a float.
    EXPECT_FALSE(block.HasFloat("_Color"));

    Material m;
    m.SetColor("_Color", Color(1));
    m.SetInt("_Keep", 1);
    // The override replaces "_Color", adds "_Width", which the material lacked, and leaves "_Keep"
    // alone because the block does not name it.
    m.OverrideWith(block);
    EXPECT_EQ(Color(0.5f), m.GetColor("_Color"));
    EXPECT_EQ(2.0f, m.GetFloat("_Width"));
    EXPECT_EQ(1, m.GetInt("_Keep"));

    block.Clear();
    EXPECT_TRUE(block.isEmpty());
    EXPECT_FALSE(block.HasColor("_Color"));
}

TEST(MaterialJson, ReadsEveryKind) {
    auto paper = std::make_shared<Texture2D>(1, 1);
    // Records each path the parser requests, so the test can show that the loader is called
    // exactly once, with the path as written in the JSON.
    std::vector<std::string> asked;
    auto load = [&](const std::string& path) -> std::shared_ptr<Texture> {
        asked.push_back(path);
        return path == "Textures/Paper" ? paper : nullptr;
    };
    const auto json = nlohmann::json::parse(R"({
        "shader": "Canvas", "renderQueue": 2450,
        "floats": {"_Glossiness": 0.2}, "ints": {"_IsStencil": 1},
        "colors": {"_Color": [1, 0, 0, 1]}, "vectors": {"_Tiling": [2, 2, 0, 0]},
        "textures": {"_MainTex": "Textures/Paper"}})");
    std::string error;
    auto m = Material::FromJson(json, "Materials/Red.json", load, error);
    // Stops the test here on failure, since the checks below dereference the pointer.
    ASSERT_TRUE(m) << error;
    EXPECT_EQ("Canvas", m->shader());
    EXPECT_EQ(2450, m->renderQueue);
    EXPECT_FLOAT_EQ(0.2f, m->GetFloat("_Glossiness"));
    EXPECT_EQ(1, m->GetInt("_IsStencil"));
    EXPECT_EQ(Color(1, 0, 0, 1), m->color());
    EXPECT_EQ(Vector4(2, 2, 0, 0), m->GetVector("_Tiling"));
    EXPECT_EQ(paper, m->mainTexture());
    EXPECT_EQ((std::vector<std::string>{"Textures/Paper"}), asked);

    // A null loader is accepted here because the JSON names no textures.
    auto plain = Material::FromJson(nlohmann::json::parse(R"({"shader": "Sprite"})"), "x.json", nullptr, error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(3000, plain->renderQueue) << "the shader's queue when none is given";
}

// Feeds one faulty document per case and compares the whole message, made of file name, JSON
// Pointer to the value, and what was expected. Changing any wording in the parser means changing
// this table too.
TEST(MaterialJson, ErrorsNameFileAndPath) {
    struct Case {
        const char* json;
        const char* error;
    };
    // In a JSON Pointer a slash inside a key is written "~1", so "_A/b" appears as "_A~1b". Range
    // cases sit just outside the target type: -2147483649 is one below the smallest 32-bit
    // integer, 4294967296 is 2^32 and would wrap to 0 if cut to 32 bits, and 1e39 exceeds the
    // largest float, about 3.4e38. Such values have the right JSON type, so their messages add the
    // offending number.
    const Case cases[] = {
        {R"([1])", "Materials/Red.json: /: expected an object"},
        {R"({"floats": {}})", "Materials/Red.json: /shader: missing (expected a shader name)"},
        {R"({"shader": 3})", "Materials/Red.json: /shader: expected a shader name"},
        {R"({"shader": "Lit", "renderQueue": 1.5})", "Materials/Red.json: /renderQueue: expected an integer"},
        {R"({"shader": "Lit", "colors": {"_Color": [1, 0, 0]}})",
         "Materials/Red.json: /colors/_Color: expected an array of 4 numbers"},
        {R"({"shader": "Lit", "vectors": {"_V": [1, 0, "a", 1]}})",
         "Materials/Red.json: /vectors/_V: expected an array of 4 numbers"},
        {R"({"shader": "Lit", "floats": {"_A/b": "x"}})", "Materials/Red.json: /floats/_A~1b: expected a number"},
        {R"({"shader": "Lit", "ints": {"_I": 0.5}})", "Materials/Red.json: /ints/_I: expected a 32-bit integer"},
        {R"({"shader": "Lit", "ints": []})", "Materials/Red.json: /ints: expected an object of parameter names"},
        {R"({"shader": "Lit", "textures": {"_MainTex": "Textures/None"}})",
         "Materials/Red.json: /textures/_MainTex: texture \"Textures/None\" not found"},
        {R"({"shader": "Lit", "renderQueue": 4294967296})",
         "Materials/Red.json: /renderQueue: expected an integer, 4294967296 is out of range"},
        {R"({"shader": "Lit", "renderQueue": "2000"})", "Materials/Red.json: /renderQueue: expected an integer"},
        {R"({"shader": "Lit", "floats": {"_F": 1e39}})", "Materials/Red.json: /floats/_F: expected a number, 1e+39 is out of range"},
        {R"({"shader": "Lit", "floats": {"_F": -3.5e38}})",
         "Materials/Red.json: /floats/_F: expected a number, -3.5e+38 is out of range"},
        {R"({"shader": "Lit", "ints": {"_I": -2147483649}})",
         "Materials/Red.json: /ints/_I: expected a 32-bit integer, -2147483649 is out of range"},
        {R"({"shader": "Lit", "ints": {"_I": true}})", "Materials/Red.json: /ints/_I: expected a 32-bit integer"},
        {R"({"shader": "Lit", "colors": {"_Color": [1, 0, 1e300, 1]}})",
         "Materials/Red.json: /colors/_Color: expected an array of 4 numbers, 1e+300 is out of range"},
        {R"({"shader": "Lit", "vectors": {"_V": [null, 0, 0, 1]}})",
         "Materials/Red.json: /vectors/_V: expected an array of 4 numbers"},
        {R"({"shader": "Lit", "colours": {}})",
         "Materials/Red.json: /colours: unknown key (expected one of name, shader, renderQueue, floats, ints, "
         "colors, vectors, textures)"},
    };
    // Finds no texture at all, which is what triggers the "not found" case.
    auto none = [](const std::string&) { return std::shared_ptr<Texture>(); };
    for (const Case& c : cases) {
        // Starts empty for each case, so a message left by an earlier one cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_EQ(nullptr, Material::FromJson(nlohmann::json::parse(c.json), "Materials/Red.json", none, error))
            << c.json;
        // One side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(c.error, error) << c.json;
    }
}
