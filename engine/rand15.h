// rand15.h: the small 15-bit generator (0..32767) wherever the game draws a casual random
// number. Our own, so results do not depend on the C library's rand.
#pragma once

enum { RAND15_MAX = 32767 };

void rand15_seed(unsigned seed);
int  rand15_next(); // 0..RAND15_MAX
