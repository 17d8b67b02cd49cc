// model.h: the .hv meshes of bikes, riders and track objects: loading and caching by name,
// detail variants chosen by distance, tangents, CPU skinning, drawing and the POV-Ray mesh
// export. Textures are bound by the callers; the world drawing owns listener_position.
#pragma once
#include <cstddef>

struct Stream;

enum {
    MODEL_MAX_WEIGHTS = 16,             // bone weights per vertex in a weighted file
    MODEL_MAX_VERTICES = 1 << 21,       // per part
    MODEL_MAX_TRIANGLES = 1 << 22,      // per part
    MODEL_MAX_FILE_BYTES = 256 << 20,   // a larger file is refused unread
    MODEL_BLENDED_VERTEX = 1 << 16,     // skin_bones: the vertex blends several bones
};

// One material part. The first part of a chain stands for the whole model.
struct Model {
    const char* name;      // the data name it was loaded under (interned)
    Model* next;           // next part, null at the end
    int generation;        // stamp against model_generation (first part only)
    int has_env_part;      // first part: some part of the chain is environment-mapped
    unsigned display_list; // 0 = drawn from the arrays each time
    int vertex_count;      // V
    int triangle_count;    // T
    int weight_count;      // W bone weights per vertex, 0 = rigid
    float specular[3];
    float env_intensity;
    float shininess;       // exactly -1 marks an environment-mapped part
    // With W > 0 positions, normals and tangents hold 2V entries: the drawn (skinned)
    // values first, then the rest pose.
    float* positions;      // 3 per entry, feet
    float* normals;        // 3 per entry, unit
    float* tangents;       // 3 per entry, unit
    float* texcoords;      // 2 per vertex; v is stored as 1 - v
    float* weights;        // W per vertex, summing to 1; null when rigid
    int* triangles;        // 3 per triangle, each in 0..V-1
    // Weighted parts, per vertex, derived from weights by the reader: the bone whose weight
    // is 1 (the vertex follows it alone), or MODEL_BLENDED_VERTEX plus the mask of the
    // bones with a positive weight (bit b for bone b). Null when rigid.
    unsigned* skin_bones;
    float lod_distance;    // first part of a variant: feet from which it is drawn
    Model* lod_next;       // first part: the next variant, by increasing distance
    float radius;          // first part: farthest rest-pose vertex of the chain and of its
                           // variants from the model's origin, feet (for culling by view)
};

extern int model_generation;     // raised by race set-up
extern int model_stat_vertices;  // drawn since the scene renderer last reset them
extern int model_stat_triangles;

// ---- load and free ------------------------------------------------------------------
// Cached by name (exact or, with a warning, case-blind); null when the file cannot be
// read. "@base.ext" names also pick up the detail variants base_lodX... of the data files.
Model* model_load(const char* name);
// The chain of one file read through the stream layer, without the cache, variants or
// OpenGL objects; null when it cannot be read. rmtool and the benchmarks use it.
Model* model_read(const char* name);
// The chain read from size bytes of .hv text, with tangents, no OpenGL objects and no
// variants; null when not even the first part reads. Mainly for model_load and tests.
Model* model_parse(const char* name, const char* text, size_t size);
// Frees a chain with its variants and display lists. It must not be in the cache.
void model_free(Model* model);
// Deletes cached models stamped neither 0 nor model_generation.
void model_purge();

// The detail the variants are chosen with; the settings and the command line set them.
extern float lod_bias;  // ft subtracted from each variant's switch distance
extern float lod_scale; // multiplies the distance to the eye
// lod_bias 0, lod_scale 1: the values before main runs.
void model_detail_reset();

// ---- queries ------------------------------------------------------------------------
const char* model_name(const Model* model);
int model_has_env_part(const Model* model);
// The variant drawn at position (feet, world) seen from listener_position under
// lod_scale and lod_bias.
Model* model_choose_lod(Model* model, const float position[3]);

// ---- drawing (main thread, OpenGL context current) -----------------------------------
// rotation: the model's 3 x 3 rotation as 9 floats row by row. Bones: rest points (3 per
// bone), posed positions (3 per bone) and rotations (9 per bone: the images of x, y, z).
// model_draw_lit draws the parts before the first environment-mapped one; eye and
// rotation are unused there. model_draw_env draws the environment-mapped parts; with
// shaders the caller has selected the "env" program and set its matrix.
void model_draw_lit(Model* model, const float eye[3], const float position[3],
                    const float rotation[9], const float* bone_rest, const float* bone_positions,
                    const float* bone_rotations, int bone_count);
void model_draw_env(Model* model, const float eye[3], const float position[3],
                    const float rotation[9], const float* bone_rest, const float* bone_positions,
                    const float* bone_rotations, int bone_count);
void model_draw_lit_rigid(Model* model, const float eye[3], const float position[3],
                          const float rotation[9]);
void model_draw_env_rigid(Model* model, const float eye[3], const float position[3],
                          const float rotation[9]);
void model_draw_wireframe(const Model* part); // each triangle of this one part as a line loop

// ---- mesh operations ----------------------------------------------------------------
// Poses the drawn half of a weighted part from its rest half; nothing unless
// bone_count equals the part's W.
void model_skin_part(Model* part, const float* bone_rest, const float* bone_positions,
                     const float* bone_rotations, int bone_count);
void model_compute_tangents(Model* part);
// Environment texture coordinates of one part on the CPU, for drawing without shaders.
void model_compute_env_texcoords(Model* part, const float eye[3], const float position[3],
                                 const float rotation[9]);
// One part as a POV-Ray mesh2 block; 1 when every write succeeded.
int model_write_pov_mesh2(const Model* part, Stream* stream);
