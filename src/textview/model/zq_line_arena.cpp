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

// A chunk-sized region aligned to its size, from the system.
void* SystemChunk(std::size_t size) {
#ifdef ZQ_ARENA_MMAP
  // Map twice the size and give back what lies outside the aligned middle.
  void* p = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + size - 1) & ~(static_cast<std::uintptr_t>(size) - 1);
  if (aligned > start) munmap(p, aligned - start);
  const std::uintptr_t end = start + 2 * size;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  return reinterpret_cast<void*>(aligned);
#else
  return ::operator new(size, std::align_val_t(size));
#endif
}

void ReturnChunk(void* p, std::size_t size) {
#ifdef ZQ_ARENA_MMAP
  munmap(p, size);
#else
  ::operator delete(p, std::align_val_t(size));
#endif
}

}  // namespace

TzqLineArena::~TzqLineArena() { ReleaseAll(); }

TzqLineArena::Chunk* TzqLineArena::NewChunk() {
  auto* c = static_cast<Chunk*>(SystemChunk(kChunkSize));
  c->prev = nullptr;
  c->next = head_;
  c->live = 0;
  if (head_) head_->prev = c;
  head_ = c;
  ++chunks_;
  return c;
}

void TzqLineArena::DropChunk(Chunk* c) {
  if (c->prev) c->prev->next = c->next;
  if (c->next) c->next->prev = c->prev;
  if (head_ == c) head_ = c->next;
  if (current_ == c) current_ = nullptr;
  --chunks_;
  ReturnChunk(c, kChunkSize);
}

char* TzqLineArena::Allocate(std::size_t size) {
  if (size == 0) return nullptr;
  size = RoundUp(size);
  if (size > kMaxChunked) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return static_cast<char*>(p);
  }
  if (!current_ || used_ + size > kChunkSize) {
    current_ = NewChunk();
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
  auto* c = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) &
                                     ~(static_cast<std::uintptr_t>(kChunkSize) - 1));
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
}

}  // namespace divere
