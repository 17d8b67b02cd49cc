// stream_internal.h: what the data folders need from the stream layer to open what a
// data name resolved to.
#pragma once
#include "engine/stream.h"

int stream_is_read_mode(const char* mode);
// Creates every missing parent folder of path; 0 when path is too long or one fails.
int stream_make_parent_folders(const char* path);
// The plain-path open: write modes create parent folders, read modes fall back to
// path + ".gz" as gzip data.
Stream* stream_open_plain(const char* path, const char* mode);
// size bytes at offset of path, read-only; gzip data when gzip is set. name is kept for
// log lines.
Stream* stream_open_range(const char* path, long offset, int size, int gzip, const char* name);

// The value of a decimal number read as %f reads it: mantissa (the digits as an integer)
// times ten to exponent, the exponent's size capped, zero kept zero however large the
// exponent. The model reader parses from memory and shares this so both read alike.
long double stream_decimal_value(long double mantissa, long exponent, bool negative);
