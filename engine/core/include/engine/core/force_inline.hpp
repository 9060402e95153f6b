#pragma once

// Inlines a small function into a caller the compiler would otherwise find
// too large to take it: a hot callback inside a big parser loop.
#if defined(_MSC_VER)
#define ENGINE_FORCE_INLINE __forceinline
#elif defined(__GNUC__)
#define ENGINE_FORCE_INLINE [[gnu::always_inline]] inline
#else
#define ENGINE_FORCE_INLINE inline
#endif
