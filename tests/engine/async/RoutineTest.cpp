/*
 * Runs component routines through the headless frame loop and checks in which frame each part of
 * them runs, who can stop them and what happens to their frames. The probe's coroutines write
 * notes stamped with the frame number, so a whole schedule can be compared as a list of strings.
 * StartRoutine ties a routine to an owner, and the owner's object, not the component whose method
 * it is, decides how long it lives. Work before a Frame call counts as done in that frame's
 * Update, ahead of its routine step.
 */
#include "engine/async/Routine.h"

#include "FrameLoop.h"
#include "engine/core/TypeRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;
using asynctest::FrameLoopTest;
using asynctest::FrameSentinel;

namespace {

/// A component that runs routines and records what they do.
class AsyncProbe : public Component {
public:
    std::vector<std::string> log;

    // The stamp is the frame in which the note is made, so a step resumed in frame 2 reads
    // "step@2".
    void Note(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::frameCount)); }

    // Started in frame 0 with 2 frames, it notes begin@0, step@1, step@2 and end@2: the end shares
    // the resume of the last step.
    Routine Steps(int frames) {
        Note("begin");
        for (int i = 0; i < frames; ++i) {
            co_await NextFrame{};
            Note("step");
        }
        Note("end");
    }

    // The sentinel is a local made before the wait, so it sets the flag both when the routine
    // finishes and when its frame is destroyed in mid-wait. The flag must outlive the routine.
    Routine WaitThenNote(float seconds, bool* destroyed) {
        FrameSentinel sentinel(destroyed);
        co_await WaitSeconds{seconds};
        Note("waited");
    }

    Routine TwoSeconds() {
        co_await WaitSeconds{2};
        Note("waited");
    }

    // A Task rather than a Routine: it starts at the call and has no owner, though it is a member
    // and writes to this component's log.
    Task DelayThenNote(float seconds) {
        co_await Delay(seconds);
        Note("task waited");
    }

    // The shape of a routine that another component runs as its own.
    Routine Fire(float delay, std::function<void()> completed) {
        Note("fire");
        co_await WaitSeconds{delay};
        Note("fired");
        completed();
    }

    // The wait comes first so that the exception leaves from a resume in the routine step, not
    // from the call that starts the routine.
    Routine Throw() {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }

    // With a start in frame 0, the child's two steps end in frame 2, the parent goes on in that
    // same frame, and Throw's own wait puts the catch in frame 3.
    Routine Parent(AsyncProbe* other) {
        Note("parent begins");
        co_await other->Steps(2);
        Note("parent goes on");
        try {
            co_await Throw();
        } catch (const std::runtime_error& e) {
            Note(std::string("caught ") + e.what());
        }
    }

    Routine AwaitTask(Task task) {
        co_await task;
        Note("after task");
    }

    // Stopping cannot cut off a body that is running; it takes hold at the next wait, so the last
    // note must not appear.
    Routine StopSelfThenWait() {
        StopAllRoutines(*this);
        Note("still running");
        co_await NextFrame{};
        Note("never");
    }
};

Task Sleep(float seconds) { co_await Delay(seconds); }

// Gives each test a fresh active object with one probe. Both pointers refer into the scene and
// dangle once it is reset.
struct RoutineTest : FrameLoopTest {
    SceneObject* runnerObject = nullptr;
    AsyncProbe* runner = nullptr;
    void SetUp() override {
        // The same name appears in the error lines that the tests expect.
        TypeRegistry::Shared().Component<AsyncProbe>("AsyncProbe");
        FrameLoopTest::SetUp();
        runnerObject = &scene->CreateObject("Runner");
        runner = &runnerObject->AddComponent<AsyncProbe>();
    }
};

using Notes = std::vector<std::string>;

}  // namespace

TEST_F(RoutineTest, RunsToItsFirstWaitWhenStartedAndNextFrameResumesOneFrameLater) {
    // Steps runs none of its body when called; StartRoutine carries it to the first wait. That is
    // why begin@0 is there before any Frame call.
    StartRoutine(*runner, runner->Steps(2));  // as if from an Update of frame 0
    EXPECT_EQ(runner->log, (Notes{"begin@0"}));
    Frame();
    EXPECT_EQ(runner->log, (Notes{"begin@0"})) << "NextFrame must not resume in the frame it began";
    Frames(2);
    EXPECT_EQ(runner->log, (Notes{"begin@0", "step@1", "step@2", "end@2"}));
    EXPECT_EQ(scheduler().routineCount(), 0u);

    // Started after the routine step (in LateUpdate), the next frame is still the next one.
    runner->log.clear();
    asynctest::Hooked& hook = runnerObject->AddComponent<asynctest::Hooked>();
    // Three frames have run, so the clock shows 3. The frame check makes the hook start one
    // routine, not a second one in frame 4.
    hook.onLateUpdate = [&] {
        if (Time::frameCount == 3) StartRoutine(*runner, runner->Steps(1));
    };
    Frames(2);
    EXPECT_EQ(runner->log, (Notes{"begin@3", "step@4", "end@4"}));
}

TEST_F(RoutineTest, WaitSecondsFollowsTheTimedWaitRule) {
    StartRoutine(*runner, runner->TwoSeconds());
    // Runs frames 0 to 59. In frame 60 the float clock is a hair below 2 s, yet the wait must end
    // there.
    RunUntilFrame(60);
    EXPECT_TRUE(runner->log.empty());
    Frame();
    EXPECT_EQ(runner->log, (Notes{"waited@60"}));

    bool destroyed = false;
    StartRoutine(*runner, runner->WaitThenNote(0.1f, &destroyed));
    // The clock is at frame 61 here, and 0.1 s is three frames of 1/30 s, so the wait ends in
    // frame 64, the fourth frame run.
    Frames(4);
    EXPECT_EQ(runner->log.back(), "waited@64");
    EXPECT_TRUE(destroyed) << "a finished routine frees its frame";
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutinesButNotItsTasks) {
    bool destroyed = false;
    StartRoutine(*runner, runner->WaitThenNote(1.0f, &destroyed));
    // Same wait as the routine above, but with no owner: it still ends in frame 30, long after the
    // object was switched off.
    runner->DelayThenNote(1.0f);
    RunUntilFrame(10);
    runnerObject->SetActive(false);
    Frame();
    EXPECT_TRUE(destroyed) << "the stopped routine's frame goes at the next routine step";
    runnerObject->SetActive(true);  // coming back does not revive it
    Frames(40);
    EXPECT_EQ(runner->log, (Notes{"task waited@30"}));
    EXPECT_EQ(scheduler().routineCount(), 0u);
    EXPECT_EQ(scheduler().pendingCount(), 0u);
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutines) {
    struct Case {
        const char* name;
        std::function<void(Scene&, SceneObject&, AsyncProbe&)> destroy;
    };
    const Case cases[] = {
        {"component destroyed", [](Scene& s, SceneObject&, AsyncProbe& p) { s.Destroy(p); }},
        {"object destroyed", [](Scene& s, SceneObject& o, AsyncProbe&) { s.Destroy(o); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& holder = scene->CreateObject("Holder");
        AsyncProbe& owner = holder.AddComponent<AsyncProbe>();
        // The doomed owner runs this probe's routine, so the log can still be read after the owner
        // is gone.
        AsyncProbe& witness = runnerObject->AddComponent<AsyncProbe>();  // outlives the owner
        bool destroyed = false;
        StartRoutine(owner, witness.Steps(100));
        // The 0.1 s wait would end in the fourth frame, but the owner goes at the end of the
        // third, so the flag shows a frame destroyed while waiting.
        StartRoutine(owner, owner.WaitThenNote(0.1f, &destroyed));
        Frames(2);
        const Notes before = witness.log;
        c.destroy(*scene, holder, owner);  // takes effect at the end of this frame
        Frame();
        // Destroys are applied after the routine step, so the log grows from begin and one step to
        // begin and two steps, then stays there.
        EXPECT_EQ(witness.log.size(), before.size() + 1) << "the doomed owner's routines still run this frame";
        Frames(5);
        EXPECT_EQ(witness.log.size(), before.size() + 1);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(scheduler().routineCount(), 0u);
    }
}

TEST_F(RoutineTest, DisablingTheComponentAloneDoesNotStopIt) {
    StartRoutine(*runner, runner->Steps(2));
    // Only the component's enabled flag changes; the object stays active, and that is what the
    // routine depends on.
    runner->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(runner->log, (Notes{"begin@0", "step@1", "step@2", "end@2"}));
}

TEST_F(RoutineTest, RoutineOfAnotherComponentBelongsToTheOneThatRunsIt) {
    // A confetti-like component's routine, run by a manager: the manager's object decides.
    SceneObject& effectObject = scene->CreateObject("Confetti");
    AsyncProbe& effect = effectObject.AddComponent<AsyncProbe>();
    int completions = 0;
    // The effect supplies the code and the log, the runner is the owner. Switching off the
    // effect's object therefore changes nothing.
    StartRoutine(*runner, effect.Fire(0.0f, [&] { ++completions; }));
    effectObject.SetActive(false);
    Frame();
    EXPECT_EQ(completions, 0) << "even a wait of 0 s ends in a later frame";
    Frame();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(effect.log, (Notes{"fire@0", "fired@1"}));

    StartRoutine(*runner, effect.Fire(1.0f, [&] { ++completions; }));
    runnerObject->SetActive(false);
    // Forty frames are more than the 30 that a 1 s wait needs, so a callback still to come would
    // have shown up.
    Frames(40);
    EXPECT_EQ(completions, 1) << "the runner went inactive: the callback never comes";
}

TEST_F(RoutineTest, NestedRoutinesRunInsideTheirParentAndPassExceptionsUp) {
    SceneObject& other = scene->CreateObject("Other");
    AsyncProbe& child = other.AddComponent<AsyncProbe>();
    StartRoutine(*runner, runner->Parent(&child));
    Frames(5);
    EXPECT_EQ(child.log, (Notes{"begin@0", "step@1", "step@2", "end@2"}));
    EXPECT_EQ(runner->log, (Notes{"parent begins@0", "parent goes on@2", "caught boom@3"}));

    // The nested routine's waits belong to the outer routine's owner.
    runner->log.clear();
    child.log.clear();
    StartRoutine(*runner, runner->Parent(&child));
    Frames(2);
    // The child has made one of its two steps. Switching off the parent's owner ends both,
    // although the child's own object stays active.
    runnerObject->SetActive(false);
    Frames(5);
    EXPECT_EQ(child.log, (Notes{"begin@5", "step@6"}));
    EXPECT_EQ(runner->log, (Notes{"parent begins@5"}));
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineIsLoggedWithItsOwnerAndNothingElseStops) {
    LogCapture capture;
    StartRoutine(*runner, runner->Throw());
    StartRoutine(*runner, runner->Steps(3));
    Frames(5);
    // The other routine of the same owner keeps stepping past frame 1, where the first one throws.
    EXPECT_EQ(runner->log, (Notes{"begin@0", "step@1", "step@2", "step@3", "end@3"}));
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].level, LogLevel::Error);
    EXPECT_EQ(capture.lines[0].text, "AsyncProbe on \"Runner\" failed in routine: boom");
    EXPECT_EQ(scheduler().routineCount(), 0u);
}

TEST_F(RoutineTest, StopAllRoutinesStopsOnlyThatOwnersRoutines) {
    SceneObject& otherObject = scene->CreateObject("Other");
    AsyncProbe& other = otherObject.AddComponent<AsyncProbe>();
    StartRoutine(*runner, runner->Steps(3));
    StartRoutine(other, other.Steps(3));
    Frame();
    // Frame 0 has run and step@1 is next, so the stopped routine leaves only its begin note.
    StopAllRoutines(*runner);
    Frames(4);
    EXPECT_EQ(runner->log, (Notes{"begin@0"}));
    EXPECT_EQ(other.log, (Notes{"begin@0", "step@1", "step@2", "step@3", "end@3"}));

    // Stopped from inside: it runs on to its next wait and no further.
    runner->log.clear();
    StartRoutine(*runner, runner->StopSelfThenWait());
    Frames(2);
    EXPECT_EQ(runner->log, (Notes{"still running@5"}));
    EXPECT_EQ(scheduler().routineCount(), 0u);
}

TEST_F(RoutineTest, RoutineAwaitingATaskGoesOnWhenItEndsUnlessStoppedMeanwhile) {
    StartRoutine(*runner, runner->AwaitTask(Sleep(0.1f)));
    Frames(4);
    // Sleep ends in frame 3 and the waiting routine goes on in that same frame, not one later.
    EXPECT_EQ(runner->log, (Notes{"after task@3"}));

    runner->log.clear();
    bool sleeperDone = false;
    // The flag is passed as an argument, which the coroutine frame keeps. A capture would live in
    // the temporary lambda, gone after this statement while the task still waits.
    Task sleeper = [](bool* done) -> Task {
        co_await Delay(0.1f);
        *done = true;
    }(&sleeperDone);
    StartRoutine(*runner, runner->AwaitTask(sleeper));
    // Stops the waiting routine but not the task it waits for, so the task must end without
    // resuming it.
    runnerObject->SetActive(false);
    Frames(5);
    EXPECT_TRUE(sleeperDone);
    EXPECT_TRUE(runner->log.empty());
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectRunsNothingAndSaysWhy) {
    LogCapture capture;
    runnerObject->SetActive(false);
    StartRoutine(*runner, runner->Steps(1));
    Frames(2);
    // Not even the begin note is there: the start is refused before the body runs.
    EXPECT_TRUE(runner->log.empty());
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].text,
              "AsyncProbe on \"Runner\" failed in routine: a routine cannot start while its object is inactive");
}

TEST_F(RoutineTest, DestroyingTheSchedulerDestroysWaitingRoutineFrames) {
    bool destroyed = false;
    StartRoutine(*runner, runner->WaitThenNote(10.0f, &destroyed));
    Frame();
    // Reset here, not left to TearDown, because the sentinel writes to a local flag that must
    // still exist.
    scene.reset();
    EXPECT_TRUE(destroyed);
}
