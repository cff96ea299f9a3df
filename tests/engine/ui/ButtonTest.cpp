/*
 * Drives buttons through simulated pointer input and scripted clicks, and checks which one is hit,
 * how often it clicks and what colour it shows. The fixture lays out two overlapping buttons, one
 * on an inactive page and one non-interactable, each with its own click counter. Input reaches
 * them inside Frame callbacks, either straight from Input or from an InputScript; other checks ask
 * UISystem directly for the button at a point or for the draw list. The counters add up through a
 * test, so each expected number includes the clicks before it. The last test builds a button from
 * JSON instead and follows it from loading to its bound action.
 */
#include "UITestScene.h"

#include "engine/assets/TemplateReader.h"
#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "engine/ui/Text.h"

#include <nlohmann/json.hpp>

using namespace engine;
using uitest::UIScene;

namespace {

class ButtonTest : public UIScene {
protected:
    // AddButton ties one counter to each button, so a click that lands on the wrong button shows
    // up as well as one that is lost.
    int clicksA = 0, clicksB = 0, clicksHidden = 0, clicksOff = 0;
    // Set in SetUp from the references AddButton returns; the test does not own these objects and
    // must not delete them.
    Button* a = nullptr;
    Button* b = nullptr;
    Button* hidden = nullptr;
    Button* off = nullptr;
    SceneObject* page = nullptr;

    // A at (100..300, 100..300); B on top of it at (200..400, 200..400); a button on an
    // inactive page right where A is; a non-interactable one beside them.
    void SetUp() override {
        UIScene::SetUp();
        a = &AddButton("A", nullptr, {100, 100}, {200, 200}, clicksA);
        b = &AddButton("B", nullptr, {200, 200}, {200, 200}, clicksB);
        page = &Element("Page", nullptr, {0, 0}, {720, 1280});
        // Same rectangle as A and created later, so only the inactive page keeps it from competing
        // with A for a press.
        hidden = &AddButton("Hidden", page, {100, 100}, {200, 200}, clicksHidden);
        page->SetActive(false);
        off = &AddButton("Off", nullptr, {500, 100}, {100, 100}, clicksOff);
        off->interactable = false;
    }

    // Presses and releases in two separate frames, so the button is held for one frame in between.
    // The point is captured by value for each callback.
    void Tap(Vector2 p) {
        Frame([p] { Input::PointerDown(p); });
        Frame([p] { Input::PointerUp(p); });
    }
};

TEST_F(ButtonTest, ScriptedClickPressesTheButtonUnderItAndOnlyThatOne) {
    std::string error;
    // One JSON object per line: the raw strings and the "\n" literals join into a single text. The
    // release in frame 6 gives no position and so ends the press where it began, at (250, 250).
    auto script = InputScript::Parse(R"({"frame": 1, "action": "click", "target": "HUD/A"})" "\n"
                                     R"({"frame": 2, "action": "click", "target": "HUD/Page/Hidden"})" "\n"
                                     R"({"frame": 3, "action": "click", "target": "HUD/Off"})" "\n"
                                     R"({"frame": 4, "action": "click", "target": "HUD/Nothing"})" "\n"
                                     // A finger where B covers A: only B, the top-most, is hit.
                                     R"({"frame": 5, "action": "down", "x": 250, "y": 250})" "\n"
                                     R"({"frame": 6, "action": "up"})" "\n"
                                     // Where only A is (the hidden button under it does not count).
                                     R"({"frame": 7, "action": "down", "x": 150, "y": 150})" "\n"
                                     R"({"frame": 8, "action": "up", "x": 150, "y": 150})" "\n",
                                     "clicks.ndjson", error);
    ASSERT_NE(script, nullptr) << error;
    // The script needs the scene to look paths up in, and the clicker to turn a "click" action
    // into a button press, before the first Apply.
    script->SetScene(&scene);
    script->SetClicker(&UISystem::ClickByPath);
    LogCapture log;
    // The refused clicks below are expected, so their messages are kept off stderr and read from
    // the capture instead. Up to the line that turns stderr back on there are only EXPECT checks,
    // which do not leave the test when they fail.
    Log::SetStderr(false);

    struct Expect {
        int a, b, hidden, off;
    };
    // Indexed by frame, with running totals. Frame 0 has no script line and is the baseline.
    // Frames 2 to 4 aim at buttons that cannot be clicked and change nothing. The press in frame 5
    // does not count yet; B goes to 1 with the release in frame 6, and A goes to 2 with the
    // release in frame 8.
    const std::vector<Expect> after = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0},
        {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0},
    };
    for (int f = 0; f < static_cast<int>(after.size()); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        Frame([&] { script->Apply(f); });
        EXPECT_EQ(clicksA, after[f].a);
        EXPECT_EQ(clicksB, after[f].b);
        EXPECT_EQ(clicksHidden, after[f].hidden);
        EXPECT_EQ(clicksOff, after[f].off);
    }
    Log::SetStderr(true);
    EXPECT_TRUE(log.Contains("click \"HUD/Page/Hidden\": no active button there (the object is inactive)"));
    EXPECT_TRUE(log.Contains("click \"HUD/Off\": no active button there (the Button is not interactable)"));
    EXPECT_TRUE(log.Contains("click \"HUD/Nothing\": no active button there (no object has that path)"));
}

TEST_F(ButtonTest, PressDraggedOffTheButtonDoesNotClick) {
    // Off and released elsewhere.
    Frame([] { Input::PointerDown({150, 150}); });
    Frame([] { Input::PointerMove({650, 900}); });
    Frame([] { Input::PointerUp({650, 900}); });
    EXPECT_EQ(clicksA, 0);
    // Down on A, up on B: neither.
    Frame([] { Input::PointerDown({150, 150}); });
    // (350, 350) is inside B, which spans 200 to 400, but outside A, which ends at 300. A click
    // needs press and release on the same button.
    Frame([] { Input::PointerUp({350, 350}); });
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(clicksB, 0);
    // Off and back again before the release: a click.
    Frame([] { Input::PointerDown({150, 150}); });
    Frame([] { Input::PointerMove({650, 900}); });
    // (160, 160) is in A only, so leaving the button suspends the press but does not cancel it.
    Frame([] { Input::PointerMove({160, 160}); });
    Frame([] { Input::PointerUp({160, 160}); });
    EXPECT_EQ(clicksA, 1);
    // A tap inside one frame clicks too.
    Frame([] {
        Input::PointerDown({150, 150});
        Input::PointerUp({150, 150});
    });
    // The second click: the total was 1 after the drag that came back.
    EXPECT_EQ(clicksA, 2);
}

TEST_F(ButtonTest, PressedLookOnlyWhileHeldOverTheButton) {
    // Finds a button's quad by its lower-left corner, since a draw command carries no object name.
    // This works because A, B and Off start at different corners; Hidden shares A's corner but is
    // inactive and draws nothing. A new button here needs a corner of its own, or the first match
    // wins.
    auto colorOf = [&](const Button& button) {
        UIDrawList list = UISystem::BuildDrawList(scene, 720, 1280);
        Vector2 min = button.GetComponent<RectTransform>()->ScreenRect(720, 1280).min();
        for (auto& c : list.commands)
            if (c.min == min) return c.color;
        ADD_FAILURE() << "no quad for " << button.name();
        return Color(0.0f);
    };
    EXPECT_EQ(colorOf(*a), Color(1.0f));
    Frame([] { Input::PointerDown({150, 150}); });
    EXPECT_TRUE(a->isPressed());
    EXPECT_EQ(colorOf(*a), a->pressedColor);
    EXPECT_EQ(colorOf(*b), Color(1.0f));
    Frame([] { Input::PointerMove({650, 900}); });
    // The finger is still down here; being pressed also requires it to be over the button.
    EXPECT_FALSE(a->isPressed());
    EXPECT_EQ(colorOf(*a), Color(1.0f));
    Frame([] { Input::PointerUp({650, 900}); });
    EXPECT_EQ(colorOf(*off), off->disabledColor);
}

TEST_F(ButtonTest, WhatCoversAButtonDecidesWhetherItIsHit) {
    // A label on B is part of B: pressing it presses B.
    SceneObject& label = Element("Label", &b->sceneObject(), {0, 0}, {200, 200});
    label.AddComponent<Text>().text = "B";
    // (250, 250) lies in A, B and the label. The label is top-most but has no Button, so the hit
    // goes to the button above it in the hierarchy.
    EXPECT_EQ(UISystem::ButtonAt(scene, {250, 250}, 720, 1280), b);

    // A panel over both that catches presses keeps them from either button.
    SceneObject& cover = Element("Cover", nullptr, {0, 0}, {720, 640});
    Image& coverImage = cover.AddComponent<Image>();
    // The cover spans 0 to 720 by 0 to 640 and has no Button on itself or above it, so the press
    // stops there with no result and does not fall through to A.
    EXPECT_EQ(UISystem::ButtonAt(scene, {150, 150}, 720, 1280), nullptr);
    Tap({150, 150});
    EXPECT_EQ(clicksA, 0);

    // One that lets presses through, or that is switched off, does not.
    coverImage.raycastTarget = false;
    EXPECT_EQ(UISystem::ButtonAt(scene, {150, 150}, 720, 1280), a);
    // Catching presses is turned back on first, so that the next check depends on the disabled
    // component alone.
    coverImage.raycastTarget = true;
    coverImage.SetEnabled(false);
    EXPECT_EQ(UISystem::ButtonAt(scene, {150, 150}, 720, 1280), a);
    Tap({150, 150});
    EXPECT_EQ(clicksA, 1);

    // The non-interactable button is hit but gives nothing; a disabled Button is not hit at all.
    EXPECT_EQ(UISystem::ButtonAt(scene, {550, 150}, 720, 1280), nullptr);
    Tap({550, 150});
    EXPECT_EQ(clicksOff, 0);
    b->SetEnabled(false);
    EXPECT_EQ(UISystem::ButtonAt(scene, {250, 250}, 720, 1280), nullptr) << "B's image still covers A there";
    // Both graphics at this point have to let the press through: with either B's image or the
    // label still catching it, A would stay covered.
    b->GetComponent<Image>()->raycastTarget = false;
    label.GetComponent<Text>()->raycastTarget = false;
    EXPECT_EQ(UISystem::ButtonAt(scene, {250, 250}, 720, 1280), a);
}

TEST_F(ButtonTest, ButtonsLoadFromLevelDataWithTheirActionBound) {
    int resets = 0;
    // Registered before the template is read, because action names are looked up during loading:
    // the unknown name at the end already fails in Read.
    TypeRegistry::Shared().Action("ButtonTest.Reset", [&resets] { ++resets; });
    nlohmann::json data = nlohmann::json::parse(R"({
        "name": "Menu",
        "components": [{"type": "Canvas", "referenceResolution": [720, 1280]}],
        "children": [{
            "name": "Retry",
            "components": [
                {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                 "anchoredPosition": [0, 100], "sizeDelta": [300, 120]},
                {"type": "Image", "color": [0.2, 0.8, 0.2, 1]},
                {"type": "Button", "onClick": "ButtonTest.Reset", "targetGraphic": {"ref": "Retry"}}
            ]
        }]
    })");
    ReadContext ctx;
    ctx.file = "Menu.json";
    // Read gives a template that is not part of the scene; Instantiate makes the live copy that
    // the rest of the test works on.
    std::unique_ptr<SceneObject> menu = TemplateReader::Read(data, ctx);
    SceneObject& live = scene.Instantiate(*menu);
    Button* retry = live.Find("Retry")->GetComponent<Button>();
    ASSERT_NE(retry, nullptr);
    // The "Retry" reference from the data must end up at the Image of the live copy, not at the
    // one in the template.
    EXPECT_EQ(retry->graphic(), live.Find("Retry")->GetComponent<Image>());

    // The button is 300 wide around x = 360 and starts at y = 100, so it covers 210 to 510 by 100
    // to 220. The point is clear of the fixture's buttons: A ends at x = 300 and B starts at y =
    // 200.
    Tap({360, 150});
    EXPECT_EQ(resets, 1);
    // Runs the action at once, without a frame or pointer input. The path begins with the name of
    // the root object.
    EXPECT_TRUE(Button::ClickByPath(scene, "Menu/Retry"));
    EXPECT_EQ(resets, 2);

    // Index 2 is the Button, after RectTransform and Image; reordering the components above would
    // change a different one.
    data["children"][0]["components"][2]["onClick"] = "ButtonTest.NoSuchAction";
    try {
        TemplateReader::Read(data, ctx);
        // Reached only if Read did not throw.
        FAIL() << "an unknown action must not load";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown action \"ButtonTest.NoSuchAction\""), std::string::npos) << e.what();
    }
}

}  // namespace
