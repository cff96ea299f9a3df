#pragma once
// The end of a level, won or lost: the report, the ending of the reason, then a page.

#include "engine/async/Task.h"
#include "game/LevelConfig.h"
#include "game/state/State.h"

namespace Game::State {

/// Finished level.
class EndLevelState : public State {
public:
    explicit EndLevelState(StateMachine& machine) : State(machine) {}

    EndLevelReasonEnum endLevelReason = EndLevelReasonEnum::None;  ///< Why the level ended.

    void Enter() override;
    void LogicUpdate() override;
    void Exit() override;
    /// true: the level-completed page; false: the try-again page. Hides nothing.
    void DisplayTapToContinue(bool confetti);

private:
    engine::Task PlayAnimation();
    void StopFollowPlayer();
    void ShowPage();
};

}  // namespace Game::State
