#pragma once

// A promise of the code under fuzzing. Unlike assert it holds in every build type, and a broken
// one aborts, so libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void(0) : FuzzCheck::fail(#condition, __FILE__, __LINE__))

class FuzzCheck
{
public:
    [[noreturn]] static void fail(const char *condition, const char *file, int line);
};
