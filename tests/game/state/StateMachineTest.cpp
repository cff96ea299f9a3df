/*
 * Pins down the order in which the state machine calls its states' hooks and when it updates its
 * current and previous state. Recording states write to one shared log, and their Enter line
 * includes what the machine reports at that moment. Comparing the whole log therefore checks
 * order, bookkeeping and the absence of extra calls in one step. The machine needs Initialize with
 * a first state before the tests ask it to change.
 */
#include "game/state/StateMachine.h"

#include "game/state/State.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Game::State::State;
using Game::State::StateMachine;

namespace {

// Records every hook call, with what the machine reported at that moment.
class RecordingState : public State {
public:
    RecordingState(StateMachine& machine, std::string name, std::vector<std::string>& log)
        : State(machine), name_(std::move(name)), log_(log) {}

    // The line is logged before onEnter runs, so the lines of a change requested from inside it
    // follow this one.
    void Enter() override {
        log_.push_back(name_ + ".Enter current=" + NameOf(stateMachine.currentState()) +
                       " previous=" + NameOf(stateMachine.previousState()));
        if (onEnter) onEnter();
    }
    void Exit() override { log_.push_back(name_ + ".Exit"); }
    void HandleInput() override { log_.push_back(name_ + ".HandleInput"); }

    std::function<void()> onEnter;  // a change requested from inside Enter

    // A dynamic_cast of a null pointer gives null, so a machine without a current or previous
    // state reads as "none".
    static std::string NameOf(State* state) {
        auto* recording = dynamic_cast<RecordingState*>(state);
        return recording ? recording->name_ : "none";
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class StateMachineTest : public ::testing::Test {
protected:
    // Members are built in the order declared and destroyed in reverse. The log and the machine
    // have to stay above the states, which hold references to both.
    std::vector<std::string> log;
    StateMachine machine;
    RecordingState start{machine, "Start", log};
    RecordingState runner{machine, "Runner", log};
    RecordingState end{machine, "End", log};
};

}  // namespace

TEST_F(StateMachineTest, InitializeEntersWithoutExitOrPrevious) {
    EXPECT_EQ(machine.currentState(), nullptr);
    machine.Initialize(start);
    EXPECT_EQ(log, (std::vector<std::string>{"Start.Enter current=Start previous=none"}));
    EXPECT_EQ(machine.previousState(), nullptr);
}

TEST_F(StateMachineTest, ChangeExitsThenRecordsThenEnters) {
    machine.Initialize(start);
    // Drops the line from Initialize, so the comparison below covers the change alone.
    log.clear();
    machine.ChangeState(runner);
    EXPECT_EQ(log, (std::vector<std::string>{"Start.Exit", "Runner.Enter current=Runner previous=Start"}));
    EXPECT_EQ(machine.currentState(), &runner);
    EXPECT_EQ(machine.previousState(), &start);
}

// Changing to the state already current is not skipped. The state is left and entered again, and
// it becomes its own previous state, so Start is forgotten.
TEST_F(StateMachineTest, ChangingToTheCurrentStateRunsItsExitAndEnterAgain) {
    machine.Initialize(start);
    machine.ChangeState(end);
    log.clear();
    machine.ChangeState(end);
    EXPECT_EQ(log, (std::vector<std::string>{"End.Exit", "End.Enter current=End previous=End"}));
    EXPECT_EQ(machine.previousState(), &end);
}

// The nested change is neither queued nor refused. Runner has already been recorded as current
// when its Enter asks for End, so it gets its Exit and ends up as the previous state.
TEST_F(StateMachineTest, AChangeRequestedInsideEnterRunsWithinTheCall) {
    machine.Initialize(start);
    start.onEnter = nullptr;
    runner.onEnter = [&] { machine.ChangeState(end); };
    log.clear();
    machine.ChangeState(runner);
    EXPECT_EQ(log, (std::vector<std::string>{"Start.Exit", "Runner.Enter current=Runner previous=Start", "Runner.Exit",
                                             "End.Enter current=End previous=Runner"}));
    EXPECT_EQ(machine.currentState(), &end);
    EXPECT_EQ(machine.previousState(), &runner);
}
