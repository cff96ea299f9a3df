#include "game/HumanHand.h"
#include "game/PerfectHand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using engine::Vector2;

namespace {

/// Writes down what the hand does, frame by frame.
struct RecordingFinger : Finger {
    struct Action {
        int frame;
        std::string what;  // down, move, up or the clicked button
        Vector2 at{0.0f};
    };
    std::vector<Action> actions;
    int frame = 0;
    void Down(Vector2 p) override { actions.push_back({frame, "down", p}); }
    void Move(Vector2 p) override { actions.push_back({frame, "move", p}); }
    void Up(Vector2 p) override { actions.push_back({frame, "up", p}); }
    void Click(const std::string& button) override { actions.push_back({frame, button, {}}); }

    std::vector<int> Frames() const {
        std::vector<int> frames;
        for (const Action& a : actions) frames.push_back(a.frame);
        return frames;
    }
    std::vector<std::string> Whats() const {
        std::vector<std::string> whats;
        for (const Action& a : actions) whats.push_back(a.what);
        return whats;
    }
};

/// Plays `frames` frames of `hand`, with the intent `wish(frame)` each frame.
template <class Wish>
void Play(Hand& hand, RecordingFinger& finger, int frames, Wish wish) {
    for (int f = 0; f < frames; ++f) {
        finger.frame = f;
        hand.Act(wish(f), f);
    }
}

const Intent kPushRight(Intent::Kind::Push, 1);
const Intent kPushLeft(Intent::Kind::Push, -1);

}  // namespace

TEST(HandTest, MillisecondsBecomeWholeFramesThatLastAtLeastAsLong) {
    EXPECT_EQ(HumanHand::FramesOf(0), 0);
    EXPECT_EQ(HumanHand::FramesOf(70), 3);
    EXPECT_EQ(HumanHand::FramesOf(100), 3);
    EXPECT_EQ(HumanHand::FramesOf(200), 6);
    EXPECT_EQ(HumanHand::FramesOf(1), 1);
}

TEST(HandTest, ThePerfectHandPushesInTheFrameItIsAskedAfterAFreshPress) {
    RecordingFinger finger;
    PerfectHand hand(finger);
    Play(hand, finger, 5, [](int f) { return f % 2 ? kPushLeft : kPushRight; });
    // A bent push starts with a lifted frame and a press at the base; then every frame a drag.
    EXPECT_EQ(finger.Whats(), (std::vector<std::string>{"down", "move", "move", "move"}));
    EXPECT_EQ(finger.Frames(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(finger.actions[0].at, Hand::Base());
    EXPECT_EQ(finger.actions[1].at, Hand::Target(kPushRight));
    EXPECT_EQ(finger.actions[2].at, Hand::Target(kPushLeft));
}

TEST(HandTest, TheHumanHandActsLateAtItsOwnPace) {
    // The wish flips side every frame; what the finger does shows the reaction delay (first
    // touch), the decision interval and the least hold between two finger changes.
    struct Case {
        HumanHand::Pace pace;
        std::vector<int> frames;  // of the first five finger actions
    };
    const Case cases[] = {
        {{6, 3, 3}, {6, 9, 12, 15, 18}},  // defaults: a press, then a drag every decision
        {{0, 1, 1}, {0, 1, 2, 3, 4}},     // no lag at all: a change every frame
        {{6, 1, 5}, {6, 11, 16, 21, 26}}, // decides every frame, but each change is held 5
        {{2, 3, 1}, {3, 4, 6, 9, 12}},    // first decision after the delay at 3, its drag right after
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("reaction " + std::to_string(c.pace.reaction) + ", decide " + std::to_string(c.pace.decide) +
                     ", press " + std::to_string(c.pace.press));
        RecordingFinger finger;
        HumanHand hand(finger, c.pace, 7);
        Play(hand, finger, 40, [](int f) { return f % 2 ? kPushLeft : kPushRight; });
        ASSERT_GE(finger.actions.size(), 5u);
        EXPECT_EQ(finger.actions[0].what, "down");
        const std::vector<int> frames = finger.Frames();
        EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 5), c.frames);
    }
}

TEST(HandTest, TheHumanHandActsOnWhatItSawAReactionAgo) {
    // Steering right until frame 20, then left: the finger turns at the first decision that
    // sees the change, 6 frames after it.
    RecordingFinger finger;
    HumanHand hand(finger, {6, 3, 3}, 1);
    Play(hand, finger, 40, [](int f) { return Intent(Intent::Kind::Steer, f < 20 ? 1 : -1); });
    ASSERT_EQ(finger.Whats(), (std::vector<std::string>{"down", "move", "move"}));
    EXPECT_EQ(finger.actions[2].frame, 27);  // decisions at 0, 3, ..., 27 sees frame 21
    EXPECT_LT(finger.actions[2].at.x, Hand::Base().x);
}

TEST(HandTest, TheHumanAimIsOffByAFewPixelsTheSameWayForASeed) {
    auto positions = [](std::uint32_t seed) {
        RecordingFinger finger;
        HumanHand hand(finger, {0, 1, 1}, seed);
        Play(hand, finger, 40, [](int f) { return f % 2 ? kPushLeft : kPushRight; });
        std::vector<Vector2> at;
        for (const auto& a : finger.actions) at.push_back(a.at);
        return at;
    };
    const std::vector<Vector2> first = positions(3);
    EXPECT_EQ(positions(3), first);
    EXPECT_NE(positions(4), first);
    bool missed = false;
    for (std::size_t i = 1; i < first.size(); ++i) {
        const Vector2 meant = Hand::Target(i % 2 ? kPushLeft : kPushRight);  // the wish of frame i
        EXPECT_LE(std::abs(first[i].x - meant.x), HumanHand::kAimError);
        EXPECT_LE(std::abs(first[i].y - meant.y), HumanHand::kAimError);
        missed = missed || first[i] != meant;
    }
    EXPECT_TRUE(missed);
}

TEST(HandTest, TheHumanHandPressesAButtonItSawEvenBetweenTwoDecisions) {
    // A tap is wished for one frame only, and not one the decisions fall on.
    RecordingFinger finger;
    HumanHand hand(finger, {6, 3, 3}, 1);
    Play(hand, finger, 30, [](int f) {
        if (f != 10) return Intent(Intent::Kind::Page);
        Intent click(Intent::Kind::Click);
        click.button = "HUD/TryAgainPage/Retry";
        return click;
    });
    ASSERT_EQ(finger.Whats(), (std::vector<std::string>{"HUD/TryAgainPage/Retry"}));
    EXPECT_EQ(finger.actions[0].frame, 18);  // seen at 16, decided at the next decision
}

TEST(HandTest, TheHumanHandCommitsToWhatItHasDecided) {
    // After pushing right for a while, what the hand will still do over its lag is known to
    // it; the perfect hand has nothing pending.
    RecordingFinger finger;
    HumanHand hand(finger, {6, 3, 3}, 1);
    Play(hand, finger, 20, [](int) { return kPushRight; });
    EXPECT_EQ(hand.Lag(), 6);
    EXPECT_EQ(hand.CommittedSide(Intent::Kind::Push), 6);
    EXPECT_EQ(hand.CommittedSide(Intent::Kind::Steer), 0);
    RecordingFinger other;
    PerfectHand perfect(other);
    Play(perfect, other, 20, [](int) { return kPushRight; });
    EXPECT_EQ(perfect.CommittedSide(Intent::Kind::Push), 0);
}

namespace {

/// A person of wide spread: every way a person's moments vary, and a reaction within ±40 %.
const HumanHand::Spread kWide{0.4f, 1, 2, 0.04f, 8, 0.25f};

/// What a person with `seed` does over 300 frames of a wish that flips side every 7 frames.
RecordingFinger PlayPerson(std::uint32_t seed, HumanHand::Pace pace = {}) {
    RecordingFinger finger;
    HumanHand hand(finger, pace, seed, kWide);
    Play(hand, finger, 300, [](int f) { return (f / 7) % 2 ? kPushLeft : kPushRight; });
    return finger;
}

}  // namespace

TEST(HandTest, ASeedIsOnePersonAndTheSameRunEveryTime) {
    for (std::uint32_t seed : {1u, 3u, 20u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const RecordingFinger first = PlayPerson(seed);
        const RecordingFinger again = PlayPerson(seed);
        EXPECT_EQ(again.Frames(), first.Frames());
        EXPECT_EQ(again.Whats(), first.Whats());
        ASSERT_EQ(again.actions.size(), first.actions.size());
        for (std::size_t i = 0; i < first.actions.size(); ++i) EXPECT_EQ(again.actions[i].at, first.actions[i].at);
    }
}

TEST(HandTest, SeedsArePeopleOfTheirOwnReactionAndMoments) {
    // Twenty seeds: their reactions spread around the pace's but stay within 40 % of it, and no
    // two of them play the same wishes at the same frames.
    const HumanHand::Pace pace;  // 6 frames of reaction
    std::set<int> reactions;
    std::set<std::vector<int>> timings;
    RecordingFinger unused;
    std::set<int> people;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const int reaction = HumanHand(unused, pace, seed, kWide).reaction();
        EXPECT_GE(reaction, 4) << "seed " << seed;
        EXPECT_LE(reaction, 8) << "seed " << seed;
        reactions.insert(reaction);
        timings.insert(PlayPerson(seed).Frames());
        // The bot's person: within ±40 % too.
        const int person = HumanHand(unused, pace, seed, HumanHand::Spread::Person()).reaction();
        EXPECT_GE(person, 4) << "seed " << seed;
        EXPECT_LE(person, 8) << "seed " << seed;
        people.insert(person);
    }
    EXPECT_GE(reactions.size(), 4u);
    EXPECT_GE(people.size(), 4u);
    EXPECT_EQ(timings.size(), 20u);
    // Without a spread the seed only moves the aim: the timing is the pace's.
    RecordingFinger a, b;
    HumanHand exact3(a, pace, 3), exact4(b, pace, 4);
    EXPECT_EQ(exact3.reaction(), 6);
    Play(exact3, a, 100, [](int f) { return (f / 7) % 2 ? kPushLeft : kPushRight; });
    Play(exact4, b, 100, [](int f) { return (f / 7) % 2 ? kPushLeft : kPushRight; });
    EXPECT_EQ(a.Frames(), b.Frames());
}

TEST(HandTest, APersonsMomentsStayWithinTheSpread) {
    // The wish turns once, at frame 100, after a long steady push. Each seed's finger turns
    // after its own reaction, give or take the sight's jitter, a decision and a slip or two, never
    // before it could have seen the turn; and its drag lands on the wished side, off by no more
    // than the drag error and the aim error.
    const HumanHand::Pace pace;
    const HumanHand::Spread spread = kWide;
    const Vector2 meant = Hand::Target(kPushLeft) - Hand::Base();
    std::set<int> turns;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RecordingFinger finger;
        HumanHand hand(finger, pace, seed, spread);
        Play(hand, finger, 160, [](int f) { return f < 100 ? kPushRight : kPushLeft; });
        const auto turn = std::find_if(finger.actions.begin(), finger.actions.end(),
                                       [](const RecordingFinger::Action& a) { return a.frame >= 100; });
        ASSERT_NE(turn, finger.actions.end());
        EXPECT_EQ(turn->what, "move");
        const int late = turn->frame - 100;
        EXPECT_GE(late, hand.reaction() - spread.seeing);
        EXPECT_LE(late, hand.reaction() + spread.seeing + pace.decide + 2 * spread.slipFrames);
        turns.insert(late);
        const Vector2 off = turn->at - Hand::Base();
        EXPECT_LT(off.x, 0.0f);
        EXPECT_LE(std::abs(off.x - meant.x), spread.drag * std::abs(meant.x) + HumanHand::kAimError + 0.01f);
        EXPECT_LE(std::abs(off.y - meant.y), spread.drag * std::abs(meant.x) + HumanHand::kAimError + 0.01f);
    }
    EXPECT_GE(turns.size(), 5u);  // the moments differ from seed to seed
}

namespace {

/// The side the finger leans (−1, 0, +1) after each of `frames` frames: where it was last put
/// against where it went down, 0 while it is up (a press with no drag yet leans neither way).
std::vector<int> Leans(const RecordingFinger& finger, int frames) {
    std::vector<int> lean(static_cast<std::size_t>(frames), 0);
    bool down = false;
    Vector2 pressed{0.0f}, at{0.0f};
    std::size_t next = 0;
    for (int f = 0; f < frames; ++f) {
        for (; next < finger.actions.size() && finger.actions[next].frame == f; ++next) {
            const auto& a = finger.actions[next];
            if (a.what == "down") down = true, pressed = at = a.at;
            if (a.what == "move") at = a.at;
            if (a.what == "up") down = false;
        }
        const float dx = at.x - pressed.x;
        lean[static_cast<std::size_t>(f)] = down ? (dx > 0.5f) - (dx < -0.5f) : 0;
    }
    return lean;
}

}  // namespace

TEST(HandTest, WhatAHandWithoutSpreadForeseesIsWhatItsFingerThenDoes) {
    // A person steering goes straight on with the finger up; every new swerve then takes a press
    // and a drag, each held at least `press` frames. What the hand says it has committed to over
    // its next Lag() frames must be what the finger then does, so that a late hand that steers by
    // it neither stops short of its lane nor overshoots it.
    struct Case {
        const char* name;
        Intent::Kind kind;
        Intent (*wish)(int);
    };
    const Case cases[] = {
        {"steer: right, straight on, left, in runs of 11 frames", Intent::Kind::Steer,
         [](int f) { return Intent(Intent::Kind::Steer, (f / 11) % 3 - 1); }},
        {"steer: short swerves between long straight runs", Intent::Kind::Steer,
         [](int f) { return Intent(Intent::Kind::Steer, f % 17 < 4 ? (f / 17 % 2 ? 1 : -1) : 0); }},
        {"push: side flips every 5 frames", Intent::Kind::Push,
         [](int f) { return Intent(Intent::Kind::Push, (f / 5) % 2 ? 1 : -1); }},
    };
    for (const Case& c : cases)
        for (HumanHand::Pace pace : {HumanHand::Pace{6, 3, 3}, HumanHand::Pace{8, 1, 4}}) {
            SCOPED_TRACE(std::string(c.name) + ", reaction " + std::to_string(pace.reaction));
            RecordingFinger finger;
            HumanHand hand(finger, pace, 7);
            constexpr int kFrames = 160;
            std::vector<int> foreseen(kFrames, 0);
            for (int f = 0; f < kFrames; ++f) {
                finger.frame = f;
                hand.Act(c.wish(f), f);
                foreseen[static_cast<std::size_t>(f)] = hand.CommittedSide(c.kind);
            }
            const std::vector<int> lean = Leans(finger, kFrames);
            for (int f = 20; f + hand.Lag() < kFrames; ++f) {
                int done = 0;
                for (int j = 1; j <= hand.Lag(); ++j) done += lean[static_cast<std::size_t>(f + j)];
                EXPECT_EQ(foreseen[static_cast<std::size_t>(f)], done) << "after frame " << f;
            }
        }
}
