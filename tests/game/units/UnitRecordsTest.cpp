#include "tests/game/units/UnitTestSupport.h"
