/*
 * Hands out line blocks by bumping a pointer inside chunks taken from the system at kAlign-aligned
 * addresses, each chunk starting with a Chunk header linked from head_. Free masks a block's
 * address back to that header and lowers its live count. At zero the chunk goes back to the
 * system, unless it is the current one, which is reused from its start. Blocks above kMaxChunked
 * use malloc and free instead, so Free must get the size the block was allocated with.
 */
#include "textview/model/zq_line_arena.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define ZQ_ARENA_MMAP 1
#endif

namespace divere {

namespace {

// A region of `size` bytes starting at a multiple of `align`, from the system.
void* SystemChunk(std::size_t size, std::size_t align) {
#ifdef ZQ_ARENA_MMAP
  // Map more than needed and give back what lies outside the aligned part.
  void* p = mmap(nullptr, size + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  // With 2 MiB alignment and a mapping that begins 1 MiB past a boundary, aligned is start + 1 MiB
  // and that first 1 MiB is unmapped here.
  const std::uintptr_t aligned = (start + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
  if (aligned > start) munmap(p, aligned - start);
  const std::uintptr_t end = start + size + align;
  // The head trimmed above and this tail add up to exactly align bytes, the extra that was mapped.
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
#ifdef MADV_HUGEPAGE
  if (size >= align) madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
#else
  return ::operator new(size, std::align_val_t(align));
#endif
}

void ReturnChunk(void* p, std::size_t size, std::size_t align) {
#ifdef ZQ_ARENA_MMAP
  (void)align;
  // After SystemChunk trimmed the mapping only the aligned size bytes remain, so this unmaps the
  // whole chunk.
  munmap(p, size);
#else
  ::operator delete(p, std::align_val_t(align));
#endif
}

}  // namespace

TzqLineArena::~TzqLineArena() { ReleaseAll(); }

TzqLineArena::Chunk* TzqLineArena::NewChunk() {
  // chunks_ 0 to 3 give 256 KiB chunks; the fifth chunk and later ones are 2 MiB.
  const std::size_t size = chunks_ < kSmallChunks ? kSmallChunk : kLargeChunk;
  auto* c = static_cast<Chunk*>(SystemChunk(size, kAlign));
  c->prev = nullptr;
  c->next = head_;
  c->live = 0;
  c->size = size;
  if (head_) head_->prev = c;
  head_ = c;
  ++chunks_;
  chunkBytes_ += size;
  return c;
}

void TzqLineArena::DropChunk(Chunk* c) {
  if (c->prev) c->prev->next = c->next;
  if (c->next) c->next->prev = c->prev;
  if (head_ == c) head_ = c->next;
  if (current_ == c) current_ = nullptr;
  chunkBytes_ -= c->size;
  ReturnChunk(c, c->size, kAlign);
}

char* TzqLineArena::Allocate(std::size_t size) {
  if (size == 0) return nullptr;
  size = RoundUp(size);
  if (size > kMaxChunked) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
#if defined(ZQ_ARENA_MMAP) && defined(MADV_HUGEPAGE)
    if (size >= kHugeBlock) {
      // The whole huge pages inside the block; the system may decline.
      const auto start = reinterpret_cast<std::uintptr_t>(p);
      const std::uintptr_t first = (start + kAlign - 1) & ~(static_cast<std::uintptr_t>(kAlign) - 1);
      const std::uintptr_t end = (start + size) & ~(static_cast<std::uintptr_t>(kAlign) - 1);
      if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
    return static_cast<char*>(p);
  }
  if (!current_ || used_ + size > current_->size) {
    current_ = NewChunk();
    // The chunk left behind stays in the list until its live bytes drop to zero in Free.
    used_ = kHeader;
  }
  char* p = reinterpret_cast<char*>(current_) + used_;
  used_ += size;
  current_->live += size;
  return p;
}

void TzqLineArena::Free(char* block, std::size_t size) {
  if (!block) return;
  size = RoundUp(size);
  if (size > kMaxChunked) {
    std::free(block);
    return;
  }
  // A chunk starts at a multiple of kAlign and is at most kAlign bytes, so clearing the low bits
  // of any block inside it gives its header.
  auto* c = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) &
                                     ~(static_cast<std::uintptr_t>(kAlign) - 1));
  c->live -= size;
  if (c->live > 0) return;
  if (c == current_)
    used_ = kHeader;  // start the chunk afresh
  else
    DropChunk(c);
}

void TzqLineArena::ReleaseAll() {
  while (head_) DropChunk(head_);
  current_ = nullptr;
  used_ = 0;
  chunks_ = 0;  // a text started afresh starts small
}

}  // namespace divere
