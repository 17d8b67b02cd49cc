// stream.h: the one way data files are read and written. A Stream is a plain file, a
// member of a .saf archive (a byte range of the archive file) or gzip data inflated on the
// fly (read only). Where a data name ("@...") lives is vfs.h's business.
#pragma once
#include <cstddef>

enum {
    STREAM_PLAIN_LIMIT = 2147483647, // bytes a plain file or inflated gzip data may deliver
    STREAM_GZIP_INPUT = 16384,       // compressed bytes read from the file at a time
    STREAM_GZIP_OUTPUT = 1024,       // inflated bytes kept for small reads
};

struct Stream;

// ---- open and close ---------------------------------------------------------------
// mode is a stdio mode; a read mode holds 'r' and no '+', every other mode writes.
// "@name" is a data name (user's folder, game folder, then the archive index); any other
// name is a plain path. Reading also tries name + ".gz" as gzip data; writing creates the
// missing parent folders and never falls back to ".gz". Null on failure, without a log line.
Stream* stream_open(const char* name, const char* mode);
// Closes the file and frees the record. 1 when every write reached the file, the close
// succeeded and no read error was seen; 0 otherwise. Null is accepted (returns 0).
int stream_close(Stream* s);

// ---- reading ----------------------------------------------------------------------
// Every read delivers the push-back byte left by stream_scanf first.
int   stream_getc(Stream* s); // 0..255, or -1 at the end of the data
// Bytes up to and including a line feed, at most size - 1, terminated; null only when the
// data ended before any byte. size >= 1.
char* stream_gets(Stream* s, char* buffer, int size);
int   stream_read(Stream* s, void* buffer, int count); // bytes delivered, 0..count
// scanf over the stream: %d %i %o %x %X %f %s %c %[...] %n %% with '*', a width and the size
// letters h (short), l (double), ll, L, q (long double). Integer conversions always store
// int (short with h); %u, %e, %g and other letters are not conversions here and end the
// call. Returns the conversions stored, or -1 on a literal mismatch and on the end of the
// data before anything was stored. The byte that ended the last conversion stays pending.
int stream_scanf(Stream* s, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// ---- writing (plain files only; the push-back byte and the bounds are ignored) ------
int stream_putc(Stream* s, int byte);                    // 1, or 0 on error
int stream_puts(Stream* s, const char* text);            // fputs result
int stream_write(Stream* s, const void* data, int count); // bytes written
int stream_printf(Stream* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
int stream_flush(Stream* s);                             // fflush result

// ---- position and state -----------------------------------------------------------
// Plain data only: 1 when offset is below the limit (the stream then reads from there and
// the push-back byte is dropped); 0 for gzip data or a bad offset, the stream unchanged.
int stream_seek(Stream* s, long offset);
// 1 once a read found damaged or cut-short data (a gzip stream whose inflation or trailer
// check failed, an unreadable file) or a write failed; the reads then end early. One log
// line says what happened.
int stream_error(const Stream* s);
int stream_is_gzip(const Stream* s);
