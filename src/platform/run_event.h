#pragma once
// A manual-reset event that paces continuous runs. It lives inside this
// process only: two copies of the program never pace each other, so the name
// is kept as an identifier and nothing more.

#include <string>

namespace divere {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(std::string name) : name_(std::move(name)) {}

  void Set() { signalled_ = true; }
  void Reset() { signalled_ = false; }
  // Waiting with time-out 0: tells whether the event is signalled, changes nothing.
  bool IsSet() const { return signalled_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  bool signalled_ = false;
};

}  // namespace divere
