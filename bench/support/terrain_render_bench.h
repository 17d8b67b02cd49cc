// terrain_render_bench.h: the terrain renderer's figures for bench_terrain, one
// "name: value unit" line each:
//   lod_full_pass_n10: N ms   thresholds of a 2049 x 2049 field in one unlimited pass
//   terrain_draw_cpu: N ms    marking and traversal of millbrook's mesh into a counting sink
//   clip_compose_128: N ms    one clip composition at 128 texels, mean over levels 0..5
#pragma once

// Prints the three lines; 0 when the GL context for the composition could not be had
// (the first two lines are printed all the same).
int terrain_render_bench_run();
