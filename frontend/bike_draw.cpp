#include "frontend/bike_draw.h"

// The bike parts and the posed rider are not drawn yet: the world frame calls this for
// every rider in its place, so that drawing them changes nothing around it.
void bike_draw(Bike*, int, const float*)
{
}
