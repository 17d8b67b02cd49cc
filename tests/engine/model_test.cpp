#include "engine/listener.h"
#include "engine/model.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "tools/common/sample_models.h"
#include "support/data_folders.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
Model* parse(const std::string& text) { return model_parse("@test.hv", text.data(), text.size()); }

int part_count(const Model* m)
{
    int n = 0;
    for (; m; m = m->next)
        n++;
    return n;
}

std::string log_text() { return test_env_read_file(test_env_log_path()); }

// One triangle: shininess, environment intensity, specular, then three vertices.
const char* const triangle_part =
    "%s 0.5 0.2 0.3 0.4 3 1\n"
    "0 0 0  0 0 1  0 0\n"
    "1 0 0  0 0 1  1 0\n"
    "0 1 0  0 0 1  0 1\n"
    "0 1 2\n";

std::string triangle(const char* shininess)
{
    char buffer[256];
    snprintf(buffer, sizeof buffer, triangle_part, shininess);
    return buffer;
}
} // namespace

TEST(ModelParse, RigidFileReadsEveryPartWithItsMaterial)
{
    Model* m = parse("HV1\n" + triangle("16") + triangle("-1") + triangle("8"));
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(model_name(m), "@test.hv");
    ASSERT_EQ(part_count(m), 3);
    EXPECT_EQ(model_has_env_part(m), 1);
    EXPECT_EQ(m->vertex_count, 3);
    EXPECT_EQ(m->triangle_count, 1);
    EXPECT_EQ(m->weight_count, 0);
    EXPECT_EQ(m->weights, nullptr);
    EXPECT_FLOAT_EQ(m->shininess, 16);
    EXPECT_FLOAT_EQ(m->env_intensity, 1.0f); // only environment-mapped parts keep theirs
    EXPECT_FLOAT_EQ(m->next->env_intensity, 0.5f);
    EXPECT_FLOAT_EQ(m->specular[0], 0.2f);
    EXPECT_FLOAT_EQ(m->specular[2], 0.4f);
    // v is stored flipped.
    EXPECT_FLOAT_EQ(m->texcoords[1], 1.0f);
    EXPECT_FLOAT_EQ(m->texcoords[5], 0.0f);
    EXPECT_FLOAT_EQ(m->positions[3], 1.0f);
    EXPECT_EQ(m->triangles[2], 2);
    model_free(m);

    Model* lit_only = parse("HV1 " + triangle("4"));
    ASSERT_NE(lit_only, nullptr);
    EXPECT_EQ(model_has_env_part(lit_only), 0);
    model_free(lit_only);
}

TEST(ModelParse, WeightsAreNormalisedAndTheRestPoseKept)
{
    Model* m = parse("HV2\n2 bones\n"
                     "32 1 1 1 1 3 1\n"
                     "0 0 0  0 0 1  0 0  0 0\n"
                     "1 0 0  0 0 1  1 0  3 1\n"
                     "0 2 0  0 0 1  0 1  0 5\n"
                     "0 1 2\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->weight_count, 2);
    const float expected[6] = { 0.5f, 0.5f, 0.75f, 0.25f, 0.0f, 1.0f };
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(m->weights[i], expected[i]) << i;
    // Drawn half and rest half both hold the file's pose until skinned.
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(m->positions[i], m->positions[9 + i]) << i;
        EXPECT_EQ(m->normals[i], m->normals[9 + i]) << i;
        EXPECT_EQ(m->tangents[i], m->tangents[9 + i]) << i;
    }
    EXPECT_FLOAT_EQ(m->positions[9 + 7], 2.0f);
    model_free(m);
}

TEST(ModelParse, PlainFormIsOneWhiteShininess32Part)
{
    Model* m = parse("3 1\n"
                     "0 0 0 0 0 1 0 0\n"
                     "1 0 0 0 0 1 1 0\n"
                     "0 1 0 0 0 1 0 1\n"
                     "2 1 0\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(part_count(m), 1);
    EXPECT_FLOAT_EQ(m->shininess, 32);
    EXPECT_FLOAT_EQ(m->env_intensity, 1);
    for (float c : m->specular)
        EXPECT_FLOAT_EQ(c, 1);
    EXPECT_EQ(m->triangles[0], 2);
    model_free(m);
}

TEST(ModelParse, BadPartsShortenTheChainAndBadFilesGiveNothing)
{
    const std::string good = triangle("16");
    const std::string bad_index = "16 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 3\n";
    const std::string negative_index = "16 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 -1 2\n";
    const std::string truncated = "16 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0";
    const std::string huge = "16 1 1 1 1 2000000000 2000000000\n0 0 0 0 0 1 0 0\n";
    const std::string overflow = "16 1 1 1 1 99999999999999999999 1\n";
    const std::string claims_more = "16 1 1 1 1 1000 1\n0 0 0 0 0 1 0 0\n";
    const std::string negative_count = "16 1 1 1 1 -3 1\n";
    const std::string not_finite = "16 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1e999 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";
    const std::string letters = "16 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\nx 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";
    // Shininess, environment intensity and specular colour must be finite as the vertices.
    const std::string body = " 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";
    const std::string material[] = { "1e39 1 1 1 1" + body, "16 -1e39 1 1 1" + body,
                                     "16 1 1e39 1 1" + body, "16 1 1 -1e39 1" + body,
                                     "16 1 1 1 1e39" + body };
    struct Case { std::string text; int parts; } cases[] = {
        { "HV1\n" + good + good, 2 },
        { "HV1\n" + good + bad_index + good, 1 },
        { "HV1\n" + good + negative_index, 1 },
        { "HV1\n" + good + truncated, 1 },
        { "HV1\n" + good + huge, 1 },
        { "HV1\n" + good + overflow, 1 },
        { "HV1\n" + good + claims_more, 1 },
        { "HV1\n" + good + negative_count, 1 },
        { "HV1\n" + good + not_finite, 1 },
        { "HV1\n" + good + letters, 1 },
        { "HV1\n" + good + material[0], 1 },
        { "HV1\n" + good + material[1], 1 },
        { "HV1\n" + good + material[2], 1 },
        { "HV1\n" + good + material[3], 1 },
        { "HV1\n" + material[4] + good, 0 },
        { "HV1\n" + bad_index, 0 },
        { "HV1\n" + huge, 0 },
        { "HV1\n", 0 },
        { "HV3\n" + good, 0 },
        { "HVx\n" + good, 0 },
        { "HV2\n0 none\n" + good, 0 },
        { "HV2\n17 many\n" + good, 0 },
        { "HV2\n-1 none\n" + good, 0 },
        { "HV2\n1 one\n" + good, 0 }, // the weights are missing: the first part fails
        { "3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 7\n", 0 },
        { "", 0 },
        { "garbage", 0 },
    };
    for (const Case& c : cases) {
        Model* m = parse(c.text);
        EXPECT_EQ(part_count(m), c.parts) << c.text;
        model_free(m);
    }
    std::string log = log_text();
    EXPECT_NE(log.find("more than the file holds"), std::string::npos);
    EXPECT_NE(log.find("uses vertex 3 of 3"), std::string::npos);
    EXPECT_NE(log.find("17 bone weights per vertex"), std::string::npos);
    EXPECT_NE(log.find("part 1 has a material value that is not finite"), std::string::npos);
}

TEST(ModelTangents, QuadTangentsFollowTheTextureWhetherMirroredOrNot)
{
    // A unit quad in the xy plane facing +z. The tangent rule keeps the frame's handedness
    // with the normal, so a mirrored u gives the same tangent as the plain mapping.
    const char* mappings[] = {
        "HV1 1 1 1 1 1 4 2\n"
        "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n1 1 0 0 0 1 1 1\n0 1 0 0 0 1 0 1\n0 1 2 0 2 3\n",
        "HV1 1 1 1 1 1 4 2\n"
        "0 0 0 0 0 1 1 0\n1 0 0 0 0 1 0 0\n1 1 0 0 0 1 0 1\n0 1 0 0 0 1 1 1\n0 1 2 0 2 3\n",
        // u along y: the tangent turns with it.
        "HV1 1 1 1 1 1 4 2\n"
        "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 1\n1 1 0 0 0 1 1 1\n0 1 0 0 0 1 1 0\n0 1 2 0 2 3\n",
    };
    const float expected[3][3] = { { -1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 } };
    for (int c = 0; c < 3; c++) {
        Model* m = parse(mappings[c]);
        ASSERT_NE(m, nullptr) << c;
        for (int v = 0; v < 4; v++)
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(m->tangents[v * 3 + k], expected[c][k], 1e-6) << c << " vertex " << v;
        model_free(m);
    }
}

TEST(ModelTangents, DegenerateTextureGradientFallsBackToTheLongerEdge)
{
    // All corners share one texture coordinate: the tangent runs along the longer edge.
    Model* m = parse("HV1 1 1 1 1 1 4 2\n"
                     "0 0 0 0 0 1 0 0\n3 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n5 5 5 0 0 1 0 0\n"
                     "0 1 2 3 3 3\n");
    ASSERT_NE(m, nullptr);
    for (int v = 0; v < 3; v++) {
        EXPECT_NEAR(m->tangents[v * 3], 1, 1e-6);
        EXPECT_NEAR(m->tangents[v * 3 + 1], 0, 1e-6);
    }
    // A triangle with no extent at all gets the x axis.
    EXPECT_NEAR(m->tangents[9], 1, 1e-6);
    model_free(m);
}

TEST(ModelLod, VariantChoiceByDistanceScaleAndBias)
{
    Model* base = parse("HV1 " + triangle("1"));
    Model* near = parse("HV1 " + triangle("2"));
    Model* far = parse("HV1 " + triangle("3"));
    ASSERT_TRUE(base && near && far);
    near->lod_distance = 16; // a _lod4 file
    far->lod_distance = 64;  // a _lod6 file
    base->lod_next = near;
    near->lod_next = far;
    for (int i = 0; i < 3; i++)
        listener_position[i] = 0;
    struct Case { float scale, bias, distance; const Model* expected; } cases[] = {
        { 1, 0, 10, base }, { 1, 0, 15.9f, base }, { 1, 0, 16, near }, { 1, 0, 20, near },
        { 1, 0, 63, near }, { 1, 0, 100, far }, { 2, 0, 8, near }, { 2, 0, 7, base },
        { 1, 8, 8, near }, { 1, 16, 0, near }, { 1, 64, 0, far }, { 1, -16, 20, base },
    };
    for (const Case& c : cases) {
        lod_scale = c.scale;
        lod_bias = c.bias;
        const float position[3] = { 0, c.distance * 0.6f, -c.distance * 0.8f };
        EXPECT_EQ(model_choose_lod(base, position), c.expected)
            << "scale " << c.scale << " bias " << c.bias << " at " << c.distance;
    }
    // The distance is measured from the listener, not the origin.
    lod_scale = 1;
    lod_bias = 0;
    listener_position[0] = 100;
    const float beside[3] = { 95, 0, 0 };
    EXPECT_EQ(model_choose_lod(base, beside), base);
    listener_position[0] = 0;
    model_free(base);
}

namespace {
// A two-bone strip: vertex 0 on bone 0, vertex 1 on bone 1, vertex 2 half and half.
const char* const two_bones =
    "HV2 2 strip\n"
    "32 1 1 1 1 3 1\n"
    "1 0 0  1 0 0  0 0  1 0\n"
    "0 1 0  0 1 0  1 0  0 1\n"
    "1 1 0  0 0 1  0 1  1 1\n"
    "0 1 2\n";
} // namespace

TEST(ModelSkin, IdentityBonesKeepTheRestPose)
{
    Model* m = parse(two_bones);
    ASSERT_NE(m, nullptr);
    const float rest[6] = { 0.5f, 0, 0, 0, 0.5f, 0 };
    const float identity[18] = { 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    for (int i = 0; i < 9; i++)
        m->positions[i] = 99; // the drawn half is overwritten, not added to
    model_skin_part(m, rest, rest, identity, 2);
    for (int i = 0; i < 9; i++) {
        EXPECT_NEAR(m->positions[i], m->positions[9 + i], 1e-6) << i;
        EXPECT_NEAR(m->normals[i], m->normals[9 + i], 1e-6) << i;
        EXPECT_NEAR(m->tangents[i], m->tangents[9 + i], 1e-6) << i;
    }
    model_free(m);
}

TEST(ModelSkin, RotatedAndMovedBonesBlendByWeight)
{
    Model* m = parse(two_bones);
    ASSERT_NE(m, nullptr);
    const float rest[6] = { 0, 0, 0, 0, 0, 0 };
    const float moved[6] = { 0, 0, 0, 0, 0, 10 };
    // Bone 0 turned a quarter about z: x goes to y, y to -x. Bone 1 unturned but moved.
    const float rotations[18] = { 0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    model_skin_part(m, rest, moved, rotations, 2);
    const float expected_positions[9] = { 0, 1, 0, 0, 1, 10, 0, 1, 5 };
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m->positions[i], expected_positions[i], 1e-6) << i;
    // Normals are turned with their bone and renormalised after blending.
    EXPECT_NEAR(m->normals[0], 0, 1e-6);
    EXPECT_NEAR(m->normals[1], 1, 1e-6);
    EXPECT_NEAR(m->normals[3], 0, 1e-6);
    EXPECT_NEAR(m->normals[4], 1, 1e-6);
    EXPECT_NEAR(m->normals[8], 1, 1e-6);
    float t = std::sqrt(m->tangents[6] * m->tangents[6] + m->tangents[7] * m->tangents[7]
                        + m->tangents[8] * m->tangents[8]);
    EXPECT_NEAR(t, 1, 1e-6);

    // A bone count that is not the part's W leaves the part as it was.
    std::vector<float> before(m->positions, m->positions + 9);
    float nine_rest[27] = {}, nine_rot[81] = {};
    model_skin_part(m, nine_rest, nine_rest, nine_rot, 9);
    EXPECT_EQ(std::vector<float>(m->positions, m->positions + 9), before);
    model_free(m);
}

TEST(ModelPov, OneTrianglePartAsMesh2)
{
    Model* m = parse("HV1 " + triangle("16"));
    ASSERT_NE(m, nullptr);
    std::string path = test_env_make_folder("pov") + "/part.pov";
    Stream* s = stream_open(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(model_write_pov_mesh2(m, s), 1);
    EXPECT_EQ(stream_close(s), 1);
    EXPECT_EQ(test_env_read_file(path),
              "mesh2 {\n"
              "\tvertex_vectors {\n"
              "\t\t3\n"
              "\t\t<0.000000,0.000000,0.000000>,\n"
              "\t\t<1.000000,0.000000,0.000000>,\n"
              "\t\t<0.000000,1.000000,0.000000>\n"
              "\t}\n"
              "\tnormal_vectors {\n"
              "\t\t3\n"
              "\t\t<0.000000,0.000000,1.000000>,\n"
              "\t\t<0.000000,0.000000,1.000000>,\n"
              "\t\t<0.000000,0.000000,1.000000>\n"
              "\t}\n"
              "\tuv_vectors {\n"
              "\t\t3\n"
              "\t\t<0.000000,1.000000>,\n"
              "\t\t<1.000000,1.000000>,\n"
              "\t\t<0.000000,0.000000>\n"
              "\t}\n"
              "\tface_indices {\n"
              "\t\t1\n"
              "\t\t<0,1,2>\n"
              "\t}\n"
              "}\n");
    model_free(m);
}

TEST(ModelParse, EveryCutOrDamagedByteGivesAValidChainOrNothing)
{
    const std::string good = std::string("HV2\n2 pair\n") +
                             "8 1 1 1 1 3 1\n"
                             "0 0 0 0 0 1 0 0 1 0\n1 0 0 0 0 1 1 0 0 1\n0 1 0 0 0 1 0 1 1 1\n0 1 2\n"
                             "-1 0.5 1 1 1 4 2\n"
                             "0 0 0 0 0 1 0 0 1 0\n1 0 0 0 0 1 1 0 0 1\n1 1 0 0 0 1 1 1 1 1\n"
                             "0 1 0 0 0 1 0 1 2 2\n0 1 2 0 2 3\n";
    auto check = [](const std::string& text) {
        Model* m = parse(text);
        int parts = 0;
        for (const Model* p = m; p; p = p->next, parts++) {
            EXPECT_GE(p->weight_count, 1); // a damaged count may still read as another valid one
            EXPECT_LE(p->weight_count, 16);
            EXPECT_LE(p->vertex_count, 9);
            for (int i = 0; i < p->triangle_count * 3; i++) {
                EXPECT_GE(p->triangles[i], 0);
                EXPECT_LT(p->triangles[i], p->vertex_count);
            }
            for (int i = 0; i < p->vertex_count * p->weight_count; i++)
                EXPECT_TRUE(std::isfinite(p->weights[i]));
        }
        EXPECT_LE(parts, 2);
        model_free(m);
        return parts;
    };
    EXPECT_EQ(check(good), 2);
    for (size_t n = 0; n < good.size(); n++)
        check(good.substr(0, n));
    for (size_t i = 0; i < good.size(); i++)
        for (char c : { '9', '-', 'x', ' ', '.', 'e' }) {
            std::string damaged = good;
            damaged[i] = c;
            check(damaged);
        }
}

namespace {
// The .hv format read the slow way, conversion by conversion through stream_scanf, as a
// reference for the in-memory reader. Raw numbers are kept; the reading rules are applied
// when comparing.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); } // tells -0 from 0

struct ScannedPart {
    float header[5];
    int vertices = 0, triangles = 0;
    std::vector<float> numbers; // per vertex: x y z nx ny nz u v, then the weights
    std::vector<int> indices;
};

bool scan_part(Stream* s, int weights, ScannedPart& p)
{
    if (weights >= 0) {
        float* h = p.header;
        if (stream_scanf(s, "%f %f %f %f %f %d %d", &h[0], &h[1], &h[2], &h[3], &h[4], &p.vertices,
                         &p.triangles) != 7)
            return false;
    } else if (stream_scanf(s, "%d %d", &p.vertices, &p.triangles) != 2) {
        return false;
    }
    if (p.vertices < 0 || p.triangles < 0 || p.vertices > 100000 || p.triangles > 100000)
        return false;
    const int per_vertex = 8 + (weights > 0 ? weights : 0);
    p.numbers.resize(size_t(p.vertices) * size_t(per_vertex));
    for (float& x : p.numbers)
        if (stream_scanf(s, "%f", &x) != 1 || !std::isfinite(x))
            return false;
    p.indices.resize(size_t(p.triangles) * 3);
    for (int& i : p.indices)
        if (stream_scanf(s, "%d", &i) != 1 || i < 0 || i >= p.vertices)
            return false;
    return true;
}

// The chain of parts of the file at path, and its weights per vertex (0 rigid, -1 plain).
std::vector<ScannedPart> scan_file(const std::string& path, int* weights)
{
    std::vector<ScannedPart> parts;
    Stream* s = stream_open(path.c_str(), "rb");
    if (!s)
        return parts;
    const int first = stream_getc(s), second = stream_getc(s);
    int number = 0;
    *weights = -1;
    if (first == 'H' && second == 'V') {
        if (stream_scanf(s, "%d", &number) != 1 || (number != 1 && number != 2)) {
            stream_close(s);
            return parts;
        }
        *weights = 0;
        char word[1024];
        if (number == 2 && stream_scanf(s, "%d %1023s", weights, word) != 2) {
            stream_close(s);
            return parts;
        }
    } else {
        stream_seek(s, 0);
    }
    for (;;) {
        ScannedPart p;
        if (!scan_part(s, *weights, p))
            break;
        parts.push_back(p);
        if (*weights < 0)
            break;
    }
    stream_close(s);
    return parts;
}

// Parses text in memory and through the stream reader and compares every value bit for bit.
void expect_same_both_ways(const std::string& text, const std::string& label)
{
    static int serial = 0;
    const std::string path = test_env_make_folder("both_ways") + "/m" + std::to_string(serial++) + ".hv";
    test_env_write_file(path, text);
    int weights = 0;
    const std::vector<ScannedPart> scanned = scan_file(path, &weights);
    Model* m = model_parse("@both.hv", text.data(), text.size());
    const Model* p = m;
    for (const ScannedPart& s : scanned) {
        ASSERT_NE(p, nullptr) << label;
        const int W = weights > 0 ? weights : 0;
        ASSERT_EQ(p->vertex_count, s.vertices) << label;
        ASSERT_EQ(p->triangle_count, s.triangles) << label;
        ASSERT_EQ(p->weight_count, W) << label;
        if (weights >= 0) {
            EXPECT_EQ(bits(p->shininess), bits(s.header[0])) << label;
            EXPECT_EQ(bits(p->env_intensity), bits(s.header[0] == -1.0f ? s.header[1] : 1.0f)) << label;
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(bits(p->specular[k]), bits(s.header[2 + k])) << label;
        }
        const size_t rest = W > 0 ? size_t(s.vertices) : 0;
        for (size_t i = 0; i < size_t(s.vertices); i++) {
            const float* v = s.numbers.data() + i * size_t(8 + W);
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(bits(p->positions[(rest + i) * 3 + size_t(k)]), bits(v[k])) << label << " vertex " << i;
                EXPECT_EQ(bits(p->normals[(rest + i) * 3 + size_t(k)]), bits(v[3 + k])) << label << " vertex " << i;
            }
            EXPECT_EQ(bits(p->texcoords[i * 2]), bits(v[6])) << label << " vertex " << i;
            EXPECT_EQ(bits(p->texcoords[i * 2 + 1]), bits(1.0f - v[7])) << label << " vertex " << i;
            float sum = 0;
            for (int k = 0; k < W; k++)
                sum += v[8 + k];
            for (int k = 0; k < W; k++)
                EXPECT_EQ(bits(p->weights[i * size_t(W) + size_t(k)]), bits(sum != 0 ? v[8 + k] / sum : 1.0f / float(W)))
                    << label << " vertex " << i;
        }
        EXPECT_EQ(std::vector<int>(p->triangles, p->triangles + s.triangles * 3), s.indices) << label;
        p = p->next;
    }
    EXPECT_EQ(p, nullptr) << label << ": the in-memory reader found more parts";
    model_free(m);
}
} // namespace

TEST(ModelParse, MemoryReaderAgreesWithTheStreamReader)
{
    // The shared sample models and one bike's.
    std::vector<SampleModelFile> files = sample_models_shared();
    for (SampleModelFile& f : sample_models_bike(sample_model_bikes[0]))
        files.push_back(f);
    for (const SampleModelFile& f : files)
        expect_same_both_ways(hv_text(f.model, f.model.bones ? "rider" : "bones"), f.name);

    // Number forms a hand-written or foreign exporter's file may hold, each as the first
    // coordinate of a one-triangle part, then a second part to show where the chain ends.
    const char* const numbers[] = {
        "1", "-1", "+2.5", "1.", ".5", "-.5", ".", "007", "1e3", "1E-3", "2.5e+2", "-0", "-0.0",
        "0e5000", "0.0E9999", "-0e99999", "1e-50", "1e-45", "3.4028235e38", "3.4028236e38",
        "1e39", "1e5000", "0.1", "0.30000001", "123456789012345678901234567890",
        "0.00000000000000000000000000000000000000000001401298464324817",
        "16777217", "1.5e", "1e+", "2e-x", "-", "+", "e5", "inf", "nan", "0x10", "1,5", "1..2",
    };
    for (const char* n : numbers) {
        const std::string text = std::string("HV1\n16 1 1 1 1 3 1\n") + n +
                                 " 0 0  0 0 1  0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n" +
                                 triangle("8");
        expect_same_both_ways(text, n);
        // Both readers share one number reader, so the C library is the independent
        // reference: where strtod takes the whole text as a decimal, the value is its float.
        char* end = nullptr;
        const double reference = strtod(n, &end);
        const bool decimal = *n && *end == 0 && !strpbrk(n, "xXnNiI");
        if (!decimal)
            continue;
        Model* m = model_parse("@reference.hv", text.data(), text.size());
        if (!std::isfinite(static_cast<float>(reference))) {
            EXPECT_EQ(m, nullptr) << n; // a vertex beyond float range fails its part
        } else {
            ASSERT_NE(m, nullptr) << n;
            EXPECT_EQ(bits(m->positions[0]), bits(static_cast<float>(reference))) << n;
        }
        model_free(m);
    }
    // Separators and layout: tabs, carriage returns, form feeds, no final line feed, the
    // plain form and a weighted file whose name word is long.
    expect_same_both_ways("HV1\r\n16\t1 1 1 1 3 1\r\n0 0 0\v0 0 1 0 0\f1 0 0 0 0 1 1 0 0 1 0 0 0 1 0 1 0 1 2",
                          "separators");
    expect_same_both_ways("3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n2 1 0\n", "plain");
    expect_same_both_ways("HV2 2 " + std::string(1500, 'w') + " 1 1 1 1 1 1 0\n1 2 3 0 0 1 0 0 0 0\n",
                          "long word");
    expect_same_both_ways("HV2\n2 bones\n32 1 1 1 1 3 1\n0 0 0 0 0 1 0 0 0 0\n1 0 0 0 0 1 1 0 3 1\n"
                          "0 2 0 0 0 1 0 1 1e-40 3e-45\n0 1 2\n", "small weights");
}

TEST(ModelSkin, PosesTheRiderBodyAsTheSumOverItsWeightedBones)
{
    // The sample rider body has vertices on one bone and blends of two or three; a hand
    // part adds a negative weight (skipped) and a sole bone that is not the first.
    std::vector<std::string> texts = { hv_text(sample_model_rider_body(false), "rider"),
                                       "HV2 3 hand\n8 1 1 1 1 3 1\n"
                                       "1 2 3  0 1 0  0 0  2 -1 0\n"
                                       "-1 0 2  1 0 0  1 0  0 0 4\n"
                                       "0 1 1  0 0 1  0 1  1 0 1\n0 1 2\n" };
    for (const std::string& text : texts) {
        Model* m = parse(text);
        ASSERT_NE(m, nullptr);
        const int W = m->weight_count;
        std::vector<float> rest(size_t(W) * 3), moved(size_t(W) * 3), turns(size_t(W) * 9);
        for (int b = 0; b < W; b++) {
            // A different turn about a tilted axis and a shift for every bone.
            const double a = 0.4 + 0.3 * b, axis[3] = { 0.6, 0.0, 0.8 }, c = std::cos(a), s = std::sin(a);
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) {
                    double cross = i == j ? 0 : axis[3 - i - j] * (((j - i + 3) % 3 == 1) ? 1 : -1);
                    // Column j holds the image of axis j (the layout model_skin_part reads).
                    turns[size_t(b) * 9 + size_t(j) * 3 + size_t(i)] =
                        float(c * (i == j) + (1 - c) * axis[i] * axis[j] + s * cross);
                }
            for (int k = 0; k < 3; k++) {
                rest[size_t(b) * 3 + size_t(k)] = 0.1f * float(b) - 0.2f * float(k);
                moved[size_t(b) * 3 + size_t(k)] = rest[size_t(b) * 3 + size_t(k)] + 0.5f * float(k + 1) - 0.03f * float(b);
            }
        }
        for (Model* p = m; p; p = p->next) {
            model_skin_part(p, rest.data(), moved.data(), turns.data(), W);
            const size_t V = size_t(p->vertex_count);
            for (size_t i = 0; i < V; i++) {
                double pos[3] = {}, nor[3] = {}, tan[3] = {};
                for (int b = 0; b < W; b++) {
                    const double w = p->weights[i * size_t(W) + size_t(b)];
                    if (!(w > 0))
                        continue;
                    const float* M = &turns[size_t(b) * 9];
                    const float* q = &rest[size_t(b) * 3];
                    const float* r = p->positions + (V + i) * 3;
                    const float* n = p->normals + (V + i) * 3;
                    const float* t = p->tangents + (V + i) * 3;
                    for (int k = 0; k < 3; k++) {
                        pos[k] += w * (M[k] * (r[0] - q[0]) + M[3 + k] * (r[1] - q[1]) + M[6 + k] * (r[2] - q[2])
                                       + moved[size_t(b) * 3 + size_t(k)]);
                        nor[k] += w * (M[k] * n[0] + M[3 + k] * n[1] + M[6 + k] * n[2]);
                        tan[k] += w * (M[k] * t[0] + M[3 + k] * t[1] + M[6 + k] * t[2]);
                    }
                }
                // A zero vector (a vertex of no textured triangle has no tangent) stays zero.
                double ln = std::sqrt(nor[0] * nor[0] + nor[1] * nor[1] + nor[2] * nor[2]);
                double lt = std::sqrt(tan[0] * tan[0] + tan[1] * tan[1] + tan[2] * tan[2]);
                ln = ln > 0 ? ln : 1;
                lt = lt > 0 ? lt : 1;
                for (int k = 0; k < 3; k++) {
                    ASSERT_NEAR(p->positions[i * 3 + size_t(k)], pos[k], 2e-5) << "vertex " << i;
                    ASSERT_NEAR(p->normals[i * 3 + size_t(k)], nor[k] / ln, 2e-5) << "vertex " << i;
                    ASSERT_NEAR(p->tangents[i * 3 + size_t(k)], tan[k] / lt, 2e-5) << "vertex " << i;
                }
            }
        }
        model_free(m);
    }
}

// Damaged gzip data ends the model where the damage is: the parts read before it load,
// nothing past it does, and the log names the file once.
TEST(ModelRead, DamagedGzipKeepsThePartsReadAndSaysSo)
{
    const std::string text = "HV1\n" + triangle("16") + triangle("-1") + triangle("8");
    const std::string gz = test_gzip_bytes(text);
    struct Case {
        const char* name;
        std::string bytes;
        int parts; // -1: fewer than all three, the chain still whole
    } cases[] = {
        { "crc", gz, 3 },
        { "cut", gz.substr(0, gz.size() / 2), -1 },
        { "no_trailer", gz.substr(0, gz.size() - 8), 3 },
        { "bad_block", gz, 0 },
    };
    cases[0].bytes[gz.size() - 8] ^= 0x55; // the trailer's CRC
    cases[3].bytes[10] = char(0xFF);        // the first deflate block of a reserved type
    const std::string game = test_env_game_folder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("damaged_") + c.name + ".hv";
        test_env_write_file(game + "/" + name + ".gz", c.bytes);
        const size_t logged = log_text().size();
        Model* m = model_read(("@" + name).c_str());
        const int n = part_count(m);
        if (c.parts >= 0) {
            EXPECT_EQ(n, c.parts);
        } else {
            EXPECT_LT(n, 3);
        }
        for (const Model* p = m; p; p = p->next) {
            EXPECT_EQ(p->vertex_count, 3);
            EXPECT_EQ(p->triangle_count, 1);
        }
        model_free(m);
        const std::string log = log_text().substr(logged);
        const std::string line = "Model '@" + name + "': damaged data, kept the parts read";
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    }
    // The same file undamaged reads whole and says nothing of damage.
    test_env_write_file(game + "/undamaged.hv.gz", gz);
    const size_t logged = log_text().size();
    Model* m = model_read("@undamaged.hv");
    EXPECT_EQ(part_count(m), 3);
    model_free(m);
    EXPECT_EQ(log_text().substr(logged).find("damaged"), std::string::npos);
}
