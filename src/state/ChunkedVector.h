#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "state/LargeBlock.h"

namespace velmira {

// An append-only sequence stored in fixed-size chunks. Unlike std::vector it never
// copies what it already holds when it grows, so a store of millions of records
// needs no transient second copy, and references stay valid while appending.
// T must be trivially copyable: chunks are raw storage, and EmplaceBack hands out a
// value-initialised element.
template <typename T, std::size_t ChunkShift = 16>
class ChunkedVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    static constexpr std::size_t kChunkSize = std::size_t{1} << ChunkShift;

    // Appends a default-constructed element and returns it.
    T& EmplaceBack() {
        if (size_ == chunks_.size() * kChunkSize)
            chunks_.push_back(AllocateLargeBlock<T>(kChunkSize));
        const std::size_t i = size_++;
        return *::new (&chunks_[i >> ChunkShift][i & (kChunkSize - 1)]) T();
    }

    // Element i, 0-based; i must be below Size().
    T& operator[](std::size_t i) { return chunks_[i >> ChunkShift][i & (kChunkSize - 1)]; }
    const T& operator[](std::size_t i) const {
        return chunks_[i >> ChunkShift][i & (kChunkSize - 1)];
    }

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    // Forgets the elements but keeps the chunks for reuse by later appends.
    void Clear() { size_ = 0; }

    // Drops the elements and returns their memory.
    void Release() {
        chunks_.clear();
        size_ = 0;
    }

  private:
    std::vector<std::unique_ptr<T[], FreeDeleter>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace velmira
