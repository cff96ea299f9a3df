/*
 * Checks the smaller parts of the interface: tutorial hints, progress bar, sprite flip-book, sound
 * pitch and confetti. Each test builds just the object it needs in the game world and steps frames
 * of 1/30 s where time matters. Fields that normally come from data are filled either through a
 * template or through the component's reflected field list. Expected times are therefore counted
 * in frames.
 */
#include "../game/GameWorld.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "ui/Confetti.h"
#include "ui/HUD.h"
#include "ui/ProgressBar.h"
#include "ui/SoundManager.h"
#include "ui/UISpritesAnimation.h"

#include <nlohmann/json.hpp>

using engine::Vector3;

TEST_F(GameWorld, TutorialHintTable) {
    Write("Templates/Hud.json", R"({"name": "HUD", "components": [{"type": "HUD", "tutorialCut": {"ref": "Cut"},
        "tutorialSwipe": {"ref": "Swipe"}, "tutorialSelect": {"ref": "Select"}}],
        "children": [{"name": "Cut"}, {"name": "Swipe"}, {"name": "Select"}]})");
    engine::SceneObject& hudObject = scene->Instantiate(*engine::Resources::LoadTemplate("Templates/Hud"));
    HUD& hud = *hudObject.GetComponent<HUD>();
    auto on = [&](const char* n) { return hudObject.Find(n)->activeSelf(); };
    struct Row {
        TutorialStepEnum step;
        bool select, swipe, cut;
    };
    // The rows run on one HUD, so each step also has to hide the hint shown by the row before. A
    // value outside the enum, here 42, shows none, just as None does.
    for (Row r : {Row{TutorialStepEnum::Select, true, false, false}, Row{TutorialStepEnum::Swipe, false, true, false},
                  Row{TutorialStepEnum::Cut, false, false, true}, Row{TutorialStepEnum::None, false, false, false},
                  Row{static_cast<TutorialStepEnum>(42), false, false, false}}) {
        hud.ShowTutorial(r.step);
        EXPECT_EQ(on("Select"), r.select);
        EXPECT_EQ(on("Swipe"), r.swipe);
        EXPECT_EQ(on("Cut"), r.cut);
    }
}

TEST_F(GameWorld, ProgressBarFillsTowardsItsTargetAndResets) {
    engine::SceneObject& bar = scene->CreateObject("bar");
    auto& slider = bar.AddComponent<engine::Slider>();
    auto& progress = bar.AddComponent<ProgressBar>();
    progress.IncrementProgres(1.0f);
    int frames = 0;
    // The frame limit ends the loop if the bar never fills; the count check below then fails
    // instead of the test hanging.
    while (slider.value() < 1.0f && frames < 200) {
        Frame();
        ++frames;
    }
    // 0.5 per second: about two seconds at 30 frames per second.
    EXPECT_NEAR(frames, 60, 2);
    // Leaves a target of 0.8 pending, so Reset has to clear the target along with the shown value.
    // Otherwise ten frames at 0.5 per second would lift the bar to about 0.17.
    progress.IncrementProgres(0.8f);
    progress.Reset();
    EXPECT_EQ(slider.value(), 0.0f);
    Frames(10);
    EXPECT_EQ(slider.value(), 0.0f);
    // SetProgres shows its value at once, with no frame in between, unlike IncrementProgres, which
    // the bar follows over time.
    progress.SetProgres(0.3f);
    EXPECT_FLOAT_EQ(slider.value(), 0.3f);
}

TEST_F(GameWorld, FlipBookChangesFrameEveryQuarterSecond) {
    engine::SceneObject& o = scene->CreateObject("flip");
    auto& image = o.AddComponent<engine::Image>();
    auto& flip = o.AddComponent<UISpritesAnimation>();
    std::vector<std::shared_ptr<engine::Texture2D>> sprites;
    for (int i = 0; i < 4; ++i) sprites.push_back(std::make_shared<engine::Texture2D>());
    // Sprites are level data; set them the way the loader does.
    engine::FieldList fields;
    // The field list hands out untyped pointers into the component, so the cast below has to name
    // the field's exact type; the compiler cannot check it.
    flip.Reflect(fields);
    *static_cast<std::vector<std::shared_ptr<engine::Texture2D>>*>(fields.Find("sprites")->field) = sprites;
    flip.duration = 1.0f;
    std::vector<int> changes;
    std::vector<int> changeFrames;
    std::shared_ptr<engine::Texture2D> last;
    for (int f = 1; f <= 64; ++f) {  // a change every 8 frames: 0.25 s, the excess dropped
        Frame();
        // Only a change of sprite is recorded, with its frame number. The image starts without a
        // sprite, so the first entry is the flip-book's first picture, at frame 8 and not at frame
        // 1.
        if (image.sprite != last) {
            last = image.sprite;
            changeFrames.push_back(f);
            for (int i = 0; i < 4; ++i)
                if (sprites[i] == last) changes.push_back(i);
        }
    }
    EXPECT_EQ(changes, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
    // 0.25 s is 7.5 frames of 1/30 s: each change waits for the eighth, never carrying the rest over.
    EXPECT_EQ(changeFrames, (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 64}));
}

TEST_F(GameWorld, SoundManagerPitchRules) {
    engine::SceneObject& o = scene->CreateObject("sound");
    auto& source = o.AddComponent<engine::AudioSource>();
    // An unusual pitch of 1.3, outside the random range of 0.9 to 1.1, lets the checks tell the
    // default from a random pitch.
    source.SetPitch(1.3f);
    auto& sm = o.AddComponent<SoundManager>();
    engine::FieldList fields;
    sm.Reflect(fields);
    *static_cast<engine::Ref<engine::AudioSource>*>(fields.Find("audioSource")->field) = engine::Ref<engine::AudioSource>(source);
    sm.OnCreate();  // reads the pitch found on creation again, now that the source is set
    EXPECT_FLOAT_EQ(sm.defaultPitchValue(), 1.3f);
    auto clip = engine::AudioClip::Create("beep", std::vector<float>(48000, 0.1f), 1);
    sm.PlaySound(clip, true);
    float randomPitch = source.pitch();
    EXPECT_GE(randomPitch, 0.9f);
    EXPECT_LE(randomPitch, 1.1f);
    EXPECT_TRUE(source.isPlaying());
    sm.PlaySound(clip, false);  // dropped while playing
    EXPECT_FLOAT_EQ(source.pitch(), randomPitch);
    sm.PlaySound(std::vector<std::shared_ptr<engine::AudioClip>>{clip});  // plays over it
    // The source has to be stopped first, or the single-clip call below would be dropped like the
    // one above and the pitch would not return to 1.3.
    sm.StopPlaying();
    sm.PlaySound(clip, false);
    EXPECT_FLOAT_EQ(source.pitch(), 1.3f);
}

TEST_F(GameWorld, ConfettiFiresForItsDelayThenCallsBack) {
    engine::SceneObject& o = scene->CreateObject("confetti");
    engine::SceneObject& effect = scene->CreateObject("effect", &o);
    auto& confetti = o.AddComponent<Confetti>();
    confetti.confetti = engine::Ref<engine::SceneObject>(effect);
    // The first frame lets the component hide its effect, so that the routine is what shows it
    // afterwards.
    Frame();
    EXPECT_FALSE(effect.activeSelf());
    int calls = 0;
    // The routine runs up to its first wait inside this call, so the effect is already on when
    // StartRoutine returns. Even with a delay of 0 the callback comes in a later frame, after
    // which the effect is off again.
    engine::StartRoutine(confetti, confetti.FireConfetti(0.0f, [&] { ++calls; }));
    EXPECT_TRUE(effect.activeSelf());
    EXPECT_EQ(calls, 0);
    Frames(2);
    EXPECT_FALSE(effect.activeSelf());
    EXPECT_EQ(calls, 1);
}
