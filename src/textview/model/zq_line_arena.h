#pragma once
// Memory of one line store: the bytes of its lines and the pages of its line
// records are cut from large chunks taken straight from the operating system.
// Appending a line costs a pointer bump, a line carries no allocator header,
// and emptying a long text gives its memory back to the system at once
// (ReleaseAll), instead of leaving a million small blocks in the heap.
//
// A chunk is returned to the system when its last block is freed. A block
// freed earlier leaves a hole that is not reused; the store rewrites a line in
// place while it fits, so holes come only from lines that grew.
//
// The first chunks are small, so that a short text stays small; later ones
// are large and ask the system for huge pages, so that a long text costs few
// page faults to fill and few calls to give back.

#include <cstddef>

namespace divere {

class TzqLineArena {
 public:
  // Chunks start at a multiple of kAlign, so a block finds its chunk by
  // masking its address. The first kSmallChunks chunks are kSmallChunk
  // bytes, the others kLargeChunk.
  static constexpr std::size_t kAlign = 2 * 1024 * 1024;
  static constexpr std::size_t kSmallChunk = 256 * 1024;
  static constexpr std::size_t kLargeChunk = kAlign;
  static constexpr std::size_t kSmallChunks = 4;
  // Larger blocks come from the general heap, one by one; from kHugeBlock
  // on they ask the system for huge pages as well, so that filling a line of
  // many megabytes costs a few page faults rather than one per 4 KiB.
  static constexpr std::size_t kMaxChunked = 64 * 1024;
  static constexpr std::size_t kHugeBlock = 2 * kAlign;

  TzqLineArena() = default;
  ~TzqLineArena();
  TzqLineArena(const TzqLineArena&) = delete;
  TzqLineArena& operator=(const TzqLineArena&) = delete;

  // The size a request of `size` bytes really takes (a multiple of 8).
  static std::size_t RoundUp(std::size_t size) { return (size + 7) & ~std::size_t{7}; }

  // A block of RoundUp(size) bytes, 8-byte aligned; null for size 0.
  // Raises std::bad_alloc when the system has no memory.
  char* Allocate(std::size_t size);
  // Gives back a block; `size` is the size it was allocated with.
  void Free(char* block, std::size_t size);
  // Frees every chunk at once. Blocks above kMaxChunked are not chunked:
  // their owner frees them itself first.
  void ReleaseAll();

  // Bytes of the chunks held.
  std::size_t ChunkBytes() const { return chunkBytes_; }

 private:
  struct Chunk {
    Chunk* prev;
    Chunk* next;
    std::size_t live;  // bytes of the blocks not yet freed
    std::size_t size;  // bytes of the chunk
  };
  static constexpr std::size_t kHeader = (sizeof(Chunk) + 7) & ~std::size_t{7};

  Chunk* NewChunk();
  void DropChunk(Chunk* c);

  Chunk* head_ = nullptr;     // every chunk, newest first
  Chunk* current_ = nullptr;  // the chunk new blocks come from
  std::size_t used_ = 0;      // bytes of current_ handed out, header included
  std::size_t chunks_ = 0;       // chunks made so far (the next size depends on it)
  std::size_t chunkBytes_ = 0;
};

}  // namespace divere
