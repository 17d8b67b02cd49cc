// race_sound_links.h: the engine sounds handed to race set-up and demo playback below
// (game/race_links.h): set up for every bike race set-up built, freed only through
// engine_sound_release, muted when a demo rider's frames run out.
#pragma once
#include "platform/talc_audio.h"

// Registers the links with audio as the voices' output (null: no voices). The loading text
// entry is left as it was.
void race_sound_links_register(TalcAudio audio);
