// bench_models: reading a large .hv model and skinning a full gate of riders on the CPU.
#include "bench/support/bench_support.h"
#include "engine/model.h"
#include "tools/common/hv_mesh.h"
#include "tools/common/sample_models.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// A rolling sheet of n x n quads (2 n^2 triangles) as .hv text with realistic numbers.
std::string sheet_text(int n)
{
    HvModel m;
    HvPart p = hv_part(16, 1, 0.3f, 0.3f, 0.3f);
    // Vertices go in row by row, n + 1 to a row, because n quads need n + 1 edges. The triangle
    // indices below rely on this order.
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            HvVertex v {};
            float x = float(i) * 0.137f, z = float(j) * 0.137f;
            v.p = { x, 0.5f * std::sin(x * 0.7f) * std::cos(z * 0.3f), z };
            // The normal is (-dy/dx, 1, -dy/dz) of the height formula above: 0.5 * 0.7 gives the
            // 0.35 and 0.5 * 0.3 the 0.15. Its length is at least 1 before scaling, so the
            // division cannot hit zero.
            float nx = -0.35f * std::cos(x * 0.7f) * std::cos(z * 0.3f), nz = 0.15f * std::sin(x * 0.7f) * std::sin(z * 0.3f);
            float l = std::sqrt(nx * nx + 1 + nz * nz);
            v.n = { nx / l, 1 / l, nz / l };
            v.u = float(i) / float(n);
            v.v = float(j) / float(n);
            p.vertices.push_back(v);
        }
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            // a is the quad's corner with the lowest index, and a + n + 1 lies one row further.
            // For n = 224 the first quad gives the triangles 0, 1, 226 and 0, 226, 225, which
            // share a diagonal.
            int a = j * (n + 1) + i;
            for (int k : { a, a + 1, a + n + 2, a, a + n + 2, a + n + 1 })
                p.triangles.push_back(k);
        }
    m.parts.push_back(p);
    return hv_text(m);
}
} // namespace

// Each section prints its sizes beside its times, so that a changed figure can be told from a
// changed model. A model that fails to load ends the program with status 1.
int main()
{
    // ---- reading a 100,000-triangle model through the stream layer --------------------
    {
        char folder[] = "/tmp/bench_models-XXXXXX";
        if (!mkdtemp(folder)) {
            perror("mkdtemp");
            return 1;
        }
        const std::string path = std::string(folder) + "/sheet.hv";
        const std::string text = sheet_text(224); // 100,352 triangles
        FILE* f = fopen(path.c_str(), "wb");
        // fclose is checked too, since buffered bytes may reach the disk only then and a full disk
        // would show up there.
        if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
            fprintf(stderr, "bench_models: cannot write %s\n", path.c_str());
            return 1;
        }
        std::vector<double> times;
        int triangles = 0;
        for (int run = 0; run < 7; run++) {
            double t0 = (bench_seconds() * 1e3);
            Model* m = model_read(path.c_str());
            // The time is taken before the model is freed, so it covers opening, reading and
            // parsing but not the release.
            times.push_back((bench_seconds() * 1e3) - t0);
            if (!m) {
                fprintf(stderr, "bench_models: the sheet did not load\n");
                return 1;
            }
            triangles = m->triangle_count;
            model_free(m);
        }
        remove(path.c_str());
        rmdir(folder);
        printf("model_load_triangles: %d triangles\n", triangles);
        printf("model_load_bytes: %zu bytes\n", text.size());
        printf("model_load_100k_tris: %.2f ms\n", bench_median(times));
    }

    // ---- skinning 40 rider bodies with nine posed bones each --------------------------
    {
        // The body is turned into .hv text and parsed from memory, which gives the runtime Model
        // that skinning needs without a file.
        SampleModelFile body { "rider_body.hv", sample_model_rider_body(false) };
        const std::string text = hv_text(body.model);
        Model* rider = model_parse("@rider_body.hv", text.data(), text.size());
        if (!rider) {
            fprintf(stderr, "bench_models: the rider body did not load\n");
            return 1;
        }
        int vertices = 0;
        // A model is a chain of parts linked by next, so the count adds up all of them. It is for
        // one body; a timed run skins 40 times as many.
        for (const Model* p = rider; p; p = p->next)
            vertices += p->vertex_count;
        // Nine bones of x, y, z each: four pairs mirrored in x, then one on the centre line.
        const float rest[27] = { -1.456f, 0.875f, 0.01f, 1.456f, 0.875f, 0.01f, -0.556f, 0.875f, 0.01f,
                                 0.556f, 0.875f, 0.01f, -0.269f, -2.208f, 0.01f, 0.269f, -2.208f, 0.01f,
                                 -0.269f, -0.88f, 0.01f, 0.269f, -0.88f, 0.01f, 0, -0.88f, 0.01f };
        // Each rider gets its own pose, as the bike drawing would hand over.
        std::vector<float> positions(40 * 27), rotations(40 * 81);
        for (int r = 0; r < 40; r++)
            for (int b = 0; b < 9; b++) {
                // Rider 2, bone 3 turns by 0.1 + 0.3 = 0.4 radians about z. It is bone 21 overall,
                // so its rotation starts at float 189 and its position at float 63.
                float a = 0.05f * float(r) + 0.1f * float(b), c = std::cos(a), s = std::sin(a);
                const float m[9] = { c, s, 0, -s, c, 0, 0, 0, 1 };
                std::copy(m, m + 9, rotations.begin() + (r * 9 + b) * 9);
                for (int k = 0; k < 3; k++)
                    positions[size_t((r * 9 + b) * 3 + k)] = rest[b * 3 + k] + 0.01f * float(r);
            }
        std::vector<double> times;
        for (int run = 0; run < 25; run++) {
            double t0 = (bench_seconds() * 1e3);
            // One Model serves all riders and only the pose pointers move, by 27 and 81 floats,
            // the size of nine bones. The printed time is for the whole gate, not for one rider.
            for (int r = 0; r < 40; r++)
                for (Model* p = rider; p; p = p->next)
                    model_skin_part(p, rest, positions.data() + r * 27, rotations.data() + r * 81, 9);
            times.push_back((bench_seconds() * 1e3) - t0);
        }
        printf("skin_rider_vertices: %d vertices\n", vertices);
        printf("skin_40_riders: %.3f ms\n", bench_median(times));
        model_free(rider);
    }
    return 0;
}
