// System values on Linux (and other systems without a Windows version
// record): the name and kernel release as Qt reports them, and the memory
// the kernel counts as available.

#include "platform/system_info.h"

#include <QSysInfo>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace divere {

namespace {

// "MemAvailable" of /proc/meminfo: free memory plus what the kernel can
// reclaim at once (page cache), the nearest counterpart of Windows'
// available physical memory. 0 when the kernel does not report it.
std::uint64_t MemAvailableBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    std::uint64_t kib = 0;
    std::string unit;
    if (fields >> kib >> unit && unit == "kB") return kib * 1024;
    return 0;
  }
  return 0;
}

// Free pages only; for kernels without MemAvailable and other systems.
std::uint64_t FreePagesBytes() {
#if defined(_SC_AVPHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return std::uint64_t(pages) * std::uint64_t(pageSize);
#endif
  return 0;
}

}  // namespace

SystemValues QuerySystemValues() {
  SystemValues v;
  v.OwnName = QSysInfo::prettyProductName();
  v.OwnBuild = QSysInfo::kernelVersion();
  v.AvailablePhysicalMemory = MemAvailableBytes();
  if (v.AvailablePhysicalMemory == 0) v.AvailablePhysicalMemory = FreePagesBytes();
  return v;
}

}  // namespace divere
