// divere-cli: runs a normal Divere algorithm without a window.
//
//   divere-cli run FILE [--word W] [--max-steps N] [--max-output BYTES] [--quiet] [--stats]
//                       [--no-loop-check] [--cp1251]
//   divere-cli check FILE CASES [--max-steps N] [--stats] [--no-loop-check] [--cp1251]
//   divere-cli lint FILE [--cp1251]
//
// Exit status: 0 the algorithm ended (run), every case passed (check), no
// row is dead (lint); 1 some case failed (check), some row can never fire
// (lint); 2 input that cannot be read or is invalid; 3 the step limit was
// reached (run); 4 the run failed, or its output could not be written or
// would have passed its limit; 5 the run came back to an earlier word and
// would never end (run).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/headless_run.h"
#include "cli/output.h"
#include "engine/case_runner.h"
#include "engine/dead_rows.h"
#include "engine/program_table.h"
#include "engine/run_controller.h"
#include "engine/substitution.h"
#include "files/file_io.h"
#include "files/program_text.h"
#include "files/task_file.h"
#include "files/test_cases.h"
#include "platform/cp1251.h"

namespace divere::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitCasesFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitStepLimit = 3;
constexpr int kExitRunFailed = 4;
constexpr int kExitLoop = 5;
constexpr int kExitDeadRows = 1;
constexpr std::uint64_t kDefaultMaxSteps = 1'000'000;
// The protocol window keeps at most this much; the runner prints no more.
constexpr std::uint64_t kDefaultMaxOutput = std::uint64_t{1} << 30;

constexpr const char* kUsage =
    "Использование:\n"
    "  divere-cli run FILE [--word W] [--max-steps N] [--max-output BYTES] [--quiet]\n"
    "                 [--stats] [--no-loop-check] [--cp1251]\n"
    "  divere-cli check FILE CASES [--max-steps N] [--stats] [--no-loop-check] [--cp1251]\n"
    "  divere-cli lint FILE [--cp1251]\n"
    "  divere-cli --help\n"
    "\n"
    "FILE - файл задачи (.nma, или файл с любым именем, состоящий из трёх блоков\n"
    "файла задачи) или текст программы (строки \"образец<TAB>замена<TAB>комментарий\"\n"
    "или \"образец -> замена # комментарий\"; Windows-1251, UTF-8 или UTF-16).\n"
    "\n"
    "run    выполняет программу на рабочей строке задачи (для текста программы -\n"
    "       на пустом слове) или на слове W и печатает каждую замену двумя\n"
    "       строками протокола, а последней строкой - итоговое слово.\n"
    "check  выполняет программу на каждом примере из файла CASES (строки\n"
    "       \"вход<TAB>ожидаемое\" или \"вход -> ожидаемое\"; строка из одного TAB -\n"
    "       пример с двумя пустыми словами; пустые строки и строки, начинающиеся\n"
    "       с '#', пропускаются; файл без примеров - ошибка) и печатает строку\n"
    "       на пример и итог \"N passed, M failed\".\n"
    "       В файле CASES может быть не больше 1000000 примеров.\n"
    "lint   печатает строки программы, которые не сработают ни на каком слове,\n"
    "       и причину для каждой.\n"
    "\n"
    "Если рабочая строка становится равной слову, которое уже было в этом\n"
    "выполнении, алгорифм никогда не завершится: выполнение останавливается\n"
    "с сообщением, какой шаг повторил какой (для check пример не проходит).\n"
    "\n"
    "  --word W       начальное слово (в кодировке терминала UTF-8)\n"
    "  --max-steps N  предел числа шагов (по умолчанию 1000000; 0 - без предела)\n"
    "  --max-output BYTES\n"
    "                 предел вывода протокола в байтах (по умолчанию 1073741824,\n"
    "                 1 ГБ; 0 - без предела)\n"
    "  --quiet        печатать только итоговое слово\n"
    "  --stats        после итога напечатать число выполненных шагов и сколько\n"
    "                 раз сработала каждая строка (check: по всем примерам)\n"
    "  --no-loop-check\n"
    "                 не проверять повторение слова (остаётся предел шагов)\n"
    "  --cp1251       печатать в кодировке Windows-1251 вместо UTF-8\n"
    "\n"
    "Код завершения: 0 - алгоритм завершился (все примеры прошли; lint: все\n"
    "строки могут сработать); 1 - есть непрошедшие примеры (lint: есть строки,\n"
    "которые никогда не сработают); 2 - неверные аргументы или файл не прочитан;\n"
    "3 - достигнут предел шагов; 4 - выполнение завершилось ошибкой, вывод не\n"
    "записан или превысил бы предел; 5 - алгорифм зациклился (слово повторилось).\n"
    "\n"
    "На терминале управляющие символы слов и имён файлов показываются\n"
    "в виде \\xNN, \\t, \\r, \\n.\n";

// Thrown for anything wrong with the command line or the input files.
struct BadInput {
  std::string message;
};

struct Options {
  std::string command;
  std::vector<std::string> files;
  std::optional<std::string> word;
  std::uint64_t maxSteps = kDefaultMaxSteps;
  std::uint64_t maxOutput = kDefaultMaxOutput;
  bool maxOutputGiven = false;
  bool maxStepsGiven = false;
  bool quiet = false;
  bool stats = false;
  bool loopCheck = true;
  bool cp1251 = false;
  bool help = false;
};

// `what` names the number in the message: "число шагов".
std::uint64_t ParseCount(std::string_view text, const char* what) {
  const std::string bad = std::string("неверное ") + what + ": \"" + std::string(text) + "\"";
  if (text.empty() || text.size() > 19) throw BadInput{bad};
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw BadInput{bad};
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

Options ParseArguments(int argc, char** argv) {
  Options o;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The value of an option, given as "--opt VALUE" or "--opt=VALUE".
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (arg == name) {
        if (i + 1 >= argc) throw BadInput{"после " + std::string(name) + " нет значения"};
        return std::string(argv[++i]);
      }
      if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
        return std::string(arg.substr(name.size() + 1));
      return std::nullopt;
    };
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      if (o.command.empty())
        o.command = arg;
      else
        o.files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg == "--stats") {
      o.stats = true;
    } else if (arg == "--no-loop-check") {
      o.loopCheck = false;
    } else if (arg == "--cp1251") {
      o.cp1251 = true;
    } else if (auto w = value("--word")) {
      o.word = std::move(*w);
    } else if (auto n = value("--max-steps")) {
      o.maxSteps = ParseCount(*n, "число шагов");
      o.maxStepsGiven = true;
    } else if (auto n = value("--max-output")) {
      o.maxOutput = ParseCount(*n, "число байт");
      o.maxOutputGiven = true;
    } else {
      throw BadInput{"неизвестный параметр: " + std::string(arg)};
    }
  }
  if (o.help) return o;
  if (o.command.empty()) throw BadInput{"не указана команда (run, check или lint)"};
  if (o.command == "run") {
    if (o.files.empty()) throw BadInput{"не указан файл программы"};
    if (o.files.size() > 1) throw BadInput{"лишний аргумент: " + o.files[1]};
  } else if (o.command == "check") {
    if (o.files.size() < 2) throw BadInput{"нужны два файла: программа и примеры"};
    if (o.files.size() > 2) throw BadInput{"лишний аргумент: " + o.files[2]};
    if (o.word) throw BadInput{"--word не применяется к check"};
    if (o.quiet) throw BadInput{"--quiet не применяется к check"};
    if (o.maxOutputGiven) throw BadInput{"--max-output не применяется к check"};
  } else if (o.command == "lint") {
    if (o.files.empty()) throw BadInput{"не указан файл программы"};
    if (o.files.size() > 1) throw BadInput{"лишний аргумент: " + o.files[1]};
    for (const auto& [given, name] : {std::pair{o.word.has_value(), "--word"}, {o.quiet, "--quiet"},
                                      {o.maxOutputGiven, "--max-output"}, {o.maxStepsGiven, "--max-steps"},
                                      {o.stats, "--stats"}, {!o.loopCheck, "--no-loop-check"}})
      if (given) throw BadInput{std::string(name) + " не применяется к lint"};
  } else {
    throw BadInput{"неизвестная команда: " + o.command};
  }
  return o;
}

bool HasTaskExtension(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".nma";
}

void PrintError(std::string_view message) {
  const std::string text = ::isatty(STDERR_FILENO) == 1 ? TerminalSafe(message) : std::string(message);
  std::fprintf(stderr, "divere-cli: %s\n", text.c_str());
}

void PrintWarning(const std::string& name, const std::string& warning) {
  if (!warning.empty()) PrintError("предупреждение: " + name + ": " + warning);
}

struct Program {
  TableRows rows;
  std::string word;  // the task's work string; empty for a program text
};

Program LoadProgram(const std::string& name) {
  try {
    Program p;
    // A task file is known by its name or, under any other name, by its three
    // blocks covering it exactly.
    if (HasTaskExtension(name) || HasTaskFileStructure(name)) {
      LoadedTask task = LoadTask(name);
      p.rows = std::move(task.Rows);
      p.word = std::move(task.WorkString).value_or(std::string());
    } else {
      std::string warning;
      p.rows = ReadProgramText(name, &warning);
      PrintWarning(name, warning);
    }
    return p;
  } catch (const FileError& e) {
    throw BadInput{name + ": " + e.what()};
  }
}

std::string WordFromTerminal(const std::string& utf8) {
  cp1251::Utf8Error error;
  if (auto word = cp1251::FromUtf8(utf8, &error)) return std::move(*word);
  if (error.character == 0)
    throw BadInput{"слово --word не является правильным текстом UTF-8 (байт " + std::to_string(error.offset + 1) + ")"};
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(error.character));
  const auto lead = static_cast<unsigned char>(utf8[error.offset]);
  const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  throw BadInput{"символ «" + utf8.substr(error.offset, len) + "» (" + code +
                 ") слова --word нельзя записать в кодировке Windows-1251"};
}

// Text of the engine (UTF-8) on the output, which writes the system's CP1251.
void Utf8Text(Output& out, const std::string& utf8) {
  if (const std::optional<std::string> text = cp1251::FromUtf8(utf8))
    out.Text(*text);
  else
    out.Ascii(utf8);
}

// "Выполнено шагов: N", then how often each row that holds a substitution fired.
void PrintStats(Output& out, const TableRows& rows, std::uint64_t steps, const std::vector<std::uint64_t>& fires) {
  Utf8Text(out, StepCountText(steps));
  out.EndLine();
  Utf8Text(out, "Срабатываний по строкам:");
  out.EndLine();
  for (std::size_t r = 1; r <= rows.size(); ++r) {
    const TableRow& row = rows[r - 1];
    if (TrimControls(row.PatternCell).empty() && TrimControls(row.ReplacementCell).empty()) continue;
    const std::uint64_t n = r < fires.size() ? fires[r] : 0;
    out.Ascii("  " + std::to_string(r) + ": " + std::to_string(n));
    out.EndLine();
  }
}

int Run(const Options& o) {
  Program program = LoadProgram(o.files[0]);
  std::string word = o.word ? WordFromTerminal(*o.word) : std::move(program.word);
  const ProgramTable table(std::move(program.rows));

  Output out(stdout, o.cp1251);
  RunSettings settings;
  settings.MaxSteps = o.maxSteps;
  settings.Protocol = o.quiet ? nullptr : &out;
  settings.MaxOutput = o.maxOutput;
  settings.DetectLoops = o.loopCheck;
  RunResult r = RunHeadless(table, std::move(word), settings);
  if (r.Outcome == RunOutcome::Failed) {
    out.Flush();
    PrintError(r.Message);
    return kExitRunFailed;
  }
  if (r.Outcome == RunOutcome::OutputLimit) {
    if (!out.Flush()) {
      PrintError(out.ErrorText());
      return kExitRunFailed;
    }
    PrintError("протокол превысил бы предел вывода (" + ByteCountText(o.maxOutput) +
               ", --max-output); выполнение остановлено, итоговое слово не напечатано, напечатано шагов: " +
               std::to_string(r.Steps - 1));
    return kExitRunFailed;
  }
  out.Text(r.Word);
  out.EndLine();
  if (o.stats) PrintStats(out, table.Rows(), r.Steps, r.RowFires);
  if (!out.Flush()) {
    PrintError(out.ErrorText());
    return kExitRunFailed;
  }
  if (r.Outcome == RunOutcome::LimitReached) {
    PrintError("достигнут предел числа шагов (" + std::to_string(o.maxSteps) +
               "); выполнение остановлено, следующий шаг не выполнен");
    return kExitStepLimit;
  }
  if (r.Outcome == RunOutcome::Loop) {
    PrintError(LoopFoundMessage(*r.Loop));
    return kExitLoop;
  }
  return kExitOk;
}

std::vector<TestCase> LoadCases(const std::string& name) {
  try {
    std::string warning;
    std::vector<TestCase> cases = ReadTestCases(name, &warning, kMaxCasesHeadless);
    PrintWarning(name, warning);
    return cases;
  } catch (const FileError& e) {
    throw BadInput{name + ": " + e.what()};
  }
}

// A word in double quotes; a very long one is cut short.
void Quoted(Output& out, std::string_view word) {
  constexpr std::size_t kShown = 200;
  out.Ascii("\"");
  out.Text(word.substr(0, kShown));
  out.Ascii("\"");
  if (word.size() > kShown) out.Ascii("... (" + std::to_string(word.size()) + " chars)");
}

int Check(const Options& o) {
  Program program = LoadProgram(o.files[0]);
  const std::vector<TestCase> cases = LoadCases(o.files[1]);
  const ProgramTable table(std::move(program.rows));

  Output out(stdout, o.cp1251);
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::uint64_t steps = 0;
  std::vector<std::uint64_t> fires;
  CaseOptions options;
  options.MaxSteps = o.maxSteps;
  options.DetectLoops = o.loopCheck;
  CaseRunner runner(table, options);
  for (const TestCase& c : cases) {
    const CaseResult r = runner.Run(c.Input, c.Expected);
    steps += r.Steps;
    if (fires.size() < r.RowFires.size()) fires.resize(r.RowFires.size(), 0);
    for (std::size_t i = 0; i < r.RowFires.size(); ++i) fires[i] += r.RowFires[i];
    const bool ok = r.Passed;
    ++(ok ? passed : failed);
    out.Ascii(ok ? "PASS " : "FAIL ");
    Quoted(out, c.Input);
    out.Ascii(" -> ");
    if (r.Outcome == CaseOutcome::kFailed) {
      out.Ascii("error");
    } else {
      Quoted(out, r.Word);
    }
    if (!ok) {
      out.Ascii(", expected ");
      Quoted(out, c.Expected);
    }
    out.Ascii(" (" + std::to_string(r.Steps) + (r.Steps == 1 ? " step" : " steps"));
    if (r.Outcome == CaseOutcome::kStepLimit) out.Ascii(", step limit " + std::to_string(o.maxSteps) + " reached");
    if (r.Outcome == CaseOutcome::kLoop) {
      out.Ascii(", loop: the word after step " + std::to_string(r.Loop->Step) + " equals ");
      out.Ascii(r.Loop->RepeatOf == 0 ? std::string("the input word")
                                      : "the word after step " + std::to_string(r.Loop->RepeatOf));
      out.Ascii(", period " + std::to_string(r.Loop->Period()));
    }
    out.Ascii(")");
    if (r.Outcome == CaseOutcome::kFailed) {
      out.Ascii(": ");
      // The engine's message is UTF-8 already.
      const std::optional<std::string> message = cp1251::FromUtf8(r.Message);
      if (message)
        out.Text(*message);
      else
        out.Ascii("run failed");
    }
    out.Ascii(", line " + std::to_string(c.Line));
    out.EndLine();
  }
  out.Ascii(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  out.EndLine();
  if (o.stats) PrintStats(out, table.Rows(), steps, fires);  // over all the cases
  if (!out.Flush()) {
    PrintError(out.ErrorText());
    return kExitRunFailed;
  }
  return failed == 0 ? kExitOk : kExitCasesFailed;
}

int Lint(const Options& o) {
  Program program = LoadProgram(o.files[0]);
  const ProgramTable table(std::move(program.rows));
  const std::vector<DeadRow> dead = FindDeadRows(table);

  Output out(stdout, o.cp1251);
  for (const DeadRow& d : dead) {
    Utf8Text(out, "строка " + std::to_string(d.Row) + ": " + DeadRowText(d));
    out.EndLine();
  }
  if (dead.empty())
    Utf8Text(out, "Строк, которые никогда не сработают, нет.");
  else
    Utf8Text(out, "Строк, которые никогда не сработают: " + std::to_string(dead.size()) + ".");
  out.EndLine();
  if (!out.Flush()) {
    PrintError(out.ErrorText());
    return kExitRunFailed;
  }
  return dead.empty() ? kExitOk : kExitDeadRows;
}

int Main(int argc, char** argv) {
  Options o;
  try {
    o = ParseArguments(argc, argv);
    if (o.help) {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? kExitOk : kExitRunFailed;
    }
    if (o.command == "run") return Run(o);
    return o.command == "check" ? Check(o) : Lint(o);
  } catch (const BadInput& e) {
    PrintError(e.message);
    if (o.command.empty() || o.files.empty()) std::fputs("Справка: divere-cli --help\n", stderr);
    return kExitBadInput;
  } catch (const std::bad_alloc&) {
    PrintError("недостаточно памяти");
    return kExitRunFailed;
  } catch (const std::exception& e) {
    PrintError(e.what());
    return kExitRunFailed;
  }
}

}  // namespace
}  // namespace divere::cli

int main(int argc, char** argv) { return divere::cli::Main(argc, argv); }
