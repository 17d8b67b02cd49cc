// gl_context.h: the OpenGL context of gl tests: Mesa (llvmpipe) through EGL on the
// surfaceless platform, so no X server is needed. The context has no window of its own;
// a framebuffer object stands in for the window's back buffer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Opens the process's one desktop GL compatibility context and makes it current on the
// calling thread; later calls only report whether that worked. The context stays for the run.
bool gl_context_open();
const char* gl_context_error(); // why gl_context_open failed, "" otherwise

// An entry point beyond OpenGL 1.1, null when the driver lacks it.
void* gl_context_proc(const char* name);

// Replaces the drawing target with an RGBA8 + depth framebuffer of w x h pixels, bound,
// with the viewport set to it. False when framebuffer objects are missing.
bool gl_context_target(int width, int height);
// RGBA bytes of the current target, rows bottom-up as OpenGL returns them.
std::vector<uint8_t> gl_context_read_pixels(int width, int height);

// Base fixture for gl tests: opens the context (failing the test when it cannot), clears
// pending errors before each test and checks that none is left behind.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
