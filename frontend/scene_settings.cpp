// The player's settings as the world drawing reads them, apart from the frame itself so
// that the camera and the passes can use them on their own.
#include "frontend/scene.h"

#include "game/settings.h"

SceneViewSettings scene_view_settings()
{
    SceneViewSettings s;
    s.fov = (float)settings.fov.value;
    s.first_person_height = (float)settings.first_person_height.value;
    s.first_person_angle = (float)settings.first_person_angle.value;
    s.hide_rider = settings.hide_rider.index == 1;
    s.ghost_fade_distance = (float)settings.ghost_fade_distance.value;
    s.model_detail = (float)settings.model_detail.value;
    s.lens_flares = settings.lens_flare.index == 1;
    return s;
}
