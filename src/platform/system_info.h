#pragma once
// What the operating system says about itself, for the about box: the
// Windows version record, or elsewhere the system's own name and build, and
// the physical memory available at the moment of asking.

#include <QString>

#include <cstdint>

namespace divere {

struct SystemValues {
  // The Windows version record. Where there is none, or the query fails,
  // these keep their initial values.
  long PlatformId = -1;
  unsigned long MajorVersion = 0;
  unsigned long MinorVersion = 0;
  unsigned long BuildNumber = 0;
  long SuiteMask = -1;    // from the extended record only
  long ProductType = -1;  // from the extended record only

  // Systems without that record: their own name (the distribution's) and
  // build (the kernel's release). Empty on Windows.
  QString OwnName;
  QString OwnBuild;

  // Available physical memory in bytes; 0 when the system does not say.
  std::uint64_t AvailablePhysicalMemory = 0;
};

// Asks the running system. Every call asks again.
SystemValues QuerySystemValues();

}  // namespace divere
