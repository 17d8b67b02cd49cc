/*
 * Writes new contents to a temporary file beside the target and renames it into place only once
 * everything succeeded. The ok flag gathers the outcome of open, writes and close, and once
 * cleared it blocks the commit. A set closes all its files first, then renames them one by one and
 * keeps a record from which a failure can be undone.
 */
#include "engine/save_file.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/stream.h"

namespace {

void name_files(SaveFile* f, const char* target)
{
    f->target = target;
    f->temp = f->target + ".saving";
    f->stream = nullptr;
    f->ok = 1;
}

} // namespace

int save_file_open(SaveFile* f, const char* target)
{
    name_files(f, target);
    f->stream = stream_open(f->temp.c_str(), "wb");
    f->ok = f->stream != nullptr;
    return f->ok;
}

void save_file_prepare(SaveFile* f, const char* target)
{
    name_files(f, target);
}

// Failures stick: a later good write cannot set ok again.
int save_file_check(SaveFile* f, int wrote)
{
    f->ok = f->ok && wrote;
    return f->ok;
}

int save_file_close(SaveFile* f)
{
    if (f->stream) {
        // The close stands first in the expression so that it runs even after a failed write.
        f->ok = stream_close(f->stream) && f->ok;
        f->stream = nullptr;
    }
    return f->ok;
}

int save_file_commit(SaveFile* f)
{
    if (save_file_close(f) && rename(f->temp.c_str(), f->target.c_str()) == 0)
        return 1;
    f->ok = 0;
    remove(f->temp.c_str());
    return 0;
}

void save_file_discard(SaveFile* f)
{
    save_file_close(f);
    remove(f->temp.c_str());
}

SaveFile* save_set_open(SaveSet* set, const char* target)
{
    // The file joins the set before it is opened, so a failed open also fails the commit.
    set->files.emplace_back();
    SaveFile* f = &set->files.back();
    return save_file_open(f, target) ? f : nullptr;
}

SaveFile* save_set_prepare(SaveSet* set, const char* target)
{
    set->files.emplace_back();
    SaveFile* f = &set->files.back();
    save_file_prepare(f, target);
    return f;
}

int save_set_commit(SaveSet* set)
{
    set->failed = nullptr;
    // Every file is closed even after a failure; the first one that failed is reported.
    for (SaveFile& f : set->files)
        if (!save_file_close(&f) && !set->failed)
            set->failed = &f;
    if (set->failed) {
        save_set_discard(set);
        return 0;
    }
    // What has been done so far, so that a failure half-way can be undone in reverse.
    struct Step {
        const SaveFile* file;
        bool kept; // the old target was moved to target + ".kept"
    };
    std::vector<Step> done;
    for (SaveFile& f : set->files) {
        const std::string kept = f.target + ".kept";
        // Moving the old file aside is also how its existence is learnt: no old file is
        // the one failure that lets the commit go on.
        errno = 0;
        const bool had_old = rename(f.target.c_str(), kept.c_str()) == 0;
        bool moved = had_old || errno == ENOENT;
        if (moved && rename(f.temp.c_str(), f.target.c_str()) != 0) {
            if (had_old)
                rename(kept.c_str(), f.target.c_str());
            moved = false;
        }
        if (!moved) {
            set->failed = &f;
            // Newest first, undoing the renames in the reverse of their order.
            for (auto step = done.rbegin(); step != done.rend(); ++step) {
                const SaveFile* g = step->file;
                if (step->kept)
                    rename((g->target + ".kept").c_str(), g->target.c_str());
                else
                    remove(g->target.c_str());
            }
            save_set_discard(set);
            return 0;
        }
        done.push_back({ &f, had_old });
    }
    // The old copies go only now, when no rename can fail any more.
    for (const Step& step : done)
        if (step.kept)
            remove((step.file->target + ".kept").c_str());
    return 1;
}

void save_set_discard(SaveSet* set)
{
    for (SaveFile& f : set->files)
        save_file_discard(&f);
}
