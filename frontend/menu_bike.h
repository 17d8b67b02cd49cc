// menu_bike.h: the three screens that edit the player's bike and rider: Bike Setup (model,
// name, number, graphics, stability, brakes, dab speed and the riding aids), Suspension and
// Gearing (sixteen sliders, seven with the figure they stand for) and Advanced Stability
// Setup (the twelve sliders behind Stability). They edit the settings records; a change
// reaches a bike at once only when the watched rider is the local player, otherwise it
// waits for the next race set-up. Main thread only.
#pragma once

#include "frontend/menu_screens.h"

struct Bike;
struct BikeInfo;
struct SettingButton;

enum {
    BIKE_SETUP_ITEMS = 24,
    SUSPENSION_ITEMS = 17,
    STABILITY_ITEMS = 13,
};

extern SettingButton menu_button_back_to_bike_setup;
extern const MenuScreenTable menu_bike_setup_table, menu_suspension_table, menu_stability_table;

// The bike the screens may touch: the one in the viewed slot when its rider is the local
// player; null while nobody, a robot or a remote rider is watched, or no race is loaded.
Bike* menu_bike_watched_local();
// The bike table row that the Bike setting names, or null when it names none.
const BikeInfo* menu_bike_setting_row();

void menu_draw_bike_setup();
void menu_input_bike_setup(int key);
void menu_draw_suspension();
void menu_input_suspension(int key);
// The figure shown over a Suspension and Gearing slider ("%.3f kg/mm", "%.2f mm",
// "%.2f teeth"), for the model the Bike setting names; 0 and an empty text for items
// that show none or when the setting names no model.
int menu_suspension_value_text(int item, char* out, int size);
void menu_draw_stability();
void menu_input_stability(int key);
