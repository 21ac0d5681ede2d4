// divere-cli: runs a normal Divere algorithm without a window.
//
//   divere-cli run FILE [--word W] [--max-steps N] [--max-output BYTES] [--quiet] [--stats]
//                       [--no-loop-check] [--cp1251]
//   divere-cli check FILE CASES [--max-steps N] [--stats] [--no-loop-check] [--cp1251]
//   divere-cli lint FILE [--cp1251]
//   divere-cli grade CASES SUBMISSION... [--reference REF --alphabet LETTERS --max-length N]
//                    [--format text|csv|json] [--jobs N] [--max-steps N] [--time-limit SECONDS]
//                    [--max-rows N] [--letters LETTERS] [--report DIR] [--no-loop-check]
//   divere-cli compare SUBMISSION REF --alphabet LETTERS --max-length N [--jobs N] [--max-steps N]
//                      [--time-limit SECONDS] [--no-loop-check]
//
// Exit status: 0 the algorithm ended (run), every case passed (check,
// grade), no row is dead (lint), no word tells the programs apart (compare);
// 1 some case failed (check, grade), some row can never fire (lint), a word
// tells them apart (compare); 2 input that cannot be read or is invalid; 3
// the step limit was reached (run); 4 the run failed, or its output could
// not be written or would have passed its limit; 5 the run came back to an
// earlier word and would never end (run).

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common.h"
#include "cli/grade.h"
#include "cli/headless_run.h"
#include "cli/output.h"
#include "engine/case_runner.h"
#include "engine/dead_rows.h"
#include "engine/program_table.h"
#include "engine/run_controller.h"
#include "engine/substitution.h"
#include "files/file_io.h"
#include "files/test_cases.h"
#include "platform/cp1251.h"

namespace divere::cli {
namespace {

// Printed only for --help. The text is written by hand and is not built from Commands(), so an
// option or exit code added elsewhere must also be described here.
constexpr const char* kUsage =
    "Использование:\n"
    "  divere-cli run FILE [--word W] [--max-steps N] [--max-output BYTES] [--quiet]\n"
    "                 [--stats] [--no-loop-check] [--cp1251]\n"
    "  divere-cli check FILE CASES [--max-steps N] [--stats] [--no-loop-check] [--cp1251]\n"
    "  divere-cli lint FILE [--cp1251]\n"
    "  divere-cli grade CASES SUBMISSION... [--reference REF --alphabet LETTERS\n"
    "                 --max-length N] [--format text|csv|json] [--jobs N]\n"
    "                 [--max-steps N] [--time-limit SECONDS] [--max-rows N]\n"
    "                 [--letters LETTERS] [--report DIR] [--no-loop-check]\n"
    "  divere-cli compare SUBMISSION REF --alphabet LETTERS --max-length N [--jobs N]\n"
    "                 [--max-steps N] [--time-limit SECONDS] [--no-loop-check]\n"
    "  divere-cli --help\n"
    "\n"
    "FILE - файл задачи (.nma, или файл с любым именем, состоящий из трёх блоков\n"
    "файла задачи) или текст программы (строки \"образец<TAB>замена<TAB>комментарий\"\n"
    "или \"образец -> замена # комментарий\"; Windows-1251, UTF-8 или UTF-16).\n"
    "\n"
    "run     выполняет программу на рабочей строке задачи (для текста программы -\n"
    "        на пустом слове) или на слове W и печатает каждую замену двумя\n"
    "        строками протокола, а последней строкой - итоговое слово.\n"
    "check   выполняет программу на каждом примере из файла CASES (строки\n"
    "        \"вход<TAB>ожидаемое\" или \"вход -> ожидаемое\"; строка из одного TAB -\n"
    "        пример с двумя пустыми словами; пустые строки и строки, начинающиеся\n"
    "        с '#', пропускаются; файл без примеров - ошибка) и печатает строку\n"
    "        на пример (ПРОЙДЕН или НЕ ПРОЙДЕН) и итог \"Пройдено: N из M\".\n"
    "        В файле CASES может быть не больше 1 000 000 примеров.\n"
    "lint    печатает строки программы, которые не сработают ни на каком слове,\n"
    "        и причину для каждой.\n"
    "grade   проверяет работы на примерах из файла CASES. Работа - файл задачи,\n"
    "        текст программы или папка (все файлы .nma и .txt в ней по порядку\n"
    "        имён); файл больше 4 МБ не читается. Для каждой работы: сколько\n"
    "        примеров пройдено из скольких, оценка (доля пройденных, в процентах)\n"
    "        и причина каждого непройденного примера; в конце итог. Неверный файл\n"
    "        или нарушенное правило (--max-rows, --letters) касается только своей\n"
    "        работы. Примеры разных работ выполняются параллельно, в --jobs потоков.\n"
    "        С --reference каждая работа ещё и сравнивается с эталоном REF на всех\n"
    "        словах в алфавите LETTERS длины до N, как в compare; первые 10 слов,\n"
    "        на которых результаты различаются, - непройденные примеры, а каждое\n"
    "        слово до последнего из них, на котором результаты совпали, - пройденный.\n"
    "compare выполняет программу SUBMISSION и эталон REF на каждом слове в\n"
    "        алфавите LETTERS длины от 0 до N (сначала короткие, слова одной длины\n"
    "        по порядку букв в LETTERS) и печатает первое слово, на котором\n"
    "        результаты различаются: одна программа дала другое слово, или одна\n"
    "        завершилась, а другая нет (зацикливание, предел шагов или времени).\n"
    "        Если ни одна из программ не завершилась, результаты совпадают.\n"
    "\n"
    "Если рабочая строка становится равной слову, которое уже было в этом\n"
    "выполнении, алгорифм никогда не завершится: выполнение останавливается\n"
    "с сообщением, какой шаг повторил какой (для check и grade пример не проходит).\n"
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
    "  --format F     вывод grade: text (по умолчанию), csv или json (UTF-8)\n"
    "  --jobs N       число потоков (по умолчанию - число ядер)\n"
    "  --time-limit SECONDS\n"
    "                 предел времени на пример, в секундах, можно дробный\n"
    "                 (по умолчанию 2; 0 - без предела)\n"
    "  --max-rows N   работа, в которой больше N строк с подстановками, не\n"
    "                 выполняется (нарушено правило)\n"
    "  --letters LETTERS\n"
    "                 работа, в образце или замене которой есть буква не из\n"
    "                 LETTERS, не выполняется (нарушено правило)\n"
    "  --report DIR   записать в папку DIR отчёт о каждой работе (текст UTF-8):\n"
    "                 её примеры с результатами и протокол первого непройденного\n"
    "                 (первые 200 шагов и последние 20)\n"
    "  --reference REF, --alphabet LETTERS, --max-length N\n"
    "                 эталон, алфавит и наибольшая длина слов для сравнения\n"
    "                 (не больше 100000000 слов)\n"
    "\n"
    "Поля csv и json (описаны в README): status - passed, failed, invalid\n"
    "(файл не прочитан) или rule_broken (нарушено правило); reason - причина:\n"
    "  wrong_word          выполнение завершилось другим словом\n"
    "  step_limit          достигнут предел шагов\n"
    "  loop                алгорифм зациклился (слово повторилось)\n"
    "  time_limit          достигнут предел времени\n"
    "  run_failed          выполнение завершилось ошибкой (рабочая строка\n"
    "                      стала бы длиннее 64 МБ)\n"
    "  ended_unexpectedly  программа завершилась, а эталон на этом слове нет\n"
    "  invalid_file        файл работы не прочитан (message - почему)\n"
    "  too_many_rows       строк с подстановками больше --max-rows\n"
    "  letter_not_allowed  в образце или замене буква не из --letters\n"
    "\n"
    "Код завершения: 0 - алгоритм завершился (все примеры прошли; lint: все\n"
    "строки могут сработать; compare: различий нет); 1 - есть непрошедшие\n"
    "примеры или работы (lint: есть строки, которые никогда не сработают;\n"
    "compare: найдено слово, на котором программы различаются); 2 - неверные\n"
    "аргументы или файл не прочитан; 3 - достигнут предел шагов; 4 - выполнение\n"
    "завершилось ошибкой, вывод или отчёт не записан или вывод превысил бы\n"
    "предел; 5 - алгорифм зациклился (слово повторилось).\n"
    "\n"
    "На терминале управляющие символы слов и имён файлов показываются\n"
    "в виде \\xNN, \\t, \\r, \\n.\n";

// `bad` is the message without the value: "неверное число шагов".
std::uint64_t ParseCount(std::string_view text, const char* bad) {
  // The message is built once, before any check, so every rejection quotes the offending text. For
  // example, ParseCount("12a", "неверное число шагов") throws with "неверное число шагов:
  // \"12a\"".
  const std::string message = std::string(bad) + ": \"" + std::string(text) + "\"";
  // At most 19 digits keeps the loop from overflowing, since 9,999,999,999,999,999,999 is below
  // 2^64 − 1 (about 1.8e19). Any 20-digit number is rejected, even one that would fit.
  if (text.empty() || text.size() > 19) throw BadInput{message};
  std::uint64_t n = 0;
  for (char c : text) {
    // Only ASCII digits are accepted, so a sign, a space or a separator is an error. Leading zeros
    // are allowed: "007" gives 7.
    if (c < '0' || c > '9') throw BadInput{message};
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// Seconds, with up to three decimals after a point or a comma, as milliseconds.
std::uint64_t ParseSeconds(std::string_view text) {
  // The message quotes the whole argument, as ParseCount does for a count.
  const std::string message = "неверный предел времени: \"" + std::string(text) + "\"";
  // Either a point or a comma starts the fraction, and only the first one found splits the text.
  // In "1.2.3" the fraction is "2.3", whose '.' then fails the digit check.
  const std::size_t point = text.find_first_of(".,");
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // The whole part must have 1 to 7 digits, which caps it at 9,999,999 seconds so that multiplying
  // by 1000 cannot overflow. The fraction may have 0 to 3 digits. A separator with nothing after
  // it ("2.") and one with nothing before it (".5") are both rejected.
  if (whole.empty() || whole.size() > 7 || fraction.size() > 3 || (point != std::string_view::npos && fraction.empty()))
    throw BadInput{message};
  // The fraction is checked here because ParseCount below validates only the whole part.
  for (const char c : fraction)
    if (c < '0' || c > '9') throw BadInput{message};
  std::uint64_t ms = ParseCount(whole, "неверный предел времени") * 1000;
  // Fraction digits are weighted 100, 10 and 1 ms. For "1,25": 1000 + 2·100 + 5·10 = 1250 ms. "0"
  // yields 0, which the help text describes as no limit.
  std::uint64_t scale = 100;
  for (const char c : fraction) {
    ms += static_cast<std::uint64_t>(c - '0') * scale;
    scale /= 10;
  }
  return ms;
}

// The options each command takes.
struct CommandRules {
  // The command word as typed on the command line.
  const char* name;
  // minFiles and maxFiles bound how many positional arguments may follow the command. tooFew is
  // the message shown when there are fewer than minFiles.
  std::size_t minFiles;
  std::size_t maxFiles;
  const char* tooFew;
  // The only options this command accepts. They are compared with the option names ParseArguments
  // records in Options::given.
  std::vector<std::string_view> options;
};

// Built on the first call as a function-local static and shared afterwards. For grade, maxFiles is
// SIZE_MAX, so any number of submissions is allowed.
const std::vector<CommandRules>& Commands() {
  static const std::vector<CommandRules> commands = {
      {"run", 1, 1, "не указан файл программы",
       {"--word", "--max-steps", "--max-output", "--quiet", "--stats", "--no-loop-check", "--cp1251"}},
      {"check", 2, 2, "нужны два файла: программа и примеры", {"--max-steps", "--stats", "--no-loop-check", "--cp1251"}},
      {"lint", 1, 1, "не указан файл программы", {"--cp1251"}},
      {"grade", 2, SIZE_MAX, "нужны файл примеров и хотя бы одна работа",
       {"--reference", "--alphabet", "--max-length", "--format", "--jobs", "--max-steps", "--time-limit", "--max-rows",
        "--letters", "--report", "--no-loop-check"}},
      {"compare", 2, 2, "нужны два файла: программа и эталон",
       {"--alphabet", "--max-length", "--jobs", "--max-steps", "--time-limit", "--no-loop-check"}},
  };
  return commands;
}

// Parsing takes two passes. The loop accepts every known option whatever the command is, checks
// its value and records its name in o.given. Only after the loop is each recorded name checked
// against the command's rules. Every error throws BadInput.
Options ParseArguments(int argc, char** argv) {
  Options o;
  // Set by "--". After it, every argument is positional even if it starts with '-', so a file
  // named like an option can be passed.
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The value of an option, given as "--opt VALUE" or "--opt=VALUE".
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      // The value lambda handles the two spellings of an option that takes a value.
      std::optional<std::string> v;
      // In the "--opt VALUE" form the next argument is consumed by advancing i, so the outer loop
      // does not read it again as a file.
      if (arg == name) {
        if (i + 1 >= argc) throw BadInput{"после " + std::string(name) + " нет значения"};
        v = std::string(argv[++i]);
      } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        // The '=' test stops "--wordy" from matching "--word". "--word=" gives an empty value.
        v = std::string(arg.substr(name.size() + 1));
      }
      // The name is recorded only when the option actually matched. A repeated option records its
      // name twice, and the later value overwrites the earlier one.
      if (v) o.given.emplace_back(name);
      return v;
    };
    // Flags match only exactly. "--quiet=1" matches no flag and no value option, so it ends in the
    // unknown-parameter error.
    auto flag = [&](std::string_view name) {
      if (arg != name) return false;
      o.given.emplace_back(name);
      return true;
    };
    // An argument is positional if it is empty, does not start with '-', or is "-" alone. The
    // first positional argument is the command and the rest are files, so options may come before
    // the command as well.
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      if (o.command.empty())
        o.command = arg;
      else
        o.files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (flag("--quiet")) {
      o.quiet = true;
    } else if (flag("--stats")) {
      o.stats = true;
    } else if (flag("--no-loop-check")) {
      o.loopCheck = false;
    } else if (flag("--cp1251")) {
      o.cp1251 = true;
    } else if (auto w = value("--word")) {
      o.word = std::move(*w);
    } else if (auto n = value("--max-steps")) {
      // 0 is accepted here; the help text treats it as no step limit.
      o.maxSteps = ParseCount(*n, "неверное число шагов");
    } else if (auto n = value("--max-output")) {
      o.maxOutput = ParseCount(*n, "неверное число байт");
    } else if (auto f = value("--format")) {
      if (*f == "text")
        o.format = Format::kText;
      else if (*f == "csv")
        o.format = Format::kCsv;
      else if (*f == "json")
        o.format = Format::kJson;
      else
        throw BadInput{"неверный вид вывода: \"" + *f + "\" (нужен text, csv или json)"};
    } else if (auto n = value("--jobs")) {
      // The range 1 to 1024 also guarantees that the cast to unsigned below never truncates.
      const std::uint64_t jobs = ParseCount(*n, "неверное число потоков");
      if (jobs < 1 || jobs > 1024) throw BadInput{"неверное число потоков: \"" + *n + "\" (нужно от 1 до 1024)"};
      o.jobs = static_cast<unsigned>(jobs);
    } else if (auto t = value("--time-limit")) {
      o.timeLimitMs = ParseSeconds(*t);
    } else if (auto n = value("--max-rows")) {
      o.maxRows = ParseCount(*n, "неверное число строк");
    } else if (auto n = value("--max-length")) {
      o.maxLength = ParseCount(*n, "неверная длина слов");
    } else if (auto l = value("--letters")) {
      o.letters = std::move(*l);
    } else if (auto a = value("--alphabet")) {
      o.alphabet = std::move(*a);
    } else if (auto r = value("--reference")) {
      o.reference = std::move(*r);
    } else if (auto d = value("--report")) {
      o.reportDir = std::move(*d);
    } else {
      throw BadInput{"неизвестный параметр: " + std::string(arg)};
    }
  }
  // Help returns before any command check, so "--help" alone is enough. An unknown option still
  // throws earlier, inside the loop.
  if (o.help) return o;
  if (o.command.empty()) throw BadInput{"не указана команда (run, check, lint, grade или compare)"};
  const auto& commands = Commands();
  const auto rules = std::find_if(commands.begin(), commands.end(), [&](const CommandRules& c) { return o.command == c.name; });
  if (rules == commands.end()) throw BadInput{"неизвестная команда: " + o.command};
  if (o.files.size() < rules->minFiles) throw BadInput{rules->tooFew};
  // The first surplus argument is named. For example, "run a b" reports b.
  if (o.files.size() > rules->maxFiles) throw BadInput{"лишний аргумент: " + o.files[rules->maxFiles]};
  // This is where an option valid for one command is rejected for another. For example, "lint f
  // --word x" reports that --word does not apply to lint.
  for (const std::string& given : o.given)
    if (std::find(rules->options.begin(), rules->options.end(), given) == rules->options.end())
      throw BadInput{given + " не применяется к " + o.command};
  // For grade, the three comparison options must be given all together or not at all.
  if (o.command == "grade" && (o.reference || o.alphabet || o.maxLength) && !(o.reference && o.alphabet && o.maxLength))
    throw BadInput{"для сравнения с эталоном нужны все три: --reference, --alphabet и --max-length"};
  // For compare, REF is the second file, and the alphabet and the length are required.
  if (o.command == "compare" && !(o.alphabet && o.maxLength)) throw BadInput{"для compare нужны --alphabet и --max-length"};
  return o;
}

// "Выполнено шагов: N", then how often each row that holds a substitution fired.
void PrintStats(Output& out, const TableRows& rows, std::uint64_t steps, const std::vector<std::uint64_t>& fires) {
  Utf8Text(out, StepCountText(steps));
  out.EndLine();
  Utf8Text(out, "Срабатываний по строкам:");
  out.EndLine();
  // Rows are numbered from 1, and fires is indexed by row number, so fires[0] is never printed.
  for (std::size_t r = 1; r <= rows.size(); ++r) {
    const TableRow& row = rows[r - 1];
    // A row whose pattern and replacement cells are both empty once control characters are trimmed
    // holds no substitution and is left out.
    if (TrimControls(row.PatternCell).empty() && TrimControls(row.ReplacementCell).empty()) continue;
    // fires may be shorter than the row list, for example when no step ran. Rows past its end are
    // printed with 0.
    const std::uint64_t n = r < fires.size() ? fires[r] : 0;
    out.Ascii("  " + std::to_string(r) + ": " + std::to_string(n));
    out.EndLine();
  }
}

int Run(const Options& o) {
  Program program = LoadProgram(o.files[0]);
  // A --word value, converted from terminal text by FromTerminal, takes the place of the word that
  // came with the program.
  std::string word = o.word ? FromTerminal(*o.word, "слово --word", "слова --word") : std::move(program.word);
  const ProgramTable table(std::move(program.rows));

  Output out(stdout, o.cp1251);
  RunSettings settings;
  settings.MaxSteps = o.maxSteps;
  // With --quiet the run gets no protocol sink, so only the final word is written.
  settings.Protocol = o.quiet ? nullptr : &out;
  settings.MaxOutput = o.maxOutput;
  settings.DetectLoops = o.loopCheck;
  RunResult r = RunHeadless(table, std::move(word), settings);
  // Whatever protocol is buffered is flushed first, so the error on stderr follows the lines
  // already on stdout.
  if (r.Outcome == RunOutcome::Failed) {
    out.Flush();
    PrintError(r.Message);
    return kExitRunFailed;
  }
  // On an output limit the final word is withheld. The printed step count is Steps − 1: the step
  // whose protocol would pass the limit is counted in Steps but was not written.
  if (r.Outcome == RunOutcome::OutputLimit) {
    // A failed write is reported instead of the limit message.
    if (!out.Flush()) {
      PrintError(out.ErrorText());
      return kExitRunFailed;
    }
    PrintError("протокол превысил бы предел вывода (" + ByteCountText(o.maxOutput) +
               ", --max-output); выполнение остановлено, итоговое слово не напечатано, напечатано шагов: " +
               std::to_string(r.Steps - 1));
    return kExitRunFailed;
  }
  // The final word is printed for a normal end, a step limit and a loop alike. For exit codes 3
  // and 5 it is on stdout before the reason appears on stderr.
  out.Text(r.Word);
  out.EndLine();
  if (o.stats) PrintStats(out, table.Rows(), r.Steps, r.RowFires);
  if (!out.Flush()) {
    PrintError(out.ErrorText());
    return kExitRunFailed;
  }
  // The limit and loop messages come only after a successful flush of stdout.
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

// A word in double quotes; a very long one is cut short.
void Quoted(Output& out, std::string_view word) {
  // The cut is by bytes of the CP1251 word, one byte per letter, so 200 letters are shown. A
  // 250-letter word shows its first 200 followed by a count of the full length, 250.
  constexpr std::size_t kShown = 200;
  out.Ascii("\"");
  out.Text(word.substr(0, kShown));
  out.Ascii("\"");
  if (word.size() > kShown) Utf8Text(out, "... (" + CountText(word.size(), "символ", "символа", "символов") + ")");
}

// One line a case:
//   ПРОЙДЕН "11+111" -> "11111" (3 шага), строка 3
//   НЕ ПРОЙДЕН "1+1" -> "11", ожидалось "111" (2 шага), строка 4
int Check(const Options& o) {
  // Both files are loaded before any case runs, so a bad CASES file exits with code 2 before any
  // output.
  Program program = LoadProgram(o.files[0]);
  const std::vector<TestCase> cases = LoadCases(o.files[1]);
  const ProgramTable table(std::move(program.rows));

  Output out(stdout, o.cp1251);
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::uint64_t steps = 0;
  // Row counts are summed over all cases. The vector grows to the longest RowFires seen, and
  // entries missing from a shorter result add nothing.
  std::vector<std::uint64_t> fires;
  CaseOptions options;
  options.MaxSteps = o.maxSteps;
  options.DetectLoops = o.loopCheck;
  // One runner is reused for every case rather than built per case.
  CaseRunner runner(table, options);
  for (const TestCase& c : cases) {
    const CaseResult r = runner.Run(c.Input, c.Expected);
    steps += r.Steps;
    if (fires.size() < r.RowFires.size()) fires.resize(r.RowFires.size(), 0);
    for (std::size_t i = 0; i < r.RowFires.size(); ++i) fires[i] += r.RowFires[i];
    const bool ok = r.Passed;
    // Exactly one of passed and failed grows per case, so together they equal cases.size().
    ++(ok ? passed : failed);
    Utf8Text(out, ok ? "ПРОЙДЕН " : "НЕ ПРОЙДЕН ");
    Quoted(out, c.Input);
    out.Ascii(" -> ");
    // A run that failed has no meaningful word, so "ошибка" is shown in its place.
    if (r.Outcome == CaseOutcome::kFailed)
      Utf8Text(out, "ошибка");
    else
      Quoted(out, r.Word);
    // The expected word appears only for a failed case.
    if (!ok) {
      Utf8Text(out, ", ожидалось ");
      Quoted(out, c.Expected);
    }
    std::string note = " (" + StepsText(r.Steps);
    if (r.Outcome == CaseOutcome::kStepLimit) note += ", достигнут предел шагов " + std::to_string(o.maxSteps);
    // A RepeatOf of 0 means the word repeated the input itself.
    if (r.Outcome == CaseOutcome::kLoop) {
      note += ", зацикливание: слово после шага " + std::to_string(r.Loop->Step) + " совпадает с ";
      note += r.Loop->RepeatOf == 0 ? std::string("исходным словом")
                                    : "словом после шага " + std::to_string(r.Loop->RepeatOf);
      note += ", период " + std::to_string(r.Loop->Period());
    }
    note += ")";
    Utf8Text(out, note);
    // The reason comes after the step note. An empty engine message is replaced with a generic
    // one.
    if (r.Outcome == CaseOutcome::kFailed) {
      out.Ascii(": ");
      // The engine's message is UTF-8 already.
      Utf8Text(out, r.Message.empty() ? std::string("выполнение прервано") : r.Message);
    }
    // c.Line is the case's line in the CASES file, so a failure can be found there.
    Utf8Text(out, ", строка " + std::to_string(c.Line));
    out.EndLine();
  }
  Utf8Text(out, "Пройдено: " + std::to_string(passed) + " из " + std::to_string(cases.size()) +
                    ", не пройдено: " + std::to_string(failed));
  out.EndLine();
  if (o.stats) PrintStats(out, table.Rows(), steps, fires);  // over all the cases
  if (!out.Flush()) {
    PrintError(out.ErrorText());
    return kExitRunFailed;
  }
  // The summary is printed and flushed before the exit code is chosen. A write failure exits with
  // 4 even if every case passed.
  return failed == 0 ? kExitOk : kExitFailed;
}

int Lint(const Options& o) {
  Program program = LoadProgram(o.files[0]);
  const ProgramTable table(std::move(program.rows));
  // Each DeadRow carries its row number and a reason, which DeadRowText turns into text.
  const std::vector<DeadRow> dead = FindDeadRows(table);

  Output out(stdout, o.cp1251);
  for (const DeadRow& d : dead) {
    Utf8Text(out, "строка " + std::to_string(d.Row) + ": " + DeadRowText(d));
    out.EndLine();
  }
  // A summary line is printed in both cases, so the output is never empty.
  if (dead.empty())
    Utf8Text(out, "Строк, которые никогда не сработают, нет.");
  else
    Utf8Text(out, "Строк, которые никогда не сработают: " + std::to_string(dead.size()) + ".");
  out.EndLine();
  if (!out.Flush()) {
    PrintError(out.ErrorText());
    return kExitRunFailed;
  }
  // Dead rows give exit 1, not 2: the program itself was read successfully.
  return dead.empty() ? kExitOk : kExitFailed;
}

int Main(int argc, char** argv) {
  // o is declared outside the try so the handlers can read it. It is assigned only when
  // ParseArguments returns, so for any argument error o is still empty and the help hint is
  // printed. Errors from reading files come after parsing, when a command and at least one file
  // are set, so they get no hint.
  Options o;
  try {
    o = ParseArguments(argc, argv);
    if (o.help) {
      std::fputs(kUsage, stdout);
      // Even for help, a failed flush of stdout yields exit code 4.
      return std::fflush(stdout) == 0 ? kExitOk : kExitRunFailed;
    }
    if (o.command == "run") return Run(o);
    if (o.command == "check") return Check(o);
    if (o.command == "grade") return GradeCommand(o);
    if (o.command == "compare") return CompareCommand(o);
    // ParseArguments has already rejected unknown commands, so only "lint" reaches this line.
    return Lint(o);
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

// All the work and all exception handling happen in Main; main only forwards its result as the
// exit code.
int main(int argc, char** argv) { return divere::cli::Main(argc, argv); }
