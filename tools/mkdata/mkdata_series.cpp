// The sample points series: three motos on millbrook that make one round, against robots
// whose numbers are rows of the robot roster.
#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <string>

int mkdata_series(const std::string& out)
{
    const std::string path = out + "/millbrook.series";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
        return 0;
    }
    fprintf(f, "\"Millbrook Cup\"\n7 Amateur\n22 31 44 52 67 83 95\n3\n");
    const char* const titles[] = { "\"Moto 1\"", "\"Moto 2\"", "\"Moto 3\"" };
    for (int m = 0; m < 3; m++) {
        // Five minutes and two laps; points 25, 22, 20, 18, 16 ... for the top places.
        fprintf(f, "%s millbrook 5 2\n", titles[m]);
        const int top[] = { 25, 22, 20, 18, 16, 15, 14, 13 };
        for (int i = 0; i < 40; i++)
            fprintf(f, "%d%c", i < 8 ? top[i] : 0, i == 39 ? '\n' : ' ');
        // The last moto closes the round.
        for (int i = 0; i < 40; i++)
            fprintf(f, "%d%c", m == 2 && i < 8 ? top[i] : 0, i == 39 ? '\n' : ' ');
    }
    return fclose(f) == 0;
}
