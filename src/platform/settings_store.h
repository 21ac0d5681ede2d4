#pragma once
// The program's persisted settings, seen as the registry sees them: keys
// named by paths like "\Software\Keldo\Divere\1.0\FileHistory", each holding
// named string values. The program uses the QSettings store
// (qt_settings_store.h); the recent files list and the task book use it.

#include <optional>
#include <string>

namespace divere {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // Whether the key holds anything.
  virtual bool KeyExists(const std::string& key) const = 0;
  // The value as a string: empty when the value is missing, nothing when it
  // is there but is not a string.
  virtual std::optional<std::string> ReadString(const std::string& key, const std::string& name) const = 0;
  // Creates the key when it is missing; the value is written through at once.
  virtual void WriteString(const std::string& key, const std::string& name, const std::string& value) = 0;
};

}  // namespace divere
