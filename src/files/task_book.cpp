/*
 * Builds a task book from two folders of .nma task files, the program's and one the user chooses,
 * and keeps which tasks are solved. ReadTaskFolder loads a folder's task files in TaskNameLess
 * order, each with its optional .cases file, and collects failures as problems instead of
 * stopping. TaskBook holds both lists, refreshed by Reload and SetOwnFolder, and keeps the chosen
 * folder and the solved marks in the settings store. RecordPassedCheck sees only the lists last
 * read.
 */
#include "files/task_book.h"

#include <algorithm>
#include <system_error>

#include "engine/substitution.h"
#include "files/file_io.h"
#include "files/task_file.h"
#include "files/test_cases.h"
#include "platform/cp1251.h"

namespace divere {

namespace fs = std::filesystem;

namespace {

// Each solved mark is the value "1" under this key, named by MarkName; only exactly "1" counts.
constexpr const char* kBookKey = "\\Software\\Keldo\\Divere\\1.0\\TaskBook";
constexpr const char* kSolvedKey = "\\Software\\Keldo\\Divere\\1.0\\TaskBook\\Solved";
constexpr const char* kFolderName = "Folder";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The condition as tasks are compared by it: without CRs and without blank
// characters at either end.
std::string Normalized(std::string_view condition) {
  std::string text;
  text.reserve(condition.size());
  for (char c : condition)
    if (c != '\r') text += c;
  return std::string(TrimControls(text));
}

// The first line of the condition that is not blank.
std::string TitleOf(std::string_view condition) {
  // A condition "\r\n  \r\nTask 1\r\n..." gives "Task 1"; blank lines alone give "", and the
  // caller then falls back to the file name.
  while (!condition.empty()) {
    const std::size_t end = condition.find_first_of("\r\n");
    const std::string_view line = TrimControls(condition.substr(0, end));
    if (!line.empty()) return std::string(line);
    if (end == std::string_view::npos) break;
    condition.remove_prefix(end + 1);
  }
  return {};
}

// A file name as the task book shows it (CP1251); what CP1251 cannot hold becomes '?'.
std::string ShownName(const fs::path& file) {
  // Without a CP1251 form, bytes 80–BF are dropped and each byte from C0 on becomes '?', so a
  // two-byte character becomes a single '?'.
  const std::string utf8 = file.stem().string();
  if (std::optional<std::string> name = cp1251::FromUtf8(utf8)) return *name;
  std::string name;
  for (unsigned char c : utf8)
    if (c < 0x80) name += static_cast<char>(c);
    else if (c >= 0xC0) name += '?';
  return name;
}

// A value name of the store cannot hold the separators of its key paths.
std::string EscapedName(const std::string& text) {
  // '%' is escaped too, so names stay distinct: "a/b" becomes "a%2Fb", while "a%2Fb" becomes
  // "a%252Fb".
  std::string out;
  for (char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '/': out += "%2F"; break;
      case '\\': out += "%5C"; break;
      default: out += c;
    }
  }
  return out;
}

bool HasCase(const std::vector<WordCase>& cases, const WordCase& c) {
  return std::any_of(cases.begin(), cases.end(),
                     [&](const WordCase& x) { return x.Input == c.Input && x.Expected == c.Expected; });
}

}  // namespace

// "task2" comes before "task10" because the digit runs 2 and 10 are compared by length first.
// Leading zeros are dropped, but one digit is kept. Runs equal as numbers, such as "007" and "7",
// are stepped over, and the last line orders them.
bool TaskNameLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Two numbers: without their leading zeros, the shorter is smaller.
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      const std::string_view na = a.substr(si, ei - si), nb = b.substr(sj, ej - sj);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;  // equal as numbers ("01" and "1"): still one order
}

// An empty path yields nothing and no problem; an unreadable folder yields one problem.
TaskFolder ReadTaskFolder(const fs::path& folder, TaskSource source) {
  TaskFolder result;
  if (folder.empty()) return result;
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    result.Problems.push_back({folder, "папку не удалось прочитать: " + ErrorReason(ec.value())});
    return result;
  }
  for (const fs::directory_entry& entry : it) {
    std::error_code entryError;
    // An entry whose type cannot be read counts as not a regular file.
    if (Lower(entry.path().extension().string()) == ".nma" && entry.is_regular_file(entryError))
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return TaskNameLess(a.filename().string(), b.filename().string());
  });

  for (const fs::path& file : files) {
    BookTask task;
    task.File = file;
    task.Source = source;
    try {
      LoadedTask loaded = LoadTask(file);
      task.Condition = std::move(loaded.Condition);
      task.WorkString = loaded.WorkString.value_or(std::string());
    } catch (const std::exception& e) {
      result.Problems.push_back({file, e.what()});
      continue;
    }
    fs::path cases = file;
    cases.replace_filename(file.stem().string() + ".cases");
    std::error_code casesError;
    // symlink_status counts a dangling link as present, so its read is tried and the failure
    // reported. A failing .cases file drops the whole task.
    if (fs::exists(fs::symlink_status(cases, casesError))) {
      try {
        for (TestCase& c : ReadTestCases(cases)) task.Cases.push_back({std::move(c.Input), std::move(c.Expected)});
      } catch (const std::exception& e) {
        result.Problems.push_back({cases, e.what()});
        continue;
      }
    }
    task.Title = TitleOf(task.Condition);
    if (task.Title.empty()) task.Title = ShownName(file);
    result.Tasks.push_back(std::move(task));
  }
  return result;
}

// The first existing directory wins. lexically_normal folds the "..", so
// "bin/../share/divere/tasks" becomes "share/divere/tasks".
fs::path FindShippedTasks(const fs::path& programDir) {
  for (const fs::path& candidate : {programDir / "tasks", programDir / ".." / "share" / "divere" / "tasks"}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return candidate.lexically_normal();
  }
  return {};
}

TaskBook::TaskBook(SettingsStore& settings, fs::path shippedFolder)
    : settings_(settings), shippedFolder_(std::move(shippedFolder)) {}

void TaskBook::Reload() {
  shipped_ = ReadTaskFolder(shippedFolder_, TaskSource::kShipped);
  // ReadTaskFolder reports nothing for an empty path, so the missing folder is reported here.
  if (shippedFolder_.empty()) shipped_.Problems.push_back({{}, "папка с задачами программы не найдена"});
  own_ = ReadTaskFolder(OwnFolder(), TaskSource::kOwn);
}

fs::path TaskBook::OwnFolder() const {
  return fs::path(settings_.ReadString(kBookKey, kFolderName).value_or(std::string()));
}

// The folder is stored before it is read, so even one that cannot be read is kept, with its
// problem in the own list.
void TaskBook::SetOwnFolder(const fs::path& folder) {
  settings_.WriteString(kBookKey, kFolderName, folder.string());
  own_ = ReadTaskFolder(folder, TaskSource::kOwn);
}

std::string TaskBook::MarkName(const BookTask& task) {
  // The program's tasks by their names, which stay when the program moves;
  // the teacher's by where they are, since two folders may use one name.
  if (task.Source == TaskSource::kShipped) return EscapedName(task.File.stem().string());
  // If absolute fails, the path is used as given.
  std::error_code ec;
  const fs::path full = fs::absolute(task.File, ec);
  return "own:" + EscapedName((ec ? task.File : full.lexically_normal()).string());
}

bool TaskBook::Solved(const BookTask& task) const {
  return settings_.ReadString(kSolvedKey, MarkName(task)).value_or(std::string()) == "1";
}

void TaskBook::MarkSolved(const BookTask& task) { settings_.WriteString(kSolvedKey, MarkName(task), "1"); }

// A task is marked when its normalized condition matches and each of its cases appears among
// `checked`, which may hold more. Tasks without cases are never marked. Solved tasks are skipped,
// so the count is of new marks only, and a task present in both folders gets a separate mark for
// each.
int TaskBook::RecordPassedCheck(std::string_view condition, const std::vector<WordCase>& checked) {
  const std::string wanted = Normalized(condition);
  int marked = 0;
  for (const TaskFolder* folder : {&shipped_, &own_})
    for (const BookTask& task : folder->Tasks) {
      if (task.Cases.empty() || Normalized(task.Condition) != wanted) continue;
      if (!std::all_of(task.Cases.begin(), task.Cases.end(), [&](const WordCase& c) { return HasCase(checked, c); }))
        continue;
      if (Solved(task)) continue;
      MarkSolved(task);
      ++marked;
    }
  return marked;
}

}  // namespace divere
