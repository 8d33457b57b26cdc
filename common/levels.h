// The first scene of each level (1 mall cleaning, 2 dress-up, 3 market, 4 ready for the
// mall, 5 donuts, 6 spa), used by the street and the loading screen.
#pragma once
#include "engine/engine.h"

// Class name of the first scene of `level`, or null outside 1..6.
const char* levelSceneName(int level);
// A new first scene of `level`; null for a level outside 1..6 or not built into the game.
eng::Ptr<eng::Scene> createLevelScene(int level);
