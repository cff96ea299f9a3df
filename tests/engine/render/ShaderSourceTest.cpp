/*
 * Exercises the shader reader's include handling: ReadSource pastes an included file in place of
 * its directive and refuses malformed, out-of-folder, missing or too deeply nested includes with
 * an error. Folder writes the shader texts of a case into a scratch directory, and the test hands
 * the path of Main.glsl to ReadSource, which answers with a bool plus either the text or the
 * error. The last test reads the shaders that ship with the engine.
 */
#include "engine/render/GLShaderProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A scratch shader folder of this test (tests run side by side) holding the given files.
fs::path Folder(const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path dir = fs::temp_directory_path() /
                         ("contort-shader-source-" + std::to_string(::getpid()) + "-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // One test may call this several times, as the loop over bad includes does, so the files of
    // the previous case are cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir / "Shaders");
    for (const auto& [name, text] : files) std::ofstream(dir / "Shaders" / name) << text;
    return dir / "Shaders";
}

}  // namespace

TEST(ShaderSourceTest, IncludesTakeTheNamedFilesOfTheSameFolderInTheirPlace) {
    // The directive may be indented and followed by blanks. Inner.glsl has no final newline, yet
    // its text must still end its line, or the result would read "v#endif".
    const fs::path dir = Folder({{"Main.glsl", "// main\n  #include \"Stage.glsl\"  \n#ifdef FRAGMENT\nf\n#endif\n"},
                                 {"Stage.glsl", "#ifdef VERTEX\n#include \"Inner.glsl\"\n#endif\n"},
                                 {"Inner.glsl", "v"}});
    std::string text, error;
    ASSERT_TRUE(GLShaderProgram::ReadSource((dir / "Main.glsl").string(), text, error)) << error;
    EXPECT_EQ(text, "// main\n#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif\n");
}

TEST(ShaderSourceTest, BadIncludesNameTheFileAndLine) {
    struct Case {
        const char* main;
        // Leaves out the scratch folder's path, which changes with the process id, so it is
        // searched for inside the message.
        const char* expected;  // in the error
    };
    const std::vector<Case> cases{
        {"x\n#include Stage.glsl\n", "Main.glsl:2: expected #include \"Name.glsl\""},
        {"#include \"Stage.glsl\" trailing\n", "Main.glsl:1: expected #include \"Name.glsl\""},
        {"#include \"../Secret.glsl\"\n", "Main.glsl:1: cannot include \"../Secret.glsl\": only a file of the same folder"},
        {"#include \"/etc/passwd\"\n", "cannot include \"/etc/passwd\": only a file of the same folder"},
        {"#include \"Missing.glsl\"\n", "Main.glsl:1: in the file it includes: "},
        {"#include \"Loop.glsl\"\n", "includes nest more than 4 deep"},
    };
    for (const Case& c : cases) {
        // Loop.glsl includes itself, so only the depth limit ends its expansion. It is written for
        // every case but used by the last one alone.
        const fs::path dir = Folder({{"Main.glsl", c.main}, {"Loop.glsl", "#include \"Loop.glsl\"\n"}});
        std::string text, error;
        EXPECT_FALSE(GLShaderProgram::ReadSource((dir / "Main.glsl").string(), text, error)) << c.main;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::string text, error;
    EXPECT_FALSE(GLShaderProgram::ReadSource("/definitely/not/here.glsl", text, error));
    EXPECT_EQ(error, "/definitely/not/here.glsl: cannot read the shader file");
}

TEST(ShaderSourceTest, EveryShippedShaderReadsWithBothStages) {
    for (const char* name : {"Lit", "Unlit", "Sprite", "Canvas", "Stars", "UI", "Line", "Particles", "Shadow"}) {
        std::string text, error;
        ASSERT_TRUE(GLShaderProgram::ReadSource(std::string(CONTORT_DEFAULT_ASSETS) + "/Shaders/" + name + ".glsl", text,
                                                error))
            << error;
        EXPECT_NE(text.find("#ifdef VERTEX"), std::string::npos) << name;
        EXPECT_NE(text.find("#ifdef FRAGMENT"), std::string::npos) << name;
        // Core GLSL has no #include of its own, so a directive left in the text would reach the
        // shader compiler.
        EXPECT_EQ(text.find("#include"), std::string::npos) << name;
    }
}
