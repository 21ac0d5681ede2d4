#pragma once
// The settings store on QSettings, in the user's scope. A key
// "\Software\<organisation>\<application>\<group>..." is the QSettings of that
// organisation and application, under that group: on Windows the registry key
// of the same name, on Linux a file in the user's configuration folder. Tests
// move that folder with QSettings::setPath.
//
// Where the settings are files, QSettings reads them whole and blocks on a
// FIFO. So each file is looked at first: when one of them is anything but a
// regular file of at most kMaxSettingsFileBytes (or absent), the store holds
// nothing and writes nothing, and says nothing about it.

#include <cstdint>

#include "platform/settings_store.h"

namespace divere {

class QtSettingsStore : public SettingsStore {
 public:
  // Far more than the recent files list needs.
  static constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t{1} << 20;

  bool KeyExists(const std::string& key) const override;
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) const override;
  void WriteString(const std::string& key, const std::string& name, const std::string& value) override;
};

}  // namespace divere
