#include "game/settings.h"

namespace {
const char* const texture_dims[] = { "32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024" };

Settings settings_defaults()
{
    Settings s = {};
    s.ground_detail = { "Ground Geometric Detail", 50, 1, 0, 100, {}, 0, 0 };
    s.ground_texture_detail = { "Ground Texture Levels", 9, 1, 0, 10, {}, 0, 0 };
    s.ground_texture_dim = { "Ground Texture Resolution", texture_dims, 6, 2, {} };
    s.model_texture_detail = { "Model Texture Detail", 9, 1, 0, 10, {}, 0, 0 };
    s.model_detail = { "Model Geometric Detail", 50, 1, 0, 100, {}, 0, 0 };
    s.roost_density = { "Roost Density", 250, 10, 0, 1000, {}, 0, 0 };
    return s;
}
} // namespace

Settings settings = settings_defaults();

void settings_reset()
{
    settings = settings_defaults();
}
