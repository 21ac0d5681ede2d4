#pragma once
// The open task's file name and whether it has unsaved changes. The file
// manager component takes this place once it exists.

#include <filesystem>

namespace divere {

class TaskDocument {
 public:
  bool Modified() const { return modified_; }
  void MarkModified() { modified_ = true; }
  void ClearModified() { modified_ = false; }

  const std::filesystem::path& FileName() const { return fileName_; }
  void SetFileName(std::filesystem::path name) { fileName_ = std::move(name); }

 private:
  bool modified_ = false;
  std::filesystem::path fileName_;
};

}  // namespace divere
