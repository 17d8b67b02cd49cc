/*
 * Holds the scene's single light record, which starts from and resets to the same defaults.
 */
#include "terrain/scene_lighting.h"

namespace {
const SceneLighting defaults = {
    { 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f }, { 0.5f, 0.5f, 0.5f }, { 0.2f, 0.2f, 0.2f } };
} // namespace

SceneLighting scene_lighting = defaults;

void scene_lighting_reset()
{
    scene_lighting = defaults;
}
