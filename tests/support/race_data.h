// race_data.h: what tests of race set-up need once per suite: the sample data set written
// into fresh data folders, the physics world and the discovered tracks; and, at the end,
// the race, its demos and the track freed and the world closed.
#pragma once
#include "support/data_folders.h"

// Fresh folders with mkdata's output in the game folder, the world open and the tracks
// found; fails the calling test (and returns the folders) when any step fails.
TestDataFolders test_race_data_open();
void test_race_data_close();
