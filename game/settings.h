// settings.h: the player's settings, one static record per menu item, whose initial
// contents are the defaults. The settings file, the menus and main read and write them.
#pragma once

struct SettingSlider {
    const char* label;
    double value, step, minimum, maximum;
    int hit[4];     // pixels, filled when drawn
    int bar_x0, bar_x1;
};

struct SettingChoice {
    const char* label;
    const char* const* names;
    int count;
    int index;      // the current choice
    int hit[4];
};

// The set of all items, named by their settings-file keys.
struct Settings {
    SettingSlider ground_detail;         // Ground Geometric Detail
    SettingSlider ground_texture_detail; // Ground Texture Levels
    SettingChoice ground_texture_dim;    // Ground Texture Resolution, 32x32 .. 1024x1024
    SettingSlider model_texture_detail;  // Model Texture Detail
    SettingSlider model_detail;          // Model Geometric Detail
    SettingSlider roost_density;         // Roost Density
};

extern Settings settings;

// Puts every item back to its default.
void settings_reset();
