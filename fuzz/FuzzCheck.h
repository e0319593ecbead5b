// What the fuzz targets share: a property check that stops the run with the failed condition.
#pragma once

#include <cstdio>
#include <cstdlib>

// libFuzzer saves the input that led to the abort as a crash file.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
