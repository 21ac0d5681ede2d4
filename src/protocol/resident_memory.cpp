/*
 * Measures the process's resident memory in bytes and asks the C library to give freed heap memory
 * back to the system. A failed read, or a platform other than Windows or Linux, gives 0; only
 * glibc builds give memory back.
 */
#include "protocol/resident_memory.h"

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#elif defined(__linux__)
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace divere {

std::size_t ResidentBytes() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
#elif defined(__linux__)
  // "size resident shared ..." in pages.
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[128];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = '\0';
  char* p = buf;
  // Skips the first field, the total size, leaving p just before the resident page count.
  std::strtoull(p, &p, 10);
  const unsigned long long pages = std::strtoull(p, nullptr, 10);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pageSize > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) : 0;
#else
  return 0;
#endif
}

void ReturnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace divere
