/*
 * Finds game files by data name across an ordered list of folders and the ".saf" archives inside
 * them. The folder list and the file index are built on first use and kept until vfs_reset. An
 * open tries the plain file in each folder first and, for reading, falls back to the index, which
 * ignores case and also accepts a ".gz" version. Position in the folder list is the priority
 * throughout: lower numbers win, and archives are numbered after the real folders.
 */
#include "engine/vfs.h"

#include "engine/ripemd160.h"
#include "engine/stream_internal.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "engine/vfs_internal.h"
#include "platform/host/host_fs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

const char* const VFS_GAME_DATA_DIGEST = "c91dd8f45f3fbddbb1981ea3cfed64a18a4466d0";

namespace {

// LOG_REQUEST_MAX bounds the TALC_LOGFILE text in vfs_check_game_data; a longer one is left out
// whole, because a clipped one would name another file.
enum { HOST_PATH_BYTES = 4096, LOG_REQUEST_MAX = 1023 };

// In order of priority. Entry 0 is the user folder when the host reports one, otherwise the game
// folder; it is also where renames of '@' names and the log file go.
char* data_folders[VFS_MAX_FOLDERS];
int data_folder_count;
bool folders_built;

// The index owns the path and name strings of its entries. file_names is a separate array that
// borrows those names, so it must not outlive the index.
GrowArray file_index;
const char** file_names;
bool file_index_built;

// Adds folder (normalised, ending in '/') to the list.
void add_folder(const char* path)
{
    char* f = vfs_join_path(path, "/");
    if (f)
        data_folders[data_folder_count++] = f;
}

void build_folders()
{
    if (folders_built)
        return;
    // Raised before the work, so a failed build is not tried again until vfs_reset.
    folders_built = true;
    char buf[HOST_PATH_BYTES];
    if (host_fs_user_folder(buf, sizeof buf))
        add_folder(buf);
    // An empty QB_HOME would make the whole file system the game folder; treat it as unset.
    const char* home = getenv("QB_HOME");
    if (home && *home)
        add_folder(home);
    else if (host_fs_program_folder(buf, sizeof buf))
        add_folder(buf);
}

// ASCII letters only, so matching does not change with the locale.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_letters(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Copies text with runs of '/' made one.
char* copy_collapsed(const char* text, size_t n)
{
    char* out = static_cast<char*>(malloc(n + 1));
    if (!out)
        return nullptr;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
        if (text[i] != '/' || k == 0 || out[k - 1] != '/')
            out[k++] = text[i];
    out[k] = 0;
    return out;
}

VfsEntry* entries() { return talc_array_items<VfsEntry>(&file_index); }

// Names compare by byte, case included; equal names go by folder number, which puts the entry that
// should win first. The stable sort keeps a name repeated within one archive in header order.
bool entry_less(const VfsEntry& a, const VfsEntry& b)
{
    const int c = strcmp(a.name, b.name);
    return c != 0 ? c < 0 : a.folder < b.folder;
}

void sort_index()
{
    std::stable_sort(entries(), entries() + file_index.count, entry_less);
}

// prefix is the length of the folder text with its final '/': for "/g/" it is 3, which turns
// "/g/a/b.png" into the name "a/b.png".
struct WalkContext { int folder; size_t prefix; };

void add_walked_file(const char* path, int64_t size, void* context)
{
    const WalkContext* w = static_cast<const WalkContext*>(context);
    VfsEntry e {};
    e.path = strdup(path);
    e.name = strdup(path + w->prefix);
    e.size = size > INT_MAX ? INT_MAX : int(size);
    e.folder = w->folder;
    // An entry goes in complete or not at all; free accepts whichever string is null.
    if (!e.path || !e.name || !talc_array_append(&file_index, &e)) {
        free(e.path);
        free(e.name);
    }
}

struct PendingMember { char* name; long size; };

// Reads one header line of at most VFS_SAF_MAX_LINE bytes including its '\n'. Returns the
// byte length, or 0 when the line is cut by the end of the file or is too long.
size_t read_header_line(FILE* f, char* line)
{
    // The buffer needs VFS_SAF_MAX_LINE + 1 bytes, since the terminator follows a line of full
    // length.
    size_t n = 0;
    while (n < VFS_SAF_MAX_LINE) {
        const int c = getc(f);
        if (c == EOF)
            return 0;
        line[n++] = char(c);
        if (c == '\n') {
            line[n] = 0;
            return n;
        }
    }
    return 0;
}

// Reads the header of an archive and adds its members; a malformed or unreadable header
// drops the whole archive.
void add_archive(const char* path, int folder)
{
    // The header is lines of size, one separator and name, closed by "-"; the members' bytes
    // follow in the same order. Offsets depend on the header's length, so members are collected
    // first and indexed after. For "5 a.txt", "3 b.txt" and "-" the header takes 8 + 8 + 2 = 18
    // bytes: a.txt starts at 18, b.txt at 23, and the file must have at least 26.
    FILE* f = fopen(path, "rb");
    if (!f)
        return;
    long file_size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        file_size = ftell(f);
    std::vector<PendingMember> members;
    bool good = file_size >= 0 && fseek(f, 0, SEEK_SET) == 0;
    int64_t header_bytes = 0;
    bool ended = false;
    char line[VFS_SAF_MAX_LINE + 1];
    while (good && !ended) {
        const size_t n = read_header_line(f, line);
        // A zero byte inside the line would end it early for strtol and strlen, so it counts as
        // malformed.
        if (n == 0 || memchr(line, 0, n)) {
            good = false;
            break;
        }
        header_bytes += int64_t(n);
        if (strcmp(line, "-\n") == 0) {
            ended = true;
            break;
        }
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a
        // good size.
        errno = 0;
        const long size = strtol(line, &end, 10);
        // A size must be a number of 0..2^31-1 bytes, followed by one separator and a name.
        if (end == line || errno == ERANGE || size < 0 || size > INT32_MAX || *end == '\n'
            || end[1] == '\n') {
            good = false;
            break;
        }
        const char* name = end + 1;
        // The length less one drops the '\n'.
        char* copy = copy_collapsed(name, strlen(name) - 1);
        if (!copy) {
            good = false;
            break;
        }
        members.push_back({ copy, size });
    }
    fclose(f);
    int64_t offset = header_bytes;
    if (good) {
        // Summed in 64 bits, as several sizes near 2^31 would pass the range of an int. Bytes left
        // over after the last member are allowed.
        for (PendingMember& m : members)
            offset += m.size;
        good = offset <= file_size;
    }
    offset = header_bytes;
    // Runs for a rejected archive too: the null path then sends each collected name to free. The
    // offset advances even when an entry is not added, so later members keep their places.
    for (PendingMember& m : members) {
        VfsEntry e {};
        e.path = good ? strdup(path) : nullptr;
        e.name = m.name;
        e.offset = long(offset);
        e.size = int(m.size);
        e.folder = folder;
        offset += m.size;
        if (!e.path || !talc_array_append(&file_index, &e)) {
            free(e.path);
            free(e.name);
        }
    }
}

void build_index()
{
    if (file_index_built)
        return;
    file_index_built = true;
    build_folders();
    if (!talc_array_init(&file_index, sizeof(VfsEntry)))
        return;
    for (int i = 0; i < data_folder_count; ++i) {
        WalkContext w { i, strlen(data_folders[i]) };
        host_fs_walk(data_folders[i], add_walked_file, &w);
    }
    // Sorting before the archives are read makes their order follow their names, not the order of
    // the walk.
    sort_index();
    // The count is fixed here because add_archive appends to the same array; an archive stored
    // inside an archive is therefore not opened.
    const int walked = file_index.count;
    int ordinal = 0;
    for (int i = 0; i < walked; ++i) {
        const VfsEntry& e = entries()[i];
        if (strlen(e.name) <= 4 || !string_ends_with(e.name, ".saf"))
            continue;
        char* path = strdup(e.path);
        // With two folders the archives get numbers 2, 3 and so on, so a loose file beats an
        // archived one of the same name, and an earlier archive beats a later one. A dropped
        // archive still uses up its number.
        if (path)
            add_archive(path, data_folder_count + ordinal);
        free(path);
        ++ordinal;
    }
    // The members were appended at the end; the removal of duplicates below needs equal names side
    // by side.
    sort_index();
    file_names = static_cast<const char**>(malloc(sizeof(char*) * size_t(file_index.count + 1)));
    if (!file_names)
        return;
    int k = 0;
    for (int i = 0; i < file_index.count; ++i)
        if (k == 0 || strcmp(file_names[k - 1], entries()[i].name) != 0)
            file_names[k++] = entries()[i].name;
    file_names[k] = nullptr;
}

// folder + relative, normalised, or null when it would pass VFS_MAX_JOINED_PATH.
char* join_bounded(const char* folder, const char* relative)
{
    char* p = vfs_join_path(folder, relative);
    // Measured after joining, so doubled slashes do not count towards the limit.
    if (p && strlen(p) > VFS_MAX_JOINED_PATH) {
        talc_log_printf("Path too long: '%.900s'\n", p);
        free(p);
        return nullptr;
    }
    return p;
}

// A data name in folder 0, or a plain path as given (copied).
char* rename_path(const char* name)
{
    if (name[0] != '@')
        return strdup(name);
    const char* folder = vfs_data_folder(0);
    return folder ? join_bounded(folder, name + 1) : nullptr;
}

} // namespace

// ---- start-up -------------------------------------------------------------------------

int vfs_check_game_data()
{
    build_folders();
    if (data_folder_count > 0) {
        stream_make_parent_folders(data_folders[0]);
        const size_t n = strlen(data_folders[0]);
        if (n + strlen("TALC_LOGFILE=lastlog.txt") <= LOG_REQUEST_MAX)
            talc_log_printf("TALC_LOGFILE=%slastlog.txt", data_folders[0]);
    }
    // A folder whose zzzz.saf is absent or does not match is passed over, and the next one is
    // tried.
    for (int i = 0; i < data_folder_count; ++i) {
        char* path = vfs_join_path(data_folders[i], "zzzz.saf");
        FILE* f = path ? fopen(path, "rb") : nullptr;
        free(path);
        if (!f)
            continue;
        Ripemd160State st;
        ripemd160_init(&st);
        unsigned char block[256];
        size_t total = 0, n;
        // The limit is tested between blocks, so the hashed length rounds up to a multiple of 256
        // unless the file ends first. Changing the block size can change the digest.
        while (total < VFS_CHECK_BYTES && (n = fread(block, 1, sizeof block, f)) > 0) {
            ripemd160_update(&st, block, n);
            total += n;
        }
        fclose(f);
        ripemd160_final(&st);
        if (ripemd160_matches_hex(VFS_GAME_DATA_DIGEST, st.digest))
            return 1;
    }
    return 0;
}

// ---- queries --------------------------------------------------------------------------

const char* vfs_data_folder(int i)
{
    build_folders();
    return i >= 0 && i < data_folder_count ? data_folders[i] : nullptr;
}

int vfs_data_folder_count()
{
    build_folders();
    return data_folder_count;
}

const char* const* vfs_list_files()
{
    build_index();
    return file_names;
}

const GrowArray* vfs_file_index()
{
    build_index();
    return &file_index;
}

Stream* vfs_open_data_name(const char* relative, const char* mode)
{
    // The index is a snapshot taken at the first data-name open, whatever its mode, so a
    // file this run writes is never listed, however the opens and lists are ordered.
    build_index();
    // The first folder where the open succeeds wins, for writing as well as reading.
    for (int i = 0; i < data_folder_count; ++i) {
        char* path = join_bounded(data_folders[i], relative);
        if (!path)
            continue;
        Stream* s = stream_open_plain(path, mode);
        free(path);
        if (s)
            return s;
    }
    if (!stream_is_read_mode(mode))
        return nullptr;
    // Joining with an empty text brings the name to the index's form: '\' becomes '/' and runs of
    // '/' become one.
    char* want = vfs_join_path(relative, "");
    if (!want)
        return nullptr;
    const size_t n = strlen(want);
    Stream* s = nullptr;
    for (int i = 0; i < file_index.count; ++i) {
        const VfsEntry& e = entries()[i];
        const size_t en = strlen(e.name);
        // Compares the common length first, then the lengths decide: "a/b.txt" has 7 characters,
        // so an entry of 7 is exact and one of 10 ending in ".gz" is the compressed version. The
        // first match ends the search, even if opening it fails.
        if (!same_letters(e.name, want, n < en ? n : en))
            continue;
        const bool exact = en == n;
        const bool gz = en == n + 3 && same_letters(e.name + n, ".gz", 3);
        if (exact || gz) {
            s = stream_open_range(e.path, e.offset, e.size, gz ? 1 : 0, e.name);
            break;
        }
    }
    free(want);
    return s;
}

// ---- editing --------------------------------------------------------------------------

int vfs_rename(const char* old_name, const char* new_name)
{
    char* from = rename_path(old_name);
    char* to = rename_path(new_name);
    int ok = from && to && host_fs_rename_noreplace(from, to);
    // errno means something only if the host call was made; when either path is null the message
    // says "bad name" instead.
    if (!ok)
        talc_log_printf("Can't rename '%.500s' to '%.500s': %s\n", old_name, new_name,
            from && to ? strerror(errno) : "bad name");
    free(from);
    free(to);
    return ok;
}

int vfs_open_user_folder()
{
    const char* folder = vfs_data_folder(0);
    if (!folder)
        return 0;
    stream_make_parent_folders(folder);
    char* path = strdup(folder);
    if (!path)
        return 0;
    size_t n = strlen(path);
    // The final '/' is removed, but a path that is just "/" is kept.
    while (n > 1 && path[n - 1] == '/')
        path[--n] = 0;
    const int ok = host_fs_open_in_desktop(path);
    if (!ok)
        talc_log_printf("Can't open folder '%.900s'\n", path);
    free(path);
    return ok;
}

// ---- helpers --------------------------------------------------------------------------

char* vfs_join_path(const char* a, const char* b)
{
    // Null passes through, so the result of a failed join can be given to another one. The caller
    // frees what is returned.
    if (!a || !b)
        return nullptr;
    const size_t na = strlen(a), nb = strlen(b);
    char* out = static_cast<char*>(malloc(na + nb + 1));
    if (!out)
        return nullptr;
    size_t k = 0;
    // Both texts are read as one, so a '/' on each side of the seam also becomes one: "a/" and
    // "/b" give "a/b".
    for (size_t i = 0; i < na + nb; ++i) {
        char c = i < na ? a[i] : b[i - na];
        if (c == '\\')
            c = '/';
        if (c == '/' && k > 0 && out[k - 1] == '/')
            continue;
        out[k++] = c;
    }
    out[k] = 0;
    return out;
}

void vfs_reset()
{
    // The strings go before the array that holds their pointers. Anything obtained earlier from
    // vfs_data_folder, vfs_list_files or vfs_file_index is invalid after this.
    if (file_index_built && file_index.data) {
        for (int i = 0; i < file_index.count; ++i) {
            free(entries()[i].path);
            free(entries()[i].name);
        }
        talc_array_free(&file_index);
    }
    file_index = GrowArray {};
    free(file_names);
    file_names = nullptr;
    file_index_built = false;
    for (int i = 0; i < data_folder_count; ++i)
        free(data_folders[i]);
    data_folder_count = 0;
    // With both flags down the next query builds everything again, reading QB_HOME and the folders
    // anew.
    folders_built = false;
}
