#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#ifdef _WIN32
#include <malloc.h>
#endif

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace velmira {

struct FreeDeleter {
    void operator()(void* p) const noexcept {
#ifdef _WIN32
        _aligned_free(p);
#else
        std::free(p);
#endif
    }
};

// Uninitialised storage for the large stores (raw frames, records), aligned to 2 MiB and,
// on Linux, marked for transparent huge pages. Loading a log touches hundreds of megabytes
// once; with 4 KiB pages the page faults alone cost more time than decoding.
// Throws std::bad_alloc when memory is exhausted.
template <typename T>
std::unique_ptr<T[], FreeDeleter> AllocateLargeBlock(std::size_t count) {
    constexpr std::size_t kAlign = std::size_t{2} << 20;
    std::size_t bytes = count * sizeof(T);
    if (bytes < kAlign) {
        // Too small for a huge page: a plain allocation wastes nothing.
#ifdef _WIN32
        void* small = _aligned_malloc(bytes == 0 ? 1 : bytes, alignof(std::max_align_t));
#else
        void* small = std::malloc(bytes == 0 ? 1 : bytes);
#endif
        if (small == nullptr) throw std::bad_alloc();
#ifdef __linux__
        // Blocks this large come from their own mapping; faulting their pages in with one
        // call spares a trap per page, as below, without rounding them up to a huge page.
        // Below glibc's threshold for a mapping of their own (128 KiB) blocks come from the
        // heap, whose pages are often in already: there the call costs more than the few
        // faults it spares, and a short log (each input of the fuzzer) makes two such blocks.
        constexpr std::size_t kPage = 4096;
        constexpr std::size_t kWorthPopulating = std::size_t{128} << 10;
        if (bytes >= kWorthPopulating) {
            const auto from = (reinterpret_cast<std::uintptr_t>(small) + kPage - 1) / kPage * kPage;
            const auto to = (reinterpret_cast<std::uintptr_t>(small) + bytes) / kPage * kPage;
            constexpr int kPopulateWriteAdvice = 23;  // MADV_POPULATE_WRITE
            if (to > from)
                ::madvise(reinterpret_cast<void*>(from), to - from, kPopulateWriteAdvice);
        }
#endif
        return std::unique_ptr<T[], FreeDeleter>(static_cast<T*>(small));
    }
    bytes = (bytes + kAlign - 1) / kAlign * kAlign;
#ifdef _WIN32
    void* p = _aligned_malloc(bytes, kAlign);
#else
    void* p = std::aligned_alloc(kAlign, bytes);
#endif
    if (p == nullptr) throw std::bad_alloc();
#ifdef __linux__
    ::madvise(p, bytes, MADV_HUGEPAGE);
    // Every block is filled soon after it is made. Faulting its pages in with one call costs
    // far less than a fault at each first touch, above all in a virtual machine, where every
    // fault is a trap to the host. Kernels before 5.14 refuse the advice, which is harmless.
    constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, missing from older headers
    ::madvise(p, bytes, kPopulateWrite);
#endif
    return std::unique_ptr<T[], FreeDeleter>(static_cast<T*>(p));
}

// An allocator of large blocks for a std::vector that grows by millions of elements: each of
// its buffers comes whole, in huge pages where the system allows, instead of a fault a page.
// The member names are those the standard gives an allocator.
// NOLINTBEGIN(readability-identifier-naming)
template <typename T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <typename U>
    explicit LargeBlockAllocator(const LargeBlockAllocator<U>& /*other*/) {}
    // Takes a count of elements; returns their storage. Throws std::bad_alloc.
    T* allocate(std::size_t n) { return AllocateLargeBlock<T>(n).release(); }
    void deallocate(T* p, std::size_t /*n*/) noexcept { FreeDeleter()(p); }
    friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
};
// NOLINTEND(readability-identifier-naming)

}  // namespace velmira
