#pragma once

namespace velmira {

// Asks for the memory at p ahead of its use: walks over millions of records that lie apart
// in the raw frame log hide the wait for memory this way. A hint only; p need not be valid.
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

}  // namespace velmira
