// billboard_pass.h: the camera-facing billboards of the world frame (the track's own, the
// flaggers' boards and the roost sprites): keyed by depth, sorted far to near, batched by
// texture where no reordering can change what is seen, and drawn upright facing the eye.
// The billboards themselves are track_objects.h's; their keys and billboard_order are
// rewritten here every frame.
#pragma once

struct Billboard;

// The sort key of a depth along the view's backward axis (ft): floor(1024 depth + 2^24),
// held within the range of an int. Larger keys are nearer the eye.
int billboard_pass_key(double depth);

// Writes the key of every billboard that has a texture and a non-zero alpha, and lists in
// order those in front of the eye's plane (a roost sprite, one of the first roost_count,
// only when in front by more than its width). Returns the entries listed.
int billboard_pass_collect(Billboard* list, int count, int roost_count, const float eye[3],
                           const float view[9], int* order);
// Stable sort of order[0..n) by key ascending (far to near), negative keys included;
// scratch holds n ints.
void billboard_pass_sort(const Billboard* list, int* order, int n, int* scratch);
// The horizontal unit vector to the right of the view; 0 when the view looks straight up
// or down, which draws no billboards.
int billboard_pass_right(const float view[9], float right[3]);
// Within a window of lookahead entries, moves the next entry of the same texture up behind
// each entry, but only over entries whose horizontal spans, seen from the eye, are clear of
// it. The window ends with the list.
void billboard_pass_batch(const Billboard* list, int* order, int n, const float eye[3],
                          const float right[3], int lookahead);

// Keys, sort and batching of the track's billboards into billboard_order, within the
// lookahead the settings keep (billboard_optimize_lookahead; 1 or less draws strictly far
// to near); returns the entries to draw (0 when looking straight up or down) and the
// right vector.
int billboard_pass_prepare(const float eye[3], const float view[9], float right[3]);
// The pass of the world frame: prepare, then draw, counting binds in texture_change_count
// and the billboards drawn in billboard_draw_count. Main thread, inside a frame.
void billboard_pass_draw(const float eye[3], const float view[9]);
