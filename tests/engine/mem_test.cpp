/*
 * Checks that the allocation helpers return usable blocks that free() accepts, and that a failed
 * request ends the process with status 1. The failing calls run in death-test children, so the
 * hooks they install never reach the parent process.
 */
#include "engine/mem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// A huge request must come back as null, as from the plain allocator, instead of ending
// the process inside the sanitizer.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace {

void close_audio_hook()
{
    fputs("audio closed\n", stderr);
}

void close_window_hook()
{
    fputs("window closed\n", stderr);
}

const MemHooks PRINTING_HOOKS = { close_audio_hook, close_window_hook };

// ASAN_OPTIONS overrides the default compiled in above, so a run can still make a huge request
// abort inside the sanitizer; the death tests then skip. An unset variable gives false.
bool asan_refuses_null()
{
    const char* options = getenv("ASAN_OPTIONS");
    return options && strstr(options, "allocator_may_return_null=0");
}

// Larger than any allocator grants, but not past PTRDIFF_MAX, which compilers flag.
volatile size_t huge_size = SIZE_MAX / 2;

} // namespace

TEST(MemAllocOrDie, ReturnsUsableMemory)
{
    char* p = static_cast<char*>(mem_alloc_or_die(100));
    ASSERT_NE(p, nullptr);
    memset(p, 1, 100);
    free(p);
    char* copy = mem_strdup_or_die("bike.png");
    EXPECT_STREQ(copy, "bike.png");
    free(copy);
}

TEST(MemAllocOrDieDeathTest, ExhaustedMemoryClosesAudioAndWindowThenBoxesAndExitsOne)
{
    if (asan_refuses_null())
        GTEST_SKIP() << "ASAN_OPTIONS forbids null from the allocator";
    // Re-executes the test binary for the child instead of only forking, so no half-copied thread
    // state is carried into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern lets other stderr lines come first, but fixes audio before window and the error
    // last.
    EXPECT_EXIT(
        {
            mem_set_hooks(&PRINTING_HOOKS);
            mem_alloc_or_die(huge_size);
        },
        testing::ExitedWithCode(1), "(^|\n)audio closed\nwindow closed\nError: Out of virtual memory\n$");
}

TEST(MemAllocOrDieDeathTest, WithoutHooksStillBoxesAndExitsOne)
{
    if (asan_refuses_null())
        GTEST_SKIP() << "ASAN_OPTIONS forbids null from the allocator";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            mem_set_hooks(nullptr);
            mem_alloc_or_die(huge_size);
        },
        testing::ExitedWithCode(1), "(^|\n)Error: Out of virtual memory\n$");
}
