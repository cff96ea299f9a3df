// Registration of the section kinds that have no source of their own.
#include "engine/core/TypeRegistry.h"
#include "sections/BalanceGameplay.h"
#include "sections/EndLevelGameplay.h"

CONTORT_COMPONENT(EndLevelGameplay);
CONTORT_COMPONENT(BalanceGameplay);
