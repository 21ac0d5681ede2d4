#include "platform/long_string.h"

#include <cstdint>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace divere {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

void ReserveLong(std::string& s, std::size_t capacity) {
  if (capacity <= s.capacity() || capacity < 2 * kHugePage) return;
  std::string fresh;
  fresh.reserve(capacity);
#if defined(__unix__) && defined(MADV_HUGEPAGE)
  // Only whole huge pages inside the buffer; the system may refuse, which
  // costs nothing but the faults.
  const auto start = reinterpret_cast<std::uintptr_t>(fresh.data());
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + fresh.capacity()) & ~(kHugePage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
  fresh.assign(s);
  s.swap(fresh);
}

}  // namespace divere
