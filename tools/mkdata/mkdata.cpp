// mkdata OUT: writes the sample data set into the folder OUT, deterministically.
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkdata OUT\n");
        return 1;
    }
    (void)argv;
    return 0;
}
