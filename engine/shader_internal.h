// shader_internal.h: the program table and the set builder behind shader_init_programs,
// open to tests that build a set from other sources.
#pragma once
#include "engine/gl.h"
#include "engine/shader.h"

struct ShaderObjects {
    GLhandleARB program, vertex, fragment; // 0 = none
};

struct ShaderSource {
    const char* name;
    const char* vertex;
    const char* fragment;
};

extern ShaderObjects shader_objects[SHADER_PROGRAM_COUNT]; // index 0 stays all zero
extern int shader_current;
extern const ShaderSource shader_builtin_sources[SHADER_PROGRAM_COUNT - 1]; // indices 1..5

// Builds sources[0..4] into indices 1..5 as shader_init_programs does (flags checked,
// samplers set, gl_shaders_enabled cleared on failure).
int shader_init_programs_from(const ShaderSource* sources);
