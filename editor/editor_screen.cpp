#include "editor/editor.h"

void editor_draw() {}
