#pragma once

// One version of a hot loop per vector width, chosen when the library loads. ThreadSanitizer
// (clang 14) instruments that choice, which runs before its runtime is up and crashes, so its
// builds keep the default version only.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GREYLAG_SINGLE_VERSION 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define GREYLAG_SINGLE_VERSION 1
#endif

#if GREYLAG_SINGLE_VERSION
#define GREYLAG_VECTOR_CLONES
#else
#define GREYLAG_VECTOR_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#endif
