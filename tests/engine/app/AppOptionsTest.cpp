/*
 * Runs made-up command lines through AppOptions::Parse and checks what comes back: nullopt when
 * the program should carry on with the filled options, 0 after --help, and 2 for a mistake. Two
 * helpers turn a list of words into argv and capture both output streams while parsing. ParseArgs
 * hands back the options and the first error line, for tests about values; ParseCaptured drops the
 * options and keeps the whole text, for tests about what the user sees. The tests share no state,
 * since each parse starts from a fresh AppOptions.
 */
#include "engine/app/AppOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {
// Puts a program name in front, because argv[0] is not an option, then points argv at the strings
// of its own copy of args. Those strings must not be changed or moved until Parse returns. Both
// streams are captured so that error and help text stay out of the test log.
std::optional<int> ParseArgs(std::vector<std::string> args, AppOptions& out, std::string* errors = nullptr) {
    args.insert(args.begin(), "contort");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto r = AppOptions::Parse(static_cast<int>(argv.size()), argv.data(), out);
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // Without a newline find gives npos, and substr then keeps the whole text.
    if (errors) *errors = err.substr(0, err.find('\n'));
    return r;
}
}  // namespace

TEST(AppOptionsTest, GoodCommandLinesParse) {
    AppOptions o;
    // --assets has to name a folder that exists, as the bad list below shows, so the temporary
    // directory stands in for one.
    auto dir = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(ParseArgs({"--headless", "--frames", "30", "--seed", "7", "--data-dir", "D", "--assets", dir}, o),
              std::nullopt);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.dataDir, "D");
    EXPECT_EQ(o.scene, "Scenes/Main");
    EXPECT_TRUE(o.record.empty());
    AppOptions recording;
    EXPECT_EQ(ParseArgs({"--headless", "--autoplay", "--record", "run.ndjson"}, recording), std::nullopt);
    EXPECT_EQ(recording.record, "run.ndjson");
    EXPECT_TRUE(recording.quality.empty());  // the platform's own
    for (const std::string quality : {"low", "high"}) {
        AppOptions q;
        EXPECT_EQ(ParseArgs({"--quality", quality}, q), std::nullopt);
        EXPECT_EQ(q.quality, quality);
    }
}

TEST(AppOptionsTest, BadOptionsExitWithTwo) {
    // Only the exit code is compared here, so a row should hold a single mistake. The later rows
    // are clashes between options that are fine alone: a screenshot without a frame count or
    // without a window, two sources of input, and one file used twice under different spellings,
    // such as run.ndjson and ./run.ndjson.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--frames", "-3"},
        {"--frames", "many"},
        {"--seed", "x"},
        {"--assets", "/definitely/not/here"},
        {"--input", "/definitely/not/here.ndjson"},
        {"--screenshot", "a.png"},
        {"--screenshot", "a.png", "--frames", "3", "--headless"},
        {"--autoplay", "--input", "/etc/hostname"},
        {"--input", "/etc/hostname", "--record", "/etc/../etc/hostname"},
        {"--record", "run.ndjson", "--trace", "./run.ndjson"},
    };
    for (auto& args : bad) {
        AppOptions o;
        SCOPED_TRACE(args.front());
        EXPECT_EQ(ParseArgs(args, o), std::optional<int>(2));
    }
    AppOptions o;
    EXPECT_EQ(ParseArgs({"--help"}, o), std::optional<int>(0));
}

TEST(AppOptionsTest, AutoplayIsThePerfectBotOrTheHumanModelAtItsPace) {
    AppOptions perfect;
    EXPECT_EQ(ParseArgs({"--headless", "--autoplay"}, perfect), std::nullopt);
    EXPECT_TRUE(perfect.autoplay);
    EXPECT_FALSE(perfect.human);
    AppOptions human;
    // Zero is a valid time, while -1 is refused in the next test. --decide is left out on purpose,
    // so that its default of 100 shows up next to the two given values.
    EXPECT_EQ(ParseArgs({"--autoplay", "human", "--reaction", "250", "--press", "0", "--headless"}, human), std::nullopt);
    EXPECT_TRUE(human.autoplay);
    EXPECT_TRUE(human.human);
    EXPECT_EQ(human.reactionMs, 250);
    EXPECT_EQ(human.decideMs, 100);
    EXPECT_EQ(human.pressMs, 0);
}

TEST(AppOptionsTest, BadHumanModelOptionsNameTheOption) {
    // The second part of a pair is text the first error line must contain: the full sentence where
    // an option lacks --autoplay human, just the option's name where its value is bad.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--reaction", "100"}, "--reaction needs --autoplay human"},
        {{"--autoplay", "--decide", "50"}, "--decide needs --autoplay human"},
        {{"--autoplay", "perfect", "--press", "50"}, "--press needs --autoplay human"},
        {{"--autoplay", "human", "--reaction", "-1"}, "--reaction"},
        {{"--autoplay", "human", "--decide", "soon"}, "--decide"},
        {{"--autoplay", "human", "--press", "99999"}, "--press"},
        {{"--autoplay", "sideways"}, "--autoplay"},
    };
    for (const auto& [args, named] : bad) {
        SCOPED_TRACE(args.back());
        AppOptions o;
        std::string errors;
        EXPECT_EQ(ParseArgs(args, o, &errors), std::optional<int>(2));
        EXPECT_NE(errors.find(named), std::string::npos) << errors;
    }
}

namespace {
struct Output {
    std::optional<int> exit;
    std::string out, err;
};
// Builds argv as ParseArgs does, but returns both streams complete, so that a test can check how
// many lines were written and to which stream.
Output ParseCaptured(std::vector<std::string> args) {
    args.insert(args.begin(), "contort");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    AppOptions o;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    Output result;
    result.exit = AppOptions::Parse(static_cast<int>(argv.size()), argv.data(), o);
    result.err = testing::internal::GetCapturedStderr();
    result.out = testing::internal::GetCapturedStdout();
    return result;
}
}  // namespace

// Each mistake is one line that says what is wrong and points at --help instead of reprinting it.
TEST(AppOptionsTest, EachMistakeIsOneLineNamingIt) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--frames", "abc"}, "--frames: \"abc\" is not a number"},
        {{"--frames", "0"}, "--frames"},
        {{"--seed", "x"}, "--seed: \"x\" is not a number"},
        {{"--data-dir", ""}, "--data-dir: must not be empty"},
        {{"--trace", ""}, "--trace: must not be empty"},
        {{"--record", ""}, "--record: must not be empty"},
        {{"--input", ""}, "--input: must not be empty"},
        {{"--scene", ""}, "--scene: must not be empty"},
        {{"--bogus"}, "--bogus"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames"},
        {{"--quality", "medium"}, "--quality: medium not in {low,high}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Output r = ParseCaptured(c.args);
        EXPECT_EQ(r.exit, std::optional<int>(2));
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with the program name.
        EXPECT_EQ(r.err.rfind("contort: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        // The first newline must also be the last character, which means exactly one line. Empty
        // text would pass too, as both sides become npos, but the prefix check above has already
        // caught it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(AppOptionsTest, HelpShowsTheDefaults) {
    const Output r = ParseCaptured({"--help"});
    EXPECT_EQ(r.exit, std::optional<int>(0));
    // The closing bracket matters: without it "default: 1" would also match a default of 10 or
    // 100. The assets default is a macro holding a string literal, joined to the text before it by
    // the compiler.
    for (const std::string& shown : {std::string("default: 1)"), std::string("default: Scenes/Main)"),
                                     std::string("1800 with --headless"), "default: " + AppOptions::DefaultDataDir(),
                                     std::string("default: " CONTORT_DEFAULT_ASSETS)})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
}
