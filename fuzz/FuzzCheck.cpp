/*
 * Reports a broken FUZZ_CHECK condition with its source position, then aborts.
 */
#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

void FuzzCheck::fail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, condition);
    std::abort();
}
