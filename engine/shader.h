// shader.h: the five GLSL programs that light models and the ground per pixel, with
// normal, specular and environment maps, and the one way drawing code switches programs.
// Whether shaders may be used at all is gl.h's gl_shaders_enabled.
#pragma once

enum ShaderProgram {
    SHADER_FIXED = 0, // the fixed-function pipeline
    SHADER_LIT = 1,
    SHADER_ENV = 2,
    SHADER_NORM_LIT = 3,
    SHADER_NORM_ENV = 4,
    SHADER_NORM_SPEC_LIT = 5,
    SHADER_PROGRAM_COUNT = 6,
};

extern int shader_switch_count; // real program changes; the scene renderer resets it

// Builds all five programs after gl_load_extensions. 1 when every one built; otherwise
// none is left, gl_shaders_enabled is cleared and 0 is returned.
int shader_init_programs();

// Makes the program current; nothing when it already is or index is above 5.
void shader_use(int index);

// m: a 3 x 3 rotation as 9 floats row by row, handed to "env" and "norm_env" as their
// "envmat". Leaves the fixed-function pipeline current.
void shader_set_env_matrix(const float m[9]);
