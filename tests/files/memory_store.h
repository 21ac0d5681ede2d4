#pragma once
// A settings store held in memory, for tests of what the program keeps in
// its settings; a value may be marked as not a string.

#include <map>
#include <optional>
#include <string>

#include "platform/settings_store.h"

namespace divere {

class MemoryStore : public SettingsStore {
 public:
  bool KeyExists(const std::string& key) const override { return keys.count(key) > 0; }
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) const override {
    const auto k = keys.find(key);
    if (k == keys.end()) return std::string();
    const auto v = k->second.find(name);
    if (v == k->second.end()) return std::string();
    return v->second;
  }
  void WriteString(const std::string& key, const std::string& name, const std::string& value) override {
    keys[key][name] = value;
    ++writes;
  }
  std::map<std::string, std::map<std::string, std::optional<std::string>>> keys;
  int writes = 0;
};

}  // namespace divere
