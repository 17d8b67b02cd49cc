#include "editor/editor_export.h"

#include "editor/editor.h"

void pov_export_track() {}
void pov_write_identifier(Stream*, const char*) {}
