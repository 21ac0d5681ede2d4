/*
 * Builds the text report for one submission and writes reports into a folder. ReportText prints
 * the setup, the score, each case with its result and any differences from the reference. For the
 * first failure it adds a protocol excerpt, which RecordProtocol gets by running the program again
 * for exactly the graded number of steps and collecting lines through the runner's OnStep
 * callback; AppendStep formats each line. ReportFolder opens the folder once. Names picks a file
 * name for each submission, and Write puts each report under one of those names by renaming a
 * temporary file.
 */
#include "cli/grade_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "cli/common.h"
#include "files/file_io.h"
#include "platform/cp1251.h"

namespace divere::cli {
namespace {

// A protocol line shows this many letters on each side of the rewrite, and
// at most this many of a pattern or a replacement.
constexpr std::size_t kAround = 100;
// Patterns, replacements and quoted words longer than this many bytes are cut and end in
// kEllipsis.
constexpr std::size_t kShownPiece = 200;
// Caps the base of a report name in bytes, before ".txt" and any "-n".
constexpr std::size_t kMaxNameBytes = 200;
constexpr const char* kEllipsis = "…";

// The cut is made on CP1251 bytes, one byte per letter, so it never splits a letter before the
// conversion to UTF-8.
std::string Piece(std::string_view cp1251) {
  if (cp1251.size() <= kShownPiece) return ShownUtf8(cp1251);
  return ShownUtf8(cp1251.substr(0, kShownPiece)) + kEllipsis;
}

// The two lines of a step, as the protocol window writes them; a long word
// keeps kAround letters on each side of the place the step rewrites.
void AppendStep(std::vector<std::string>& lines, int row, const Substitution& s, std::string_view before,
                std::size_t position) {
  lines.push_back(std::to_string(row) + ": \"" + Piece(s.Pattern) + "\" -> \"" + Piece(s.Replacement) + "\"");
  // npos marks a step at the front of the word: nothing of the word is shown as removed.
  const bool front = position == std::string_view::npos;
  const std::size_t at = front ? 0 : position;
  const std::size_t removed = front ? 0 : s.Pattern.size();
  // Example: a 1000-byte word with a 3-byte pattern at 250 gives from=150 and to=353. The line
  // then shows "…", bytes 150-249, the piece, bytes 253-352, and "…".
  const std::size_t from = at > kAround ? at - kAround : 0;
  const std::size_t to = std::min(before.size(), at + removed + kAround);
  const std::string left = (from > 0 ? kEllipsis : "") + ShownUtf8(before.substr(from, at - from));
  const std::string right = ShownUtf8(before.substr(at + removed, to - at - removed)) + (to < before.size() ? kEllipsis : "");
  // Both sides of the arrow share the same left and right context, so only the rewritten middle
  // differs.
  lines.push_back("    \"" + left + Piece(before.substr(at, removed)) + right + "\" -> \"" + left + Piece(s.Replacement) +
                  right + "\"");
}

// Passes the word's full size as its length, so a word longer than kShownPiece is cut with its
// real length stated.
std::string Quoted(std::string_view cp1251) { return QuotedWord(cp1251, cp1251.size(), kShownPiece); }

}  // namespace

std::string SafeReportName(std::string_view name) {
  std::string safe;
  // A multibyte sequence is taken only when it fits whole under the cap, so the name never ends
  // inside a character.
  for (std::size_t i = 0; i < name.size() && safe.size() < kMaxNameBytes;) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b >= 0x80) {
      // The length comes from the lead byte. A stray continuation byte (80-BF) gets length 1 and
      // is replaced.
      const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      const std::string_view sequence = name.substr(i, length);
      // C2 followed by a byte below A0 encodes a C1 control character, which is refused like the
      // ASCII controls.
      const bool c1 = b == 0xC2 && sequence.size() == 2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
      if (length > 1 && sequence.size() == length && !c1 && cp1251::LooksLikeUtf8(sequence) &&
          safe.size() + length <= kMaxNameBytes) {
        safe += sequence;
        i += length;
      } else {
        // Only the bad lead byte is replaced. The bytes after it are examined again, so each
        // invalid byte becomes its own "_".
        safe += '_';
        ++i;
      }
      continue;
    }
    const bool refused = b < 0x20 || b == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(b)) != std::string_view::npos;
    // Only a dot at the very start is replaced: ".a" becomes "_a", while "a.b" is kept.
    safe += refused || (safe.empty() && b == '.') ? '_' : static_cast<char>(b);
    ++i;
  }
  return safe.empty() ? "работа" : safe;
}

ProtocolExcerpt RecordProtocol(const TableRows& rows, const std::string& input, std::uint64_t steps, bool loopCheck) {
  ProtocolExcerpt excerpt;
  if (steps == 0) return excerpt;  // nothing to show; and 0 would mean no step limit below
  // With steps=500, tailFrom is max(201, 481) = 481, a 20-step tail. With steps=210 it is 201, so
  // the tail follows the head directly. With 200 steps or fewer, tailFrom stays 0 and there is no
  // tail.
  if (steps > kReportHeadSteps) excerpt.tailFrom = std::max(kReportHeadSteps + 1, steps - kReportTailSteps + 1);
  const ProgramTable table(rows);
  CaseOptions options;
  options.MaxSteps = steps;  // the same steps again: the run is deterministic
  options.DetectLoops = loopCheck;
  std::uint64_t n = 0;
  // Counts the steps itself, since lines are kept by each step's number from 1.
  options.OnStep = [&](int row, const Substitution& s, std::string_view before, std::size_t position) {
    ++n;
    if (n <= kReportHeadSteps)
      AppendStep(excerpt.head, row, s, before, position);
    else if (excerpt.tailFrom != 0 && n >= excerpt.tailFrom)
      AppendStep(excerpt.tail, row, s, before, position);
  };
  // The run's result is not used; only the lines collected by the callback matter.
  CaseRunner(table, options).Run(input, {});
  return excerpt;
}

std::string ReportText(const GradeSetup& setup, const SubmissionFile& file, const SubmissionGrade& grade,
                       const TableRows* rows) {
  std::string t;
  auto line = [&t](const std::string& text = {}) { t += text + "\n"; };
  line("Отчёт о проверке работы " + TerminalSafe(file.shown));
  line("Примеры: " + TerminalSafe(setup.casesFile) + " (" +
       CountText(setup.cases.size(), "пример", "примера", "примеров") + ")");
  if (setup.referenceFile)
    line("Эталон: " + TerminalSafe(*setup.referenceFile) + ", все слова в алфавите " + Quoted(setup.alphabet) +
         " длины до " + std::to_string(setup.maxLength) + " (" +
         CountText(setup.wordCount, "слово", "слова", "слов") + ")");
  line("Предел шагов: " + (setup.maxSteps == 0 ? std::string("нет") : std::to_string(setup.maxSteps)) +
       ", предел времени на пример: " +
       (setup.timeLimitMs == 0 ? std::string("нет") : std::to_string(setup.timeLimitMs) + " мс"));
  line();
  if (!grade.Warning.empty()) line("Предупреждение: " + TerminalSafe(grade.Warning));
  // A submission that was not read or that broke a rule gets only the header and this reason: no
  // score and no cases.
  if (grade.Status == GradeStatus::kInvalid) {
    line("Файл не прочитан: " + TerminalSafe(grade.Message));
    return t;
  }
  if (grade.Status == GradeStatus::kRuleBroken) {
    line("Работа не выполнялась: нарушено правило: " + TerminalSafe(grade.Message));
    return t;
  }
  const std::uint64_t passed = grade.Passed();
  const std::uint64_t total = grade.Total(setup.cases.size());
  const std::uint64_t score = ScoreTenths(passed, total);
  // Example: 2 of 3 gives 666 tenths, printed as "66,6%". 500 tenths prints "50%", without ",0".
  line("Итог: пройдено " + std::to_string(passed) + " из " + std::to_string(total) + " (" +
       std::to_string(score / 10) + (score % 10 ? "," + std::to_string(score % 10) : "") + "%).");
  line();
  line("Примеры:");
  const std::vector<Failure> failures = FailuresOf(setup, grade);
  // grade.Cases lines up with setup.cases index by index.
  for (std::size_t i = 0; i < grade.Cases.size(); ++i) {
    const GradeCase& c = setup.cases[i];
    const CaseGrade& g = grade.Cases[i];
    std::string text = "  строка " + std::to_string(c.Line) + ", " + Quoted(c.Input) + ": " + OutcomeText(g.Run);
    if (g.Passed) {
      text += " - пройден";
    } else {
      // Failures point into setup.cases, so a failed case is found by its address. Each failed
      // case is expected to have an entry here.
      const auto f = std::find_if(failures.begin(), failures.end(), [&](const Failure& f) { return f.source == &c; });
      text += " - не пройден: " + FailureText(*f);
    }
    line(text);
  }
  if (setup.referenceFile) {
    line();
    if (grade.Differences.empty()) {
      line("Сравнение с эталоном: результаты совпали на всех " + CountText(grade.WordsChecked, "слове", "словах", "словах") + ".");
    } else {
      line("Сравнение с эталоном: проверено " + CountText(grade.WordsChecked, "слово", "слова", "слов") +
           ", результаты различаются на " + CountText(grade.Differences.size(), "слове", "словах", "словах") + ":");
      for (const ReferenceDifference& d : grade.Differences)
        line("  слово " + Quoted(d.Input) + ": работа - " + OutcomeText(d.Program) + ", эталон - " +
             OutcomeText(d.Reference));
    }
  }
  line();
  if (failures.empty()) {
    line("Все примеры пройдены.");
    return t;
  }
  // Failures list cases before reference words, so this is a failing case whenever one exists.
  const Failure& first = failures.front();
  const std::string& input = first.source ? first.source->Input : first.difference->Input;
  if (first.source)
    line("Первый непройденный пример: строка " + std::to_string(first.source->Line) + ", слово " + Quoted(input) + ".");
  else
    line("Первое слово, на котором результаты различаются: " + Quoted(input) + ".");
  const std::uint64_t steps = first.run->Steps;
  // rows is null when the submission was not run.
  if (!rows || steps == 0) {
    line("Не выполнено ни одного шага.");
  } else {
    const ProtocolExcerpt p = RecordProtocol(*rows, input, steps, setup.loopCheck);
    line("Протокол, шаги 1-" + std::to_string(std::min(steps, kReportHeadSteps)) + " из " + std::to_string(steps) + ":");
    for (const std::string& l : p.head) line(l);
    if (p.tailFrom != 0) {
      // States the gap only when the tail does not follow the head. With tailFrom=481, it reports
      // 280 steps left out.
      if (p.tailFrom > kReportHeadSteps + 1)
        line("... (пропущено " + StepsText(p.tailFrom - kReportHeadSteps - 1) + ")");
      line("Протокол, шаги " + std::to_string(p.tailFrom) + "-" + std::to_string(steps) + ":");
      for (const std::string& l : p.tail) line(l);
    }
  }
  line("Результат: " + OutcomeText(*first.run) + " - " + FailureText(first) + ".");
  return t;
}

ReportFolder::ReportFolder(const std::string& dir) : dir_(dir) {
  std::error_code ec;
  // An error from exists counts as absent, and create_directories then reports the real reason.
  if (!std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) throw BadInput{"не удалось создать папку отчётов " + dir + ": " + ErrorReason(ec.value())};
  }
  // O_DIRECTORY makes a path naming a file fail with ENOTDIR, which gets its own message. Later
  // writes are made relative to this descriptor.
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    throw BadInput{"папка отчётов " + dir + ": " + (error == ENOTDIR ? std::string("это не папка") : ErrorReason(error))};
  }
}

ReportFolder::~ReportFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> ReportFolder::Names(const std::vector<SubmissionFile>& files) {
  std::vector<std::string> names;
  std::set<std::string> taken;  // lower-case ASCII, so names differ on any file system
  auto key = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  for (const SubmissionFile& f : files) {
    const std::string base = SafeReportName(f.name);
    std::string name = base + ".txt";
    // Keys compare names with ASCII letters lowered. Example: "a", "A", "a" give "a.txt",
    // "A-2.txt", "a-3.txt".
    for (int n = 2; taken.count(key(name)); ++n) name = base + "-" + std::to_string(n) + ".txt";
    taken.insert(key(name));
    names.push_back(name);
  }
  return names;
}

std::string ReportFolder::PathOf(const std::string& name) const {
  return (std::filesystem::path(dir_) / name).string();
}

void ReportFolder::Write(const std::string& name, std::string_view text) const {
  auto fail = [&](int error) {
    return FileError("не удалось записать отчёт " + PathOf(name) + ": " + ErrorReason(error));
  };
  // Report names never begin with a dot, so this name is no report's.
  const std::string temporary = "." + name + ".tmp";
  ::unlinkat(fd_, temporary.c_str(), 0);
  // A temporary file left by an earlier failed write was unlinked first, so O_EXCL fails only on a
  // new clash.
  const int f = ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (f < 0) throw fail(errno);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(f, text.data() + written, text.size() - written);
    // A write interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes is reported as EIO rather than looping forever.
      const int error = n < 0 ? errno : EIO;
      ::close(f);
      ::unlinkat(fd_, temporary.c_str(), 0);
      throw fail(error);
    }
    written += static_cast<std::size_t>(n);
  }
  // close is checked because write errors can show up there. renameat within the one directory
  // replaces the target in a single step.
  if (::close(f) != 0 || ::renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0) {
    // errno is saved before unlinkat can change it.
    const int error = errno;
    ::unlinkat(fd_, temporary.c_str(), 0);
    throw fail(error);
  }
}

}  // namespace divere::cli
