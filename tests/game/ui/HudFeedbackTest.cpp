// The HUD's balance meter, level counter and diamond count.

#include "../game/GameWorld.h"

#include "curves/ContortAlong.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/BalanceMeter.h"
#include "ui/HUD.h"

// Drives the meter from a contortion rate through BalanceOffset and Show, then checks where the
// needle stands and which colour it has.
TEST_F(GameWorld, BalanceMeterSpansTheTwoFallLimits) {
    engine::SceneObject& track = scene->CreateObject("Meter");
    auto& rect = track.AddComponent<engine::RectTransform>();
    rect.sizeDelta = engine::Vector2(400, 30);
    auto& meter = track.AddComponent<BalanceMeter>();
    engine::SceneObject& needle = scene->CreateObject("Needle", &track);
    meter.needle = engine::Ref<engine::RectTransform>(&needle.AddComponent<engine::RectTransform>());
    meter.needleImage = engine::Ref<engine::Image>(&needle.AddComponent<engine::Image>());
    ContortAlong& contortion = scene->CreateObject("Contortion").AddComponent<ContortAlong>();

    struct Row {
        float rate;
        float position;  // along the track, 0..1
        bool danger;
    };
    // The track maps rates 0.81 to 1.0 onto 0 to 1, so 0.8575 gives 0.0475 / 0.19 = 0.25, and the
    // middle is 0.905. Both ends are dangerous: 0.105 and 0.947 take the danger colour, while 0.25
    // and 0.737 stay steady.
    for (Row r : {Row{0.905f, 0.5f, false}, Row{0.81f, 0.0f, true}, Row{0.8575f, 0.25f, false},
                  Row{0.83f, 0.105f, true}, Row{0.95f, 0.737f, false}, Row{0.99f, 0.947f, true},
                  Row{0.999f, 0.995f, true},
                  // A drag past the top wraps the rate to a small value: past the upper limit.
                  Row{0.02f, 1.0f, true}}) {
        SCOPED_TRACE(r.rate);
        contortion.SetRateValue(r.rate);
        meter.Show(contortion.BalanceOffset());
        EXPECT_NEAR(meter.position(), r.position, 0.002f);
        // The factor 400 is the track's width set above, so position 0.25 puts the needle at x =
        // 100. The tolerance of one unit leaves room for the 0.002 allowed on the position, which
        // is 0.8 here.
        EXPECT_NEAR(meter.needle->anchoredPosition.x, r.position * 400.0f, 1.0f);
        EXPECT_EQ(meter.needleImage->color, r.danger ? meter.dangerColor : meter.steadyColor);
    }
}

// ShowLevel takes an index from zero and prints one more, so 0 reads "Level 1" and 4 reads "Level
// 5". It also clears the diamonds, in the label as well as in the count.
TEST_F(GameWorld, LevelCounterCountsFromOneAndDiamondsStartOverWithEveryLevel) {
    // The labels are named by reference in a template, so the HUD gets them through the loader as
    // it would from level data.
    Write("Templates/Hud.json", R"({"name": "HUD", "components": [{"type": "HUD", "levelLabel": {"ref": "Level"},
        "diamondLabel": {"ref": "Diamonds"}}],
        "children": [{"name": "Level", "components": [{"type": "Text"}]}, {"name": "Diamonds", "components": [{"type": "Text"}]}]})");
    engine::SceneObject& hudObject = scene->Instantiate(*engine::Resources::LoadTemplate("Templates/Hud"));
    HUD& hud = *hudObject.GetComponent<HUD>();
    auto text = [&](const char* n) { return hudObject.Find(n)->GetComponent<engine::Text>()->text; };
    hud.ShowLevel(0);
    EXPECT_EQ(text("Level"), "Level 1");
    hud.AddDiamond();
    hud.AddDiamond();
    EXPECT_EQ(text("Diamonds"), "2");
    hud.ShowLevel(4);
    EXPECT_EQ(text("Level"), "Level 5");
    EXPECT_EQ(text("Diamonds"), "0");
    EXPECT_EQ(hud.diamonds(), 0);
}
