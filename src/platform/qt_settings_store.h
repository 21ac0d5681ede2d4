#pragma once
// The settings store on QSettings, in the user's scope. A key
// "\Software\<organisation>\<application>\<group>..." is the QSettings of that
// organisation and application, under that group: on Windows the registry key
// of the same name, on Linux a file in the user's configuration folder. Tests
// move that folder with QSettings::setPath.

#include "platform/settings_store.h"

namespace divere {

class QtSettingsStore : public SettingsStore {
 public:
  bool KeyExists(const std::string& key) const override;
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) const override;
  void WriteString(const std::string& key, const std::string& name, const std::string& value) override;
};

}  // namespace divere
