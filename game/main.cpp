// rutmoor: the program's entry. Start-up brings the system up in a fixed order, the frame
// loop draws, sounds and steps the game until the quit screen ends it, and shut-down takes
// the system down in a fixed order, undoing only what start-up got as far as doing.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <ode/ode.h>

#include "editor/editor.h"
#include "engine/font.h"
#include "engine/game_clock.h"
#include "engine/gl.h"
#include "engine/listener.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/shader.h"
#include "engine/stream.h"
#include "engine/talc_base.h"
#include "engine/texture.h"
#include "engine/udp.h"
#include "engine/vfs.h"
#include "frontend/camera.h"
#include "frontend/console_links.h"
#include "frontend/engine_sound.h"
#include "frontend/hud.h"
#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "frontend/menu_graphics.h"
#include "frontend/scene.h"
#include "game/cameras.h"
#include "game/controls.h"
#include "game/demo.h"
#include "game/frame_loop.h"
#include "game/frame_timing.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/net_race_link.h"
#include "game/options.h"
#include "frontend/race_sound_links.h"
#include "game/discovery.h"
#include "game/race_results.h"
#include "game/race_setup.h"
#include "game/series.h"
#include "game/settings.h"
#include "game/track.h"
#include "game/video_record.h"
#include "game/world_tick_links.h"
#include "platform/host/host_fs.h"
#include "platform/talc_audio.h"
#include "platform/talc_input.h"
#include "platform/talc_window.h"
#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/lines.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "sim/statue_grid.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/terrain_mesh.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

namespace {

constexpr int AUDIO_RECORD_RATE = 88320;
constexpr int AUDIO_RECORD_FRAMES = 690; // sim_step x 88,320, truncated
constexpr int DRAWABLE_TRIES = 162;      // 1/16 s apart: about 10 s

// What start-up got as far as doing: shut-down undoes exactly that.
struct RunState {
    TalcWindow* main_window = nullptr;
    TalcAudio main_audio = nullptr;
    TalcAxis* cursor_axes[2] = {};
    Stream* audio_recording = nullptr;
    MainOptions options{};
    int statue_lists_made = 0;
    int world_made = 0;
    int bindings_resolved = 0;
    int screenshot_pending = 0; // taken from the next frame, before it ends
    int video_failed = 0;       // a frame could not be written whole: the run ends
    VideoRecord video;          // --record-video's frame buffer
    FrameTiming timing;
    int last_cursor[2] = { -1, -1 };
};

RunState run;
Terrain terrain_record;

// A demo named on the command line is opened only to learn its track.
void demo_open_for_track()
{
    if (demo_open_playback())
        current_track = demo.demo_track;
    demo_close_playback();
}

// Rewind and Skip move a watched demo by one second.
void demo_seek_by(int direction)
{
    demo_seek(1.0f, direction);
}

// The race of the New Race settings on line_up: Record Demo, Minutes, Laps, Robot Skill.
void race_reset_from_settings()
{
    race_reset(line_up, 0, settings.record.index, (int)(settings.minutes.value * 60 / sim_step),
               (int)settings.laps.value, settings.skill.index);
}

// Every slot's engine sound for this frame, at the listener's gain.
void engine_sounds_feed(float gain)
{
    for (int i = 0; i < MAX_RIDERS; ++i)
        if (race.riders[i] && engine_sounds[i].sound)
            engine_sound_update(race.riders[i], &engine_sounds[i], i, gain);
}

void screenshot_request()
{
    run.screenshot_pending = 1;
}

int viewed_rider_link()
{
    return viewed_rider;
}

void aim_camera_link(float yaw, float pitch)
{
    cameras.camera_yaw = yaw;
    cameras.camera_pitch = pitch;
    cameras.camera_yaw_rate = 0;
    cameras.camera_pitch_rate = 0;
}

// Leaving the editor: the ground's detail caught up and every bike set back on the
// ground it may have been buried in or lifted from.
void redrop_bikes()
{
    if (terrain->heights)
        terrain_lod_finish(terrain);
    for (Bike* bike : race.riders) {
        if (!bike)
            continue;
        bike_translate(bike, 0, 0.125f, 0);
        while (bike_collide_terrain(bike)) {
            dJointGroupEmpty(contact_group);
            bike_translate(bike, 0, 0.25f, 0);
        }
        dJointGroupEmpty(contact_group);
        bike_translate(bike, 0, -0.125f, 0);
    }
    dJointGroupEmpty(contact_group);
}

void record_audio_block()
{
    if (!run.audio_recording || !run.main_audio)
        return;
    const uint8_t* block = talc_audio_read_back(run.main_audio);
    if (!block)
        return;
    const int bytes = AUDIO_RECORD_FRAMES * 2;
    if (stream_write(run.audio_recording, block, bytes) != bytes) {
        // The recording stops; the game goes on.
        talc_log_printf("Audio recording stopped: the file could not be written\n");
        stream_close(run.audio_recording);
        run.audio_recording = nullptr;
    }
}

// ---- events of the window, for the steps ----------------------------------------------
int window_next_until(void*, double until, int* code, int* pressed)
{
    const long s = (long)until;
    return talc_event_next_until(run.main_window, code, pressed, s, (long)((until - (double)s) * 1e6));
}

int window_next(void*, int* code, int* pressed)
{
    return talc_event_next(run.main_window, code, pressed);
}

const FrameEvents window_events = { nullptr, window_next_until, window_next };

void net_step()
{
    net_client_step();
}

const FrameStepLinks step_links = { net_step, record_audio_block };

// ---- the frame ---------------------------------------------------------------------------
Bike* viewed_bike()
{
    return viewed_rider >= 0 && viewed_rider < MAX_RIDERS ? race.riders[viewed_rider] : nullptr;
}

void choose_view()
{
    if (current_track_name && play.view_mode == VIEW_TITLE)
        play.view_mode = VIEW_RIDER;
    if (control_local_viewed() && play.view_mode != VIEW_EDITOR && play.view_mode != VIEW_RIDER &&
        play.view_mode != VIEW_CHASE)
        play.view_mode = VIEW_RIDER;
    if (!viewed_bike() && play.view_mode != VIEW_EDITOR)
        play.view_mode = VIEW_FREE;
    if (!current_track)
        play.view_mode = VIEW_TITLE;
}

void draw_chase()
{
    Bike* bike = viewed_bike();
    if (!bike)
        return;
    float eye[3], view[9], velocity[3];
    camera_chase_view(bike, control_local_viewed(), settings.rigid_camera.index == 1, run.options.chase_center,
                      &cameras, eye, view, velocity);
    listener_velocity[0] = listener_velocity[1] = listener_velocity[2] = 0;
    scene_render_world(eye, view, -1);
    for (int i = 0; i < 3; ++i)
        listener_velocity[i] = velocity[i];
}

void draw_free()
{
    float view[9];
    camera_free_view(&cameras, view);
    listener_velocity[0] = listener_velocity[1] = listener_velocity[2] = 0;
    scene_render_world(cameras.free_camera_position, view, -1);
}

// One line of 30 down the window, centred, white with a shadow.
void draw_centred_line(int line, const char* text)
{
    const float h = 2 * view_half_height / 30;
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-text_width(text) * h / 2, view_half_height - h * (float)line, -1);
    glScalef(h, h, 1);
    text_draw_white_shadowed(text);
    glPopMatrix();
}

void draw_frame(TalcFrame* frame)
{
    screen_width = frame->width;
    screen_height = frame->height;
    // Only a window's own size is kept: a full-screen size taken while "Windowed" is merely
    // chosen would make the switch open a window as large as the screen.
    if (video_mode_current == 1) {
        xres = frame->width;
        yres = frame->height;
    }
    camera_set_perspective(screen_width, screen_height);
    const int hud = run.options.hud_shown;
    switch (play.view_mode) {
    case VIEW_RIDER:
        if (Bike* bike = viewed_bike())
            scene_render_rider_view(bike_get_rider_body(bike), viewed_rider);
        if (hud)
            hud_draw_race(viewed_rider);
        break;
    case VIEW_CHASE:
        draw_chase();
        if (hud)
            hud_draw_race(viewed_rider);
        break;
    case VIEW_FREE:
        draw_free();
        break;
    case VIEW_EDITOR:
        editor_draw();
        break;
    case VIEW_TITLE:
        scene_draw_loading_screen("");
        break;
    }
    if (hud)
        hud_draw_overlay(viewed_rider, &run.timing);
    // Read now, while the back buffer holds the view without the menu; written once the
    // frame time is measured (write_video_frame).
    if (run.options.record_video && !play.paused && play.view_mode != VIEW_TITLE)
        video_record_read(&run.video, screen_width, screen_height);
    if (play.paused && run.options.paused_shown)
        draw_centred_line(2, "Paused");
    if (control_local_viewed() && race_net.net_socket >= 0 && race_net.net_start_position == NET_NO_SLOT)
        draw_centred_line(29, "Warmup mode - collisions disabled");
    menu_draw();
    // The back buffer is undefined after the swap: the screenshot is read now.
    if (run.screenshot_pending) {
        run.screenshot_pending = 0;
        screenshot_save();
    }
    if (run.options.glfinish)
        glFinish();
}

// The frame read back this pass goes out right after the frame time is measured: with
// --lock-fps that is the paced instant, so frames reach the reader evenly however long each
// took to draw.
void write_video_frame()
{
    if (!video_record_write(&run.video, stdout)) {
        talc_log_printf("Video recording ended: a frame could not be written\n");
        run.video_failed = 1;
    }
}

void frame_sounds()
{
    if (!run.main_audio)
        return;
    float gain = 1;
    if (play.paused || play.view_mode == VIEW_EDITOR)
        gain = 0;
    else if (menu_state.menu_screen != MENU_NONE)
        gain = control_local_viewed() ? 0.0f : 0.25f;
    engine_sounds_feed(gain * (float)settings.volume.value * 0.1f);
    talc_audio_update(run.main_audio);
}

int read_cursor(int i)
{
    return run.cursor_axes[i] ? talc_axis_read(run.cursor_axes[i]) : 0;
}

void cursor_read_now()
{
    menu_state.cursor_x = read_cursor(0);
    menu_state.cursor_y = read_cursor(1);
}

// At a click: the pointer where it is now, and the item under it highlighted, as the frame
// would have done had the move come a frame earlier.
void pointer_read_now()
{
    cursor_read_now();
    if (menu_state.menu_screen != MENU_NONE)
        menu_hover();
}

void frame_cursor()
{
    cursor_read_now();
    if (menu_state.menu_screen != MENU_NONE) {
        const int moved = menu_state.cursor_x != run.last_cursor[0] || menu_state.cursor_y != run.last_cursor[1];
        if (!play.mouse_button)
            menu_hover();
        else if (moved)
            menu_input(MENU_KEY_DRAG);
    }
    run.last_cursor[0] = menu_state.cursor_x;
    run.last_cursor[1] = menu_state.cursor_y;
    menu_state.menu_input_blocked = 0;
}

void warp_restart()
{
    if (!run.options.warp || play.view_mode == VIEW_TITLE || race.classification_count <= 0)
        return;
    // A track without timing gates counts no laps: its race never ends by laps.
    if (lap_gates <= 0 || race_laps_of_gates(race.classification[0].gates_passed) < race.race_total_laps)
        return;
    const int last = line_up[MAX_RIDERS - 1];
    for (int i = MAX_RIDERS - 1; i > 0; --i)
        line_up[i] = line_up[i - 1];
    line_up[0] = last;
    race_reset_from_settings();
}

// One pass; 0 when the loop ends.
int frame_pass()
{
    if (menu_state.quit_requested || run.video_failed)
        return 0;
    choose_view();
    if (TalcFrame* frame = talc_frame_begin(run.main_window)) {
        draw_frame(frame);
        if (!talc_frame_end(run.main_window)) {
            write_video_frame();
            return 0;
        }
    }
    frame_sounds();
    double dt = frame_timing_measure(&run.timing, frame_clock_real(), run.options.lock_fps, run.options.warp);
    write_video_frame();
    if (race_net.net_socket >= 0)
        dt = frame_timing_online_scale(dt, net_client.net_server_tick, race.sim_tick, race.gate_drop_tick);
    frame_advance(&run.timing, dt);
    frame_cursor();
    frame_run_steps(&run.timing, frame_clock_real()->now(nullptr), &window_events, &step_links);
    warp_restart();
    if (play.view_mode != VIEW_TITLE) {
        if (terrain->heights)
            terrain_lod_step(terrain);
        if (game_clock > message_ring.message_expiry && message_ring.message_visible > 0) {
            --message_ring.message_visible;
            message_ring.message_expiry = game_clock + 5;
        }
    }
    return 1;
}

// ---- start-up pieces ----------------------------------------------------------------------
void choose_video_mode(int* width, int* height, unsigned* flags)
{
    const unsigned bits = (unsigned)run.options.depth & TALC_WINDOW_COLOUR_BITS;
    if (settings.video_mode.index == 1) {
        *width = xres;
        *height = yres;
        *flags = bits;
    } else {
        // 0 x 0 for "Default Fullscreen": the desktop's size.
        const int i = settings.video_mode.index;
        const bool listed = video_modes && i >= 0 && i < settings.video_mode.count;
        *width = listed ? video_modes[i].width : 0;
        *height = listed ? video_modes[i].height : 0;
        *flags = bits | TALC_WINDOW_FULLSCREEN;
    }
    video_mode_current = settings.video_mode.index;
}

// The first frame: extensions, shaders, OpenGL state, fonts and overlay images. 0 when the
// frame could not be ended.
int first_frame()
{
    gl_load_extensions();
    talc_log_printf("GL_VENDOR: %s\n", (const char*)glGetString(GL_VENDOR));
    talc_log_printf("GL_RENDERER: %s\n", (const char*)glGetString(GL_RENDERER));
    talc_log_printf("GL_VERSION: %s\n", (const char*)glGetString(GL_VERSION));
    talc_log_printf("GL_EXTENSIONS: %s\n", (const char*)glGetString(GL_EXTENSIONS));
    if (settings.ground_mipmaps.index == 0)
        gl_has_generate_mipmap = 0;
    if (settings.use_fbo.index == 0)
        gl_has_fbo = 0;
    if (settings.use_shader.index == 0) {
        gl_shaders_enabled = 0;
        gl_has_vertex_shader = 0;
    } else if (gl_shaders_enabled) {
        shader_init_programs();
    }
    glClear(GL_COLOR_BUFFER_BIT);
    scene_set_gl_defaults();
    hud_load_overlays();
    title_texture = texture_load("!@title.ppm");
    return talc_frame_end(run.main_window);
}

void set_links()
{
    ControlLinks links = control_links_for_window(run.main_window);
    links.menu_input = menu_input;
    links.world_tick = world_tick;
    world_tick_links_set();
    demo_set_tick_function(world_tick);
    links.screenshot = screenshot_request;
    links.demo_seek = demo_seek_by;
    links.editor_key_event = editor_key_event;
    links.editor_apply_tool = editor_apply_tool;
    links.time_trial_restart = race_time_trial_restart;
    links.redrop_bikes = redrop_bikes;
    links.pointer_read = pointer_read_now;
    control_set_links(&links);
    menu_graphics_set_window(run.main_window);
    ConsoleLinks console{};
    console.viewed_rider = viewed_rider_link;
    console.aim_camera = aim_camera_link;
    console.reset_render_stats = hud_reset_render_stats;
    console_set_links(&console);
}

void bind_inputs()
{
    run.cursor_axes[0] = talc_axis_open(run.main_window, "cursor-x");
    run.cursor_axes[1] = talc_axis_open(run.main_window, "cursor-y");
    control_bindings_resolve(run.main_window);
    menu_keys_bind(run.main_window);
    run.bindings_resolved = 1;
}

// ---- shut-down ----------------------------------------------------------------------------
int shut_down()
{
    // Online: the disconnect datagram ("Disconnecting" or the send's error posted), then
    // every session value offline and the reliable queue freed.
    net_client_leave_server();
    series_record_moto(); // the moto under way of an active series, if any
    if (current_track_name) {
        race_save_lines(); // writes nothing with --nolearn
        lines_clear_all();
    }
    if (run.world_made) {
        dJointGroupEmpty(contact_group);
        talc_log_printf("Deallocating bikes\n");
        race_free_bikes();
        talc_log_printf("Finished deallocating bikes\n");
    }
    demo_close_playback();
    demo_finish_recording();
    if (current_track_name)
        track_free();
    if (run.world_made)
        sim_world_close();
    if (run.statue_lists_made)
        statue_grid_free();
    if (run.bindings_resolved) {
        for (TalcAxis*& axis : run.cursor_axes) {
            if (axis)
                talc_axis_close(axis);
            axis = nullptr;
        }
        control_bindings_close();
    }
    if (run.main_audio)
        talc_audio_close(run.main_audio);
    run.main_audio = nullptr;
    if (run.audio_recording && !stream_close(run.audio_recording))
        talc_log_printf("Audio recording: the file could not be completed\n");
    run.audio_recording = nullptr;
    video_record_free(&run.video);
    talc_window_close(run.main_window);
    run.main_window = nullptr;
    config_write();
    udp_cleanup();
    talc_log_printf("Shut down\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Video frames go to standard output; a reader that goes away must not end the game.
    host_fs_ignore_broken_pipe();

    // The data check comes first: it creates the user's folder and opens the log there.
    // Missing data is a failed start, so the exit code says so.
    if (!vfs_check_game_data()) {
        talc_error_box("Problem starting Rutmoor", "Can't find game data\n");
        return 1;
    }
    std::memset(settings.server_history, 0, sizeof settings.server_history);
    message_ring = MessageRing{};
    video_modes_build(talc_display_modes());
    settings_apply_stability(100);
    settings_build_variant_lists();
    config_read();
    current_track = nullptr;
    current_track_name = nullptr;

    options_derive_from_settings();
    options_defaults(&run.options);
    const int rc = options_read(argc, argv, &run.options);
    if (rc != OPTIONS_CONTINUE)
        return rc;
    if (run.options.open_home) {
        vfs_open_user_folder();
        return 0;
    }
    if (net_connect_address)
        current_track = nullptr;

    if (track_list_discover() == 0) {
        fputs("No tracks found\n", stderr);
        return 1;
    }
    if (current_track && track_list_find(current_track) < 0)
        fprintf(stderr, "Unknown track '%s'\n", current_track);
    demo_list_discover();
    series_load_all();
    settings_take_track_list(current_track ? current_track : "millbrook");

    int width = 0, height = 0;
    unsigned flags = 0;
    choose_video_mode(&width, &height, &flags);
    run.main_window = talc_window_open("Rutmoor", width, height, flags, 0, 16, 0, 0);
    if (!run.main_window)
        return 1;

    if (run.options.record_audio) {
        run.audio_recording = stream_open(run.options.record_audio, "wb");
        if (!run.audio_recording) {
            talc_window_close(run.main_window);
            fprintf(stderr, "Can't write the audio recording '%s'\n", run.options.record_audio);
            return 1;
        }
        run.main_audio = talc_audio_open_readback(run.main_window, AUDIO_RECORD_RATE, AUDIO_RECORD_FRAMES);
    } else if (!run.options.no_sound) {
        run.main_audio = talc_audio_open(run.main_window);
    }
    // Races set up from the menus build their engine sounds through these links.
    race_sound_links_register(run.main_audio);

    TalcFrame* frame = nullptr;
    for (int tries = 0; !(frame = talc_frame_begin(run.main_window)); ++tries) {
        if (tries + 1 >= DRAWABLE_TRIES)
            return shut_down();
        talc_sleep(0, 62500);
    }
    if (!first_frame())
        return shut_down();

    control_rows_init();
    set_links();
    bind_inputs();
    statue_grid_init();
    run.statue_lists_made = 1;
    terrain = &terrain_record;
    const TerrainHooks terrain_hooks = { &race.sim_tick };
    terrain_set_hooks(&terrain_hooks);
    sim_world_open();
    run.world_made = 1;
    scene_install_loading_hook(run.main_window);
    editor_install_track_hooks(run.main_window);

    const int demo_named = demo_file_arg != nullptr;
    if (demo_named)
        demo_open_for_track();
    race = RaceState{};
    for (int i = 0; i < MAX_RIDERS; ++i) {
        race.rider_kind[i] = RIDER_KIND_REMOTE;
        line_up[i] = LINEUP_EMPTY;
    }
    if (!demo_named)
        line_up[0] = LINEUP_ROBOT;
    if (current_track) {
        current_track = nullptr;
        race_reset(line_up, demo_named, 0, 0, 1000, settings.skill.index);
    }
    demo_file_arg = nullptr;

    menu_open(net_connect_address ? MENU_NONE : MENU_MAIN);
    screen_width = xres;
    screen_height = yres;
    play.view_mode = VIEW_RIDER;
    run.timing.previous = frame_clock_real()->now(nullptr);
    talc_log_printf("Start-up done\n");

    while (frame_pass()) {
    }
    return shut_down();
}
