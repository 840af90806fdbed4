#pragma once

// A failed invariant ends the run with the line that failed, so libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

#define CHECK(cond)                                                                       \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #cond);       \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
