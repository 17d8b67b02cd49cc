/*
 * Gives buffered byte streams over plain files, gzip files and ranges inside larger files, plus a
 * scanf-like reader on top. The openers end in stream_make, which for gzip data parses the header
 * and prepares zlib. Reads then take bytes from the FILE directly or through gz_read, gz_produce
 * and gz_refill, while one pushback byte lets the formatted reader look ahead. The first failure
 * is logged and stays recorded in the stream, so stream_close can report it at the end.
 */
#include "engine/stream.h"

#include "engine/le32.h"
#include "engine/stream_internal.h"
#include "engine/talc_base.h"
#include "engine/vfs_internal.h"
#include "platform/host/host_fs.h"

#include <zlib.h>

#include <cassert>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// A base of 1019 characters plus ".gz" and its zero takes 1023 bytes, exactly the size of gz_path
// in stream_open_plain.
enum { MAX_PATH_TEXT = 1023, MAX_GZ_BASE = 1019 };

// Inflation state with two windows: in holds compressed bytes that zlib consumes through next_in
// and avail_in, and out holds inflated bytes, of which out_read up to out_end are still
// undelivered.
struct StreamGzip {
    z_stream z;
    long compressed_length; // bytes of the file that belong to this gzip data
    long compressed_read;
    // Set when inflation stops, whether at a proper end or on damage; gz_produce makes nothing
    // more after that.
    int end;
    int inflating; // inflateInit2 succeeded
    uint32_t crc;  // CRC-32 of every inflated byte so far
    uint64_t total;
    int out_read, out_end;
    unsigned char in[STREAM_GZIP_INPUT];
    unsigned char out[STREAM_GZIP_OUTPUT];
};

} // namespace

struct Stream {
    FILE* file;
    // File offset of the stream's byte 0; stream_seek adds it to every offset.
    long base;
    // position may not pass this. For gzip data gz_start moves the compressed size to
    // compressed_length and puts STREAM_PLAIN_LIMIT here, because position then counts inflated
    // bytes.
    long limit;
    // Bytes taken from the source so far, a byte waiting in pushback included.
    long position;
    int pushback; // -1: none
    int error;
    StreamGzip* gz;
    char* name; // for log lines
};

namespace {

void stream_fail(Stream* s, const char* what)
{
    // One damaged file can fail many reads in a row; only the first one is logged.
    if (!s->error)
        talc_log_printf("Stream '%.900s': %s\n", s->name ? s->name : "?", what);
    s->error = 1;
}

size_t gz_refill(Stream* s)
{
    // Call this only when avail_in is 0: it overwrites the window and would drop unread input. The
    // compressed_length cap keeps a range from reading into whatever follows it in the file.
    // Returns 0 when nothing is left or the read fails.
    StreamGzip* g = s->gz;
    long want = g->compressed_length - g->compressed_read;
    if (want > STREAM_GZIP_INPUT)
        want = STREAM_GZIP_INPUT;
    if (want <= 0)
        return 0;
    const size_t n = fread(g->in, 1, size_t(want), s->file);
    g->compressed_read += long(n);
    g->z.next_in = g->in;
    g->z.avail_in = uInt(n);
    return n;
}

// The 8 bytes after the deflate data: CRC-32 and length of the inflated bytes.
void gz_check_trailer(Stream* s)
{
    StreamGzip* g = s->gz;
    unsigned char t[8];
    size_t have = 0;
    // The trailer may straddle two input blocks: with 3 bytes left in the window, those are copied
    // first and the other 5 come after a refill.
    while (have < 8) {
        if (g->z.avail_in == 0 && gz_refill(s) == 0)
            break;
        const size_t k = g->z.avail_in < 8 - have ? g->z.avail_in : 8 - have;
        memcpy(t + have, g->z.next_in, k);
        g->z.next_in += k;
        g->z.avail_in -= uInt(k);
        have += k;
    }
    // The gzip length field holds the size modulo 2^32, hence the cut of total to 32 bits.
    if (have < 8)
        stream_fail(s, "gzip data cut short");
    else if (le32_load(t) != g->crc || le32_load(t + 4) != uint32_t(g->total))
        stream_fail(s, "gzip data damaged (check failed)");
}

// Inflates into dst (space > 0 bytes); returns the bytes made, 0 only at the end.
size_t gz_produce(Stream* s, unsigned char* dst, size_t space)
{
    StreamGzip* g = s->gz;
    while (!g->end) {
        // The refill result needs no check here: once inflate has no input and cannot progress, it
        // returns Z_BUF_ERROR, which is reported below as data cut short.
        if (g->z.avail_in == 0)
            gz_refill(s);
        g->z.next_out = dst;
        g->z.avail_out = uInt(space);
        const int r = inflate(&g->z, Z_NO_FLUSH);
        const size_t made = space - g->z.avail_out;
        g->crc = uint32_t(crc32(g->crc, dst, uInt(made)));
        g->total += made;
        if (r == Z_STREAM_END) {
            g->end = 1;
            gz_check_trailer(s);
            return made;
        }
        // inflate can use up input without yielding a byte, for instance inside a block header.
        // Returning 0 then would look like the end to the caller, so the loop goes on.
        if (r == Z_OK) {
            if (made > 0)
                return made;
            continue;
        }
        g->end = 1;
        stream_fail(s, r == Z_BUF_ERROR ? "gzip data cut short" : "gzip data damaged");
        return made;
    }
    return 0;
}

size_t gz_read(Stream* s, unsigned char* dst, size_t n)
{
    StreamGzip* g = s->gz;
    size_t done = 0;
    while (done < n) {
        // Leftover bytes in the out window go first; end is tested only once it is empty, because
        // the call that sets end may also have delivered the last bytes.
        if (g->out_read < g->out_end) {
            size_t k = size_t(g->out_end - g->out_read);
            if (k > n - done)
                k = n - done;
            memcpy(dst + done, g->out + g->out_read, k);
            g->out_read += int(k);
            done += k;
            continue;
        }
        if (g->end)
            break;
        g->out_read = g->out_end = 0;
        if (n - done >= STREAM_GZIP_OUTPUT) {
            // Large reads inflate straight into the caller's buffer.
            const size_t made = gz_produce(s, dst + done, n - done);
            done += made;
            continue;
        }
        // Small reads fill the whole window at once, so byte-by-byte reading calls inflate only
        // when the window runs dry.
        g->out_end = int(gz_produce(s, g->out, STREAM_GZIP_OUTPUT));
    }
    return done;
}

// Parses the RFC 1952 header from the first block and starts raw inflation.
int gz_start(Stream* s)
{
    StreamGzip* g = static_cast<StreamGzip*>(calloc(1, sizeof(StreamGzip)));
    if (!g)
        return 0;
    // Attached before any check, so that on failure stream_free releases it together with the
    // stream. calloc leaves the zlib allocator fields null, which selects zlib's defaults.
    s->gz = g;
    g->compressed_length = s->limit;
    s->limit = STREAM_PLAIN_LIMIT;
    const size_t n = gz_refill(s);
    const unsigned char* b = g->in;
    // Requires the 10-byte fixed header, the gzip signature, method 8 (deflate) and no reserved
    // flag bits. The whole header must fit into this first block; each optional field below is
    // checked against n.
    if (n < 10 || b[0] != 0x1f || b[1] != 0x8b || b[2] != 8 || b[3] >= 32)
        return 0;
    const unsigned flags = b[3];
    size_t p = 10;
    if (flags & 4) {
        if (p + 2 > n)
            return 0;
        // The extra field's length is little-endian: bytes 5 and 1 mean 5 + 256 = 261 bytes to
        // skip.
        const size_t extra = size_t(b[p]) | size_t(b[p + 1]) << 8;
        p += 2;
        if (extra > n - p)
            return 0;
        p += extra;
    }
    // The file name (flag 8) and the comment (flag 16) are zero-terminated and stored in this
    // order, so p must pass the first to find the second.
    for (unsigned text_flag : { 8u, 16u }) {
        if (!(flags & text_flag))
            continue;
        const void* zero = p < n ? memchr(b + p, 0, n - p) : nullptr;
        if (!zero)
            return 0;
        p = size_t(static_cast<const unsigned char*>(zero) - b) + 1;
    }
    if (flags & 2) {
        if (p + 2 > n)
            return 0;
        p += 2;
    }
    // The bytes of the first block behind the header are already deflate data and become zlib's
    // first input.
    g->z.next_in = g->in + p;
    g->z.avail_in = uInt(n - p);
    // Negative window bits select raw deflate with a 32 KB window. zlib then neither expects a
    // header nor verifies a checksum, which is why crc and total are kept here.
    if (inflateInit2(&g->z, -15) != Z_OK)
        return 0;
    g->inflating = 1;
    g->crc = uint32_t(crc32(0, nullptr, 0));
    return 1;
}

void stream_free(Stream* s)
{
    // Releases memory only; the FILE must be closed separately by the caller.
    if (s->gz) {
        if (s->gz->inflating)
            inflateEnd(&s->gz->z);
        free(s->gz);
    }
    free(s->name);
    free(s);
}

Stream* stream_make(FILE* f, long base, long limit, int gzip, const char* name)
{
    // Takes ownership of f and closes it on every failure, so callers must not. f must already
    // stand at base, since gz_start reads from it at once.
    Stream* s = static_cast<Stream*>(calloc(1, sizeof(Stream)));
    char* copy = name ? strdup(name) : nullptr;
    if (!s || (name && !copy)) {
        free(s);
        free(copy);
        fclose(f);
        return nullptr;
    }
    s->file = f;
    s->base = base;
    s->limit = limit;
    s->pushback = -1;
    s->name = copy;
    if (gzip && !gz_start(s)) {
        fclose(f);
        stream_free(s);
        return nullptr;
    }
    return s;
}

size_t source_read(Stream* s, unsigned char* dst, size_t n)
{
    if (s->gz)
        return gz_read(s, dst, n);
    const size_t got = fread(dst, 1, n, s->file);
    // A short count alone is just the end of the file; ferror tells a real failure apart.
    if (got < n && ferror(s->file))
        stream_fail(s, "read error");
    return got;
}

} // namespace

// ---- open and close -------------------------------------------------------------------

int stream_is_read_mode(const char* mode)
{
    // "r" and "rb" count as reading; "r+" does not, because it can also write.
    return strchr(mode, 'r') && !strchr(mode, '+');
}

int stream_make_parent_folders(const char* path)
{
    const size_t n = strlen(path);
    if (n > MAX_PATH_TEXT)
        return 0;
    char prefix[MAX_PATH_TEXT + 1];
    // Creates each folder from the top down: "a/b/c.txt" makes "a", then "a/b". Starting at 1
    // keeps a leading slash from giving an empty prefix.
    for (size_t i = 1; i < n; ++i) {
        if (path[i] != '/')
            continue;
        memcpy(prefix, path, i);
        prefix[i] = 0;
        if (!host_fs_make_folder(prefix))
            return 0;
    }
    return 1;
}

Stream* stream_open_plain(const char* path, const char* mode)
{
    // Reading tries the plain file first and then the same name with ".gz". Other modes create the
    // parent folders beforehand and never try the gzip name.
    const int reading = stream_is_read_mode(mode);
    if (!reading && !stream_make_parent_folders(path))
        return nullptr;
    // glibc opens a folder for reading, and its reads then fail; a folder is not a data
    // file, so a folder of that name must not hide the file in the next data folder.
    int is_folder = 0;
    const int folder = reading && host_fs_stat(path, &is_folder, nullptr) && is_folder;
    if (!folder)
        if (FILE* f = fopen(path, mode))
            return stream_make(f, 0, STREAM_PLAIN_LIMIT, 0, path);
    if (!reading)
        return nullptr;
    const size_t n = strlen(path);
    if (n > MAX_GZ_BASE)
        return nullptr;
    char gz_path[MAX_GZ_BASE + 4];
    memcpy(gz_path, path, n);
    memcpy(gz_path + n, ".gz", 4);
    if (FILE* f = fopen(gz_path, mode))
        return stream_make(f, 0, STREAM_PLAIN_LIMIT, 1, gz_path);
    return nullptr;
}

Stream* stream_open_range(const char* path, long offset, int size, int gzip, const char* name)
{
    assert(offset >= 0 && size >= 0);
    FILE* f = fopen(path, "rb");
    if (!f)
        return nullptr;
    // With offset 4096 and size 100, stream position 0 is file byte 4096 and reading stops after
    // 100 bytes. For gzip data, size counts compressed bytes.
    if (fseek(f, offset, SEEK_SET) != 0) {
        fclose(f);
        return nullptr;
    }
    Stream* s = stream_make(f, offset, size, gzip, name);
    return s;
}

Stream* stream_open(const char* name, const char* mode)
{
    assert(name && mode);
    // A leading '@' marks a data name, which goes to the vfs without the mark.
    if (name[0] == '@')
        return vfs_open_data_name(name + 1, mode);
    return stream_open_plain(name, mode);
}

int stream_close(Stream* s)
{
    if (!s)
        return 0;
    // Buffered output may fail only when fclose writes it out, so its result counts as well as any
    // earlier error. The stream is freed in either case.
    const int closed = fclose(s->file) == 0;
    const int ok = closed && !s->error;
    stream_free(s);
    return ok;
}

// ---- reading --------------------------------------------------------------------------

namespace {

// The next byte; -1 at the end or on an error. Inlined into the formatted reader, which
// takes every byte of a text file through it.
inline int next_byte(Stream* s)
{
    // Comes before the limit test: when the last byte of a range has been peeked, position already
    // equals limit, yet that byte is still due. It was counted when first read, so position stays.
    if (s->pushback >= 0) {
        const int c = s->pushback;
        s->pushback = -1;
        return c;
    }
    // Ends a range at its own last byte although the underlying file may go on.
    if (s->position >= s->limit)
        return -1;
    if (!s->gz) {
        // A stream belongs to one thread at a time: the per-character lock of getc would
        // only slow the formatted reading of large text files (learned lines).
        const int c = getc_unlocked(s->file);
        if (c == EOF) {
            if (ferror(s->file))
                stream_fail(s, "read error");
            return -1;
        }
        ++s->position;
        return c;
    }
    StreamGzip* g = s->gz;
    if (g->out_read < g->out_end) {
        ++s->position;
        return g->out[g->out_read++];
    }
    unsigned char b;
    if (gz_read(s, &b, 1) != 1)
        return -1;
    ++s->position;
    return b;
}

} // namespace

int stream_getc(Stream* s)
{
    return next_byte(s);
}

char* stream_gets(Stream* s, char* buffer, int size)
{
    assert(size >= 1);
    // Keeps the newline and stores at most size - 1 bytes: with size 4, "abcdef" and a newline
    // arrive as "abc", "def" and the newline alone. A last line without a newline is still
    // returned; null comes only when no byte was left.
    int n = 0;
    while (n < size - 1) {
        const int c = stream_getc(s);
        if (c < 0) {
            if (n == 0) {
                buffer[0] = 0;
                return nullptr;
            }
            break;
        }
        buffer[n++] = char(c);
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
    return buffer;
}

int stream_read(Stream* s, void* buffer, int count)
{
    assert(count >= 0);
    unsigned char* dst = static_cast<unsigned char*>(buffer);
    int done = 0;
    if (count == 0)
        return 0;
    // The looked-ahead byte comes first and does not move position, which already includes it.
    if (s->pushback >= 0) {
        dst[done++] = static_cast<unsigned char>(s->pushback);
        s->pushback = -1;
    }
    long want = count - done;
    // With limit 100 and position 90, a request for 20 is cut to 10.
    if (want > s->limit - s->position)
        want = s->limit - s->position;
    if (want > 0) {
        const size_t got = source_read(s, dst + done, size_t(want));
        s->position += long(got);
        done += int(got);
    }
    return done;
}

// ---- formatted reading ----------------------------------------------------------------

namespace {

// State of one stream_scanf call. The look-ahead byte itself lives in the Stream, not here, so it
// survives the end of the call.
struct Scan {
    Stream* s;
    long consumed; // bytes this call took from the stream
    long budget;   // bytes the current conversion may still take
};

int scan_peek(Scan& sc)
{
    Stream* s = sc.s;
    // The byte stays in pushback until scan_take. Reading "12,5" with %d thus leaves the comma for
    // the next conversion, the next call or a plain stream_getc.
    if (s->pushback < 0) {
        const int c = next_byte(s);
        if (c < 0)
            return -1;
        s->pushback = c;
    }
    return s->pushback;
}

void scan_take(Scan& sc)
{
    // Needs a preceding successful peek; it discards the peeked byte and charges it to the field
    // width.
    sc.s->pushback = -1;
    ++sc.consumed;
    --sc.budget;
}

// The next byte when the conversion may still take one, else -1.
int scan_next(Scan& sc)
{
    return sc.budget > 0 ? scan_peek(sc) : -1;
}

// isspace of the "C" locale, the only one the program runs in, without a library call
// for every byte of a large text file.
bool scan_is_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void scan_skip_space(Scan& sc)
{
    int c;
    while ((c = scan_peek(sc)) >= 0 && scan_is_space(c)) {
        // Skipped space counts for %n but not against the budget, so a width applies from the
        // first character that is not space.
        sc.s->pushback = -1;
        ++sc.consumed;
    }
}

int digit_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Above every base in use (8, 10, 16), so any other character ends the number.
    return 99;
}

// Reads an integer; base 0 takes it from the prefix. Overflow wraps (unsigned arithmetic)
// instead of running into undefined behaviour.
int scan_integer(Scan& sc, int base, uint64_t* out)
{
    bool negative = false;
    bool any = false;
    int c = scan_next(sc);
    if (c == '+' || c == '-') {
        negative = c == '-';
        scan_take(sc);
    }
    if (base == 0) {
        base = 10;
        if (scan_next(sc) == '0') {
            // The leading 0 is a digit by itself, so any is set at once: "0" gives 0 with no
            // further digits, "017" reads as octal 15, and "0x1F" goes on in base 16 to 1 * 16 +
            // 15 = 31.
            scan_take(sc);
            any = true;
            base = 8;
            c = scan_next(sc);
            if (c == 'x' || c == 'X') {
                scan_take(sc);
                base = 16;
            }
        }
    }
    uint64_t v = 0;
    while ((c = scan_next(sc)) >= 0 && digit_value(c) < base) {
        v = v * uint64_t(base) + uint64_t(digit_value(c));
        scan_take(sc);
        any = true;
    }
    if (!any)
        return 0;
    *out = negative ? uint64_t(0) - v : v;
    return 1;
}

int scan_float(Scan& sc, long double* out)
{
    // The two callbacks make the decimal parser obey the field width and keep the consumed count
    // right.
    return stream_read_decimal([&sc] { return scan_next(sc); }, [&sc] { scan_take(sc); }, out);
}

} // namespace

long double stream_decimal_value(long double mantissa, long exponent, bool negative)
{
    static const long double powers[] = { 1e1L, 1e2L, 1e4L, 1e8L, 1e16L, 1e32L, 1e64L,
        1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L };
    // 8191 sets all 13 bits the table covers. Without the clamp an exponent of 8192 would have
    // none of those bits set and would scale by 1.
    const long max_exponent = (1L << 13) - 1;
    long magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude > max_exponent)
        magnitude = max_exponent;
    // The power is built from the exponent's binary digits: 13 = 1 + 4 + 8 multiplies 1e1, 1e4 and
    // 1e8. Negative exponents divide by it, as powers of ten below 1 have no exact binary form.
    long double power = 1;
    // The same products in the same order, without visiting the bits above the highest.
    for (int bit = 0; bit < 13 && (magnitude >> bit) != 0; ++bit)
        if (magnitude & (1L << bit))
            power *= powers[bit];
    // Zero stays zero: with a huge exponent the power overflows to infinity, and 0 * inf
    // would be NaN.
    long double v = mantissa == 0 ? 0 : exponent < 0 ? mantissa / power : mantissa * power;
    return negative ? -v : v;
}

namespace {

int scan(Stream* s, const char* format, va_list args)
{
    // Returns the number of values stored, or -1 when input ends before the first one. A literal
    // character that does not match returns -1 too, even after values were stored.
    Scan sc { s, 0, LONG_MAX };
    int stored = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(format);
    while (*p) {
        if (scan_is_space(*p)) {
            while (scan_is_space(*p))
                ++p;
            scan_skip_space(sc);
            continue;
        }
        if (*p != '%' || p[1] == '%') {
            // "%%" is matched as one literal percent sign: p moves by 2 and p[-1] is the second
            // one. Literals skip no space in the input.
            p += *p == '%' ? 2 : 1;
            const int expected = p[-1];
            sc.budget = LONG_MAX;
            if (scan_peek(sc) != expected)
                return -1;
            scan_take(sc);
            continue;
        }
        ++p;
        bool suppress = false;
        long width = 0;
        int size = 0; // 'h', 'l', or 'L' for long double
        // Accepts star, width digits and size letters in any order; a second l turns into L. The
        // width stops growing at 100000000, so it cannot overflow.
        for (;; ++p) {
            if (*p == '*')
                suppress = true;
            else if (*p >= '0' && *p <= '9')
                width = width < 100000000 ? width * 10 + (*p - '0') : width;
            else if (*p == 'h')
                size = 'h';
            else if (*p == 'l')
                size = size == 'l' ? 'L' : 'l';
            else if (*p == 'L' || *p == 'q')
                size = 'L';
            else
                break;
        }
        const int conversion = *p;
        if (!conversion)
            return stored;
        ++p;
        sc.budget = width > 0 ? width : LONG_MAX;
        // Separates running out of input from input that does not fit: the first gives -1 if
        // nothing was stored yet, the second gives the count so far.
        const int at_end = stored ? stored : -1;
        switch (conversion) {
        // Stores the bytes taken by this call so far and does not raise the returned count.
        case 'n':
            if (!suppress) {
                if (size == 'h')
                    *va_arg(args, short*) = short(sc.consumed);
                else
                    *va_arg(args, int*) = int(sc.consumed);
            }
            break;
        case 'd': case 'i': case 'o': case 'x': case 'X': {
            scan_skip_space(sc);
            if (scan_peek(sc) < 0)
                return at_end;
            const int base = conversion == 'd' ? 10 : conversion == 'i' ? 0 : conversion == 'o' ? 8 : 16;
            uint64_t v;
            if (!scan_integer(sc, base, &v))
                return stored;
            // The target is a short with h and an int for every other size, %ld included. "-1"
            // arrives as 2^64 - 1, and its low 32 bits give back -1.
            if (!suppress) {
                if (size == 'h')
                    *va_arg(args, short*) = short(uint16_t(v));
                else
                    *va_arg(args, int*) = int(uint32_t(v));
                ++stored;
            }
            break;
        }
        case 'f': {
            scan_skip_space(sc);
            if (scan_peek(sc) < 0)
                return at_end;
            long double v;
            if (!scan_float(sc, &v))
                return stored;
            if (!suppress) {
                if (size == 'L')
                    *va_arg(args, long double*) = v;
                else if (size == 'l')
                    *va_arg(args, double*) = double(v);
                else
                    *va_arg(args, float*) = float(v);
                ++stored;
            }
            break;
        }
        // Without a width nothing bounds the word, so the caller's buffer must fit the longest
        // one; with a width it needs width + 1 bytes.
        case 's': {
            scan_skip_space(sc);
            if (scan_peek(sc) < 0)
                return at_end;
            char* dst = suppress ? nullptr : va_arg(args, char*);
            int c;
            long n = 0;
            while ((c = scan_next(sc)) >= 0 && !scan_is_space(c)) {
                if (dst)
                    dst[n] = char(c);
                ++n;
                scan_take(sc);
            }
            if (dst) {
                dst[n] = 0;
                ++stored;
            }
            break;
        }
        case 'c': {
            // Reads exactly the width, 1 by default, with no space skipped and no closing zero. If
            // input ends midway, the bytes before that are already in the buffer.
            char* dst = suppress ? nullptr : va_arg(args, char*);
            const long n = width > 0 ? width : 1;
            for (long i = 0; i < n; ++i) {
                const int c = scan_peek(sc);
                if (c < 0)
                    return at_end;
                if (dst)
                    dst[i] = char(c);
                scan_take(sc);
            }
            if (dst)
                ++stored;
            break;
        }
        case '[': {
            bool member[256] = {};
            bool negate = false;
            if (*p == '^') {
                negate = true;
                ++p;
            }
            // A bracket directly after the opening, or after the caret, is a member and does not
            // close the set.
            if (*p == ']') {
                member[static_cast<unsigned char>(']')] = true;
                ++p;
            }
            while (*p && *p != ']') {
                // A dash makes a range only between two characters: "[a-c-]" holds a, b, c and the
                // dash itself, as the last dash stands before the closing bracket.
                if (p[1] == '-' && p[2] && p[2] != ']') {
                    for (int c = p[0]; c <= p[2]; ++c)
                        member[c] = true;
                    p += 3;
                } else {
                    member[*p++] = true;
                }
            }
            if (*p != ']')
                return stored;
            ++p;
            if (scan_peek(sc) < 0)
                return at_end;
            char* dst = suppress ? nullptr : va_arg(args, char*);
            int c;
            long n = 0;
            // One comparison serves both kinds of set: in a negated set the listed characters are
            // those that stop it.
            while ((c = scan_next(sc)) >= 0 && member[c] != negate) {
                if (dst)
                    dst[n] = char(c);
                ++n;
                scan_take(sc);
            }
            // A set must match at least one byte; otherwise the target stays untouched and the
            // scan ends.
            if (n == 0)
                return stored;
            if (dst) {
                dst[n] = 0;
                ++stored;
            }
            break;
        }
        // Any other letter, such as u, e or g, ends the scan with the count so far.
        default:
            return stored;
        }
    }
    return stored;
}

} // namespace

int stream_scanf(Stream* s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = scan(s, format, args);
    va_end(args);
    return r;
}

// ---- writing --------------------------------------------------------------------------

int stream_putc(Stream* s, int byte)
{
    // The writers go straight to the FILE; neither position nor limit takes part. Here success is
    // 1 and failure 0, unlike stream_puts, which passes on the result of fputs.
    if (fputc(byte, s->file) == EOF) {
        stream_fail(s, "write error");
        return 0;
    }
    return 1;
}

int stream_puts(Stream* s, const char* text)
{
    const int r = fputs(text, s->file);
    if (r == EOF)
        stream_fail(s, "write error");
    return r;
}

int stream_write(Stream* s, const void* data, int count)
{
    assert(count >= 0);
    const size_t n = fwrite(data, 1, size_t(count), s->file);
    // A short write marks the stream as failed, but the count actually written is still returned.
    if (n < size_t(count))
        stream_fail(s, "write error");
    return int(n);
}

int stream_printf(Stream* s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = vfprintf(s->file, format, args);
    va_end(args);
    if (r < 0)
        stream_fail(s, "write error");
    return r;
}

int stream_flush(Stream* s)
{
    // Errors of earlier buffered writes may show up only here.
    const int r = fflush(s->file);
    if (r != 0)
        stream_fail(s, "write error");
    return r;
}

// ---- position and state ---------------------------------------------------------------

int stream_seek(Stream* s, long offset)
{
    // Inflation only runs forward, so gzip streams refuse to seek. An offset equal to limit is
    // refused too: a range of 100 bytes accepts 0 to 99.
    if (s->gz || offset < 0 || offset >= s->limit)
        return 0;
    if (fseek(s->file, s->base + offset, SEEK_SET) != 0)
        return 0;
    // The looked-ahead byte belongs to the old place and would otherwise be delivered first. A
    // failed seek returns before this and leaves both fields as they were.
    s->pushback = -1;
    s->position = offset;
    return 1;
}

int stream_error(const Stream* s) { return s->error; }
int stream_is_gzip(const Stream* s) { return s->gz != nullptr; }
