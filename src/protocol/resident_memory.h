#pragma once
// The memory the process really occupies, as the operating system counts it.

#include <cstddef>

namespace divere {

// The process's resident memory in bytes (the working set on Windows); 0
// where the system does not say.
std::size_t ResidentBytes();

// Hands the heap's free memory back to the system where the C library keeps
// it otherwise (glibc keeps freed blocks for reuse).
void ReturnFreeMemory();

}  // namespace divere
