// mkdata.h: the pieces of the sample data set. Each writer puts its files under the
// folder out and returns 1, or prints one line on stderr and returns 0.
#pragma once
#include <string>

int mkdata_zzzz(const std::string& out); // zzzz.saf, the data check's file
int mkdata_fonts(const std::string& out);  // font.png, numbers.png, numbers-condensed.png
int mkdata_images(const std::string& out); // images.saf (overlays, sky, ground tiles), title.ppm
int mkdata_track(const std::string& out); // millbrook.saf and millbrook_practice/, the default track's ground
int mkdata_track_objects(const std::string& out); // millbrook's objects into millbrook.saf; shapes.saf
int mkdata_models(const std::string& out); // models.saf and a few plain .hv files
int mkdata_sounds(const std::string& out); // the .pipeinfo files, plain and in sounds.saf
int mkdata_series(const std::string& out); // millbrook.series, a points series on millbrook
// millbrook's lines_novice, lines_amateur and lines_expert, ridden on the data written before
int mkdata_lines(const std::string& out);
