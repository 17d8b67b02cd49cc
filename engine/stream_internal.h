// stream_internal.h: what the data folders need from the stream layer to open what a
// data name resolved to.
#pragma once
#include <cstdint>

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
// exponent.
long double stream_decimal_value(long double mantissa, long exponent, bool negative);

// Significant digits a decimal keeps; later ones only move the exponent (integer digits)
// or are dropped (fraction digits). A long double holds about 19, so the value is the
// same, and a mantissa of thousands of digits can no longer overflow into inf / inf.
enum { STREAM_DECIMAL_DIGITS = 40 };

// %f over any byte source: next() gives the next byte or -1 without taking it, take()
// takes it. An optional sign, digits with at most one point, an optional exponent.
// The stream reader and the model reader (which parses from memory) both use it, so a
// number reads alike either way. 1 when a number was read.
template <typename Next, typename Take>
int stream_read_decimal(Next next, Take take, long double* out)
{
    bool negative = false, any = false, point = false;
    int c = next();
    if (c == '+' || c == '-') {
        negative = c == '-';
        take();
    }
    long double mantissa = 0;
    // The first 19 significant digits are gathered as an integer: below 2^64 the long
    // double arithmetic is exact, so the value is the same, and reading is much quicker.
    uint64_t whole = 0;
    long exponent = 0;
    int significant = 0; // digits kept since the first non-zero one
    while ((c = next()) >= 0) {
        if (c >= '0' && c <= '9') {
            if (significant < 19) {
                whole = whole * 10 + uint64_t(c - '0');
                if (whole != 0)
                    ++significant;
                if (point && exponent > -1000000)
                    --exponent;
            } else if (significant < STREAM_DECIMAL_DIGITS) {
                if (significant == 19)
                    mantissa = (long double)whole;
                mantissa = mantissa * 10 + (c - '0');
                if (mantissa != 0)
                    ++significant;
                if (point && exponent > -1000000)
                    --exponent;
            } else if (!point && exponent < 1000000) {
                ++exponent;
            }
            any = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        take();
    }
    if (!any && !point)
        return 0;
    if (significant <= 19)
        mantissa = (long double)whole;
    c = next();
    if (c == 'e' || c == 'E') {
        take();
        bool exp_negative = false;
        c = next();
        if (c == '+' || c == '-') {
            exp_negative = c == '-';
            take();
        }
        long e = 0;
        while ((c = next()) >= '0' && c <= '9') {
            if (e < 1000000)
                e = e * 10 + (c - '0');
            take();
        }
        exponent += exp_negative ? -e : e;
    }
    *out = stream_decimal_value(mantissa, exponent, negative);
    return 1;
}
