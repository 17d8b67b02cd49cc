#include "engine/model.h"
#include "tools/common/hv_mesh.h"
#include "tools/common/sample_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
struct Box {
    float lo[3] = { 1e9f, 1e9f, 1e9f }, hi[3] = { -1e9f, -1e9f, -1e9f };
    void add(const float* p)
    {
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
};

// Reads a sample model back the way the game does.
Model* read_back(const SampleModelFile& f)
{
    std::string text = hv_text(f.model);
    return model_parse(f.name.c_str(), text.data(), text.size());
}

Box bounds(const Model* m, float dx = 0, float dy = 0, float dz = 0)
{
    Box b;
    for (; m; m = m->next)
        for (int i = 0; i < m->vertex_count; i++) {
            const float* p = m->positions + i * 3;
            const float q[3] = { p[0] + dx, p[1] + dy, p[2] + dz };
            b.add(q);
        }
    return b;
}

std::vector<SampleModelFile> all_models()
{
    std::vector<SampleModelFile> files = sample_models_shared();
    for (const char* bike : sample_model_bikes)
        for (SampleModelFile& f : sample_models_bike(bike))
            files.push_back(std::move(f));
    return files;
}
} // namespace

TEST(SampleModels, EveryModelReadsBackWhole)
{
    int env_models = 0;
    for (const SampleModelFile& f : all_models()) {
        Model* m = read_back(f);
        ASSERT_NE(m, nullptr) << f.name;
        size_t parts = 0;
        bool seen_env = false;
        for (const Model* p = m; p; p = p->next, parts++) {
            ASSERT_LT(parts, f.model.parts.size()) << f.name;
            const HvPart& src = f.model.parts[parts];
            EXPECT_EQ(p->vertex_count, int(src.vertices.size())) << f.name;
            EXPECT_EQ(p->triangle_count, int(src.triangles.size() / 3)) << f.name;
            EXPECT_GT(p->triangle_count, 0) << f.name;
            EXPECT_EQ(p->weight_count, f.model.bones) << f.name;
            // The lit pass stops at the first environment-mapped part: they must come last.
            if (p->shininess == -1)
                seen_env = true;
            else
                EXPECT_FALSE(seen_env) << f.name << ": a lit part after an environment-mapped one";
        }
        EXPECT_EQ(parts, f.model.parts.size()) << f.name;
        env_models += model_has_env_part(m);
        model_free(m);
    }
    EXPECT_GE(env_models, 9); // at least every frame
}

TEST(SampleModels, BikePartsSitAtTheBikeTableScale)
{
    // Each model is in its body's frame; adding the body's rest position gives bike
    // coordinates: ground at y = 0, the bike facing -z between the axles.
    struct Case { const char* name; float body[3]; float min_y, max_y, min_z, max_z, half_width; } cases[] = {
        { "ra250f_frame.hv", { 0, 1.98f, 3.6f }, 0.6f, 3.6f, 1.6f, 7.4f, 0.8f },
        { "ra125_frame.hv", { 0, 1.98f, 3.6f }, 0.6f, 3.6f, 1.6f, 7.4f, 0.8f },
        { "ra250f_fork_upper.hv", { 0, 2.9f, 2.16f }, 1.6f, 4.3f, 0.2f, 3.1f, 1.4f },
        { "ra250f_fork_lower.hv", { 0, 1.77f, 1.59f }, 0.9f, 2.4f, 0.8f, 2.0f, 0.6f },
        { "ra250f_swingarm.hv", { 0, 1.34f, 4.99f }, 0.6f, 1.9f, 3.9f, 6.2f, 0.6f },
        { "front_wheel.hv", { 0, 1.09f, 1.11f }, -0.1f, 2.3f, -0.1f, 2.3f, 0.3f },
        { "rear_wheel.hv", { 0, 1.04f, 6.0f }, -0.1f, 2.2f, 4.9f, 7.1f, 0.3f },
    };
    std::vector<SampleModelFile> files = all_models();
    for (const Case& c : cases) {
        auto it = std::find_if(files.begin(), files.end(), [&](const SampleModelFile& f) { return f.name == c.name; });
        ASSERT_NE(it, files.end()) << c.name;
        Model* m = read_back(*it);
        ASSERT_NE(m, nullptr);
        Box b = bounds(m, c.body[0], c.body[1], c.body[2]);
        EXPECT_GE(b.lo[1], c.min_y) << c.name;
        EXPECT_LE(b.hi[1], c.max_y) << c.name;
        EXPECT_GE(b.lo[2], c.min_z) << c.name;
        EXPECT_LE(b.hi[2], c.max_z) << c.name;
        EXPECT_LE(std::max(-b.lo[0], b.hi[0]), c.half_width) << c.name;
        model_free(m);
    }
    // The tyres reach the tyre torus of the bike table: ring plus tube radius.
    for (auto [name, outer] : { std::pair { "front_wheel.hv", 1.1666667f }, std::pair { "rear_wheel.hv", 1.0833333f } }) {
        auto it = std::find_if(files.begin(), files.end(), [name = name](const SampleModelFile& f) { return f.name == name; });
        Model* m = read_back(*it);
        float reach = 0;
        for (const Model* p = m; p; p = p->next)
            for (int i = 0; i < p->vertex_count; i++)
                reach = std::max(reach, std::hypot(p->positions[i * 3 + 1], p->positions[i * 3 + 2]));
        EXPECT_NEAR(reach, outer, 0.02f) << name;
        model_free(m);
    }
}

TEST(SampleModels, WheelsHaveLighterDetailVariants)
{
    std::vector<SampleModelFile> files = sample_models_shared();
    for (const char* base : { "front_wheel", "rear_wheel" }) {
        auto find = [&](const std::string& n) {
            return std::find_if(files.begin(), files.end(), [&](const SampleModelFile& f) { return f.name == n; });
        };
        auto full = find(std::string(base) + ".hv"), light = find(std::string(base) + "_lod5.hv");
        ASSERT_NE(full, files.end());
        ASSERT_NE(light, files.end());
        EXPECT_LT(hv_triangle_count(light->model) * 4, hv_triangle_count(full->model)) << base;
    }
}

TEST(SampleModels, RiderBodyFollowsItsNineBones)
{
    const float rest[27] = { -1.456f, 0.875f, 0.01f, 1.456f, 0.875f, 0.01f, -0.556f, 0.875f, 0.01f,
                             0.556f, 0.875f, 0.01f, -0.269f, -2.208f, 0.01f, 0.269f, -2.208f, 0.01f,
                             -0.269f, -0.88f, 0.01f, 0.269f, -0.88f, 0.01f, 0, -0.88f, 0.01f };
    float rotations[81] = {};
    for (int b = 0; b < 9; b++)
        for (int k = 0; k < 3; k++)
            rotations[b * 9 + k * 4] = 1;
    for (bool first_person : { false, true }) {
        SampleModelFile f { "rider_body.hv", sample_model_rider_body(first_person) };
        Model* m = read_back(f);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->weight_count, 9);
        // Upright and T-posed: feet at the shin's end, hands past the forearm's.
        Box b = bounds(m);
        EXPECT_NEAR(b.lo[1], -2.208f - 1.701f, 0.05f);
        EXPECT_GT(b.hi[0], 2.5f);
        EXPECT_LT(b.hi[0], 2.8f);
        EXPECT_NEAR(b.lo[0], -b.hi[0], 1e-3f);
        if (!first_person) {
            EXPECT_GT(b.hi[1], 1.1f); // the neck; the first-person body has none
        }
        // Moving every bone by the same offset moves the whole body: weights sum to one.
        float moved[27];
        for (int i = 0; i < 27; i++)
            moved[i] = rest[i] + (i % 3 == 1 ? 2.0f : 0.0f);
        for (Model* p = m; p; p = p->next) {
            model_skin_part(p, rest, moved, rotations, 9);
            const size_t V = size_t(p->vertex_count);
            for (size_t i = 0; i < V; i++) {
                ASSERT_NEAR(p->positions[i * 3 + 1], p->positions[(V + i) * 3 + 1] + 2, 1e-4f);
                ASSERT_NEAR(p->positions[i * 3], p->positions[(V + i) * 3], 1e-4f);
            }
        }
        // The left forearm turned a quarter about z hangs the left glove below the elbow;
        // the right glove stays where it was.
        float elbow[81];
        std::copy(rotations, rotations + 81, elbow);
        const float quarter[9] = { 0, 1, 0, -1, 0, 0, 0, 0, 1 }; // x to y
        std::copy(quarter, quarter + 9, elbow);
        Model* gloves = m->next; // gloves, knee guards and boots
        model_skin_part(gloves, rest, rest, elbow, 9);
        const size_t V = size_t(gloves->vertex_count);
        int left = 0, right = 0;
        for (size_t i = 0; i < V; i++) {
            const float* now = gloves->positions + i * 3;
            const float* was = gloves->positions + (V + i) * 3;
            if (was[0] < -2.3f) {
                left++;
                EXPECT_NEAR(now[0], -1.456f, 0.2f);
                EXPECT_LT(now[1], 0.875f - 0.8f);
            } else if (was[0] > 2.3f) {
                right++;
                EXPECT_NEAR(now[0], was[0], 1e-5f);
                EXPECT_NEAR(now[1], was[1], 1e-5f);
            }
        }
        EXPECT_GT(left, 20);
        EXPECT_EQ(left, right);
        model_free(m);
    }
}

TEST(SampleModels, NumberPlatesFaceOutwardWithUprightNumbers)
{
    // For each plate: the direction its numbered face must look, and the direction in
    // which u must grow as seen by someone facing it (their right hand).
    struct Case { const char* name; int part; float facing[3], right[3]; } cases[] = {
        { "ra250f_front_plate.hv", 0, { 0, 0.45f, -0.89f }, { -1, 0, 0 } },
        { "ra250f_side_plates.hv", 0, { -1, 0, 0 }, { 0, 0, 1 } },
        { "ra250f_side_plates.hv", 0, { 1, 0, 0 }, { 0, 0, -1 } },
        { "rider_plate.hv", 0, { 0, 0, 1 }, { 1, 0, 0 } },
    };
    std::vector<SampleModelFile> files = all_models();
    for (const Case& c : cases) {
        auto it = std::find_if(files.begin(), files.end(), [&](const SampleModelFile& f) { return f.name == c.name; });
        ASSERT_NE(it, files.end());
        const HvPart& part = it->model.parts[size_t(c.part)];
        // The face is the quad whose normal points along facing and whose corners span
        // u from 0 to 1.
        bool found = false;
        for (size_t i = 0; i + 3 < part.vertices.size(); i += 4) {
            const HvVertex* q = &part.vertices[i];
            float along = q[0].n.x * c.facing[0] + q[0].n.y * c.facing[1] + q[0].n.z * c.facing[2];
            if (along < 0.9f || q[1].u - q[0].u < 0.9f)
                continue;
            HvVec du = { q[1].p.x - q[0].p.x, q[1].p.y - q[0].p.y, q[1].p.z - q[0].p.z };
            EXPECT_GT(du.x * c.right[0] + du.y * c.right[1] + du.z * c.right[2], 0) << c.name;
            EXPECT_GT(q[3].v - q[0].v, 0.9f) << c.name; // v grows upward on the face
            found = true;
        }
        EXPECT_TRUE(found) << c.name;
    }
}
