#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace velmira {

// An append-only sequence stored in fixed-size chunks. Unlike std::vector it never
// copies what it already holds when it grows, so a store of millions of records
// needs no transient second copy, and references stay valid while appending.
template <typename T, std::size_t ChunkShift = 16>
class ChunkedVector {
  public:
    static constexpr std::size_t kChunkSize = std::size_t{1} << ChunkShift;

    // Appends a default-constructed element and returns it.
    T& emplace_back() {
        if (size_ == chunks_.size() * kChunkSize)
            chunks_.push_back(std::make_unique<T[]>(kChunkSize));
        const std::size_t i = size_++;
        return chunks_[i >> ChunkShift][i & (kChunkSize - 1)];
    }

    // Element i, 0-based; i must be below size().
    T& operator[](std::size_t i) { return chunks_[i >> ChunkShift][i & (kChunkSize - 1)]; }
    const T& operator[](std::size_t i) const {
        return chunks_[i >> ChunkShift][i & (kChunkSize - 1)];
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Forgets the elements but keeps the chunks for reuse by later appends.
    void clear() { size_ = 0; }

    // Drops the elements and returns their memory.
    void release() {
        chunks_.clear();
        size_ = 0;
    }

  private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace velmira
