#pragma once
// The puzzle input state lives with the hop state: both only move the player by drags.
#include "game/state/HopState.h"
