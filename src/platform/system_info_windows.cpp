// System values on Windows: the version record and the available physical
// memory.

#include "platform/system_info.h"

#include <windows.h>

namespace divere {

namespace {

// The kernel's own version query. GetVersionEx reports 6.2 on every later
// system unless the program declares itself compatible with it, so the
// kernel is asked first; its record has the layout of OSVERSIONINFOEXW.
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);

bool KernelVersion(OSVERSIONINFOEXW& info) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return false;
  auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (!fn) return false;
  info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  return fn(&info) == 0;
}

// GetVersionEx is deprecated; it is only the fallback here.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996)
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
bool SystemVersion(OSVERSIONINFOW* info) { return GetVersionExW(info) != 0; }
#if defined(_MSC_VER)
#pragma warning(pop)
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

void ReadVersion(SystemValues& v) {
  OSVERSIONINFOEXW ex{};
  bool extended = KernelVersion(ex);
  if (!extended) {
    ex = {};
    ex.dwOSVersionInfoSize = sizeof(ex);
    extended = SystemVersion(reinterpret_cast<OSVERSIONINFOW*>(&ex));
  }
  if (extended) {
    v.SuiteMask = ex.wSuiteMask;
    v.ProductType = ex.wProductType;
  } else {
    // The basic record: no suite mask and no product type.
    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    if (!SystemVersion(&basic)) return;
    ex.dwPlatformId = basic.dwPlatformId;
    ex.dwMajorVersion = basic.dwMajorVersion;
    ex.dwMinorVersion = basic.dwMinorVersion;
    ex.dwBuildNumber = basic.dwBuildNumber;
  }
  v.PlatformId = long(ex.dwPlatformId);
  v.MajorVersion = ex.dwMajorVersion;
  v.MinorVersion = ex.dwMinorVersion;
  v.BuildNumber = ex.dwBuildNumber;
}

}  // namespace

SystemValues QuerySystemValues() {
  SystemValues v;
  ReadVersion(v);
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof(memory);
  if (GlobalMemoryStatusEx(&memory)) v.AvailablePhysicalMemory = memory.ullAvailPhys;
  return v;
}

}  // namespace divere
