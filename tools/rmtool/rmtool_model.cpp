// rmtool model FILE: the parts of one .hv model as the game reads them.
#include "engine/model.h"
#include "tools/rmtool/rmtool.h"

#include <cstdio>

// Reads one model and walks its linked parts, printing the counts of each and then the total; a
// failed read or write returns 1.
int rmtool_model(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: rmtool model FILE\n");
        return 1;
    }
    Model* m = model_read(argv[0]);
    if (!m) {
        fprintf(stderr, "rmtool: cannot load model %s\n", argv[0]);
        return 1;
    }
    int parts = 0;
    for (const Model* p = m; p; p = p->next, parts++)
        printf("part %d: %d vertices, %d triangles, %d weights, shininess %g\n", parts, p->vertex_count,
               p->triangle_count, p->weight_count, double(p->shininess));
    printf("parts: %d\n", parts);
    model_free(m);
    // Output is buffered, so a full disk may show only at the flush; ferror also catches an
    // earlier failed write.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "rmtool: cannot write standard output\n");
        return 1;
    }
    return 0;
}
