// Runs the built divere-cli as a separate process and checks what it prints
// and how it exits.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cp.h"
#include "files/temp_dir.h"

namespace {

using namespace std::string_literals;
using namespace cli_test;
namespace fs = std::filesystem;

// Without --word the run starts from the word stored in the example task file, here "1011". Each
// step prints two lines: the row number with that row's pattern and replacement, then the word
// before and after, indented four spaces. The final word follows on a line of its own. Nine steps
// turn 1011 into 1100: a marker walks right, becomes "#", then carries back through the trailing
// ones.
TEST(CliRun, PrintsEveryStepAndTheFinalWord) {
  const CliResult r = RunCli({"run", Example("binary-increment.nma")});
  // Streaming r.err puts the runner's own message into the failure report.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "7: \"\" -> \"*\"\n"
            "    \"1011\" -> \"*1011\"\n"
            "2: \"*1\" -> \"1*\"\n"
            "    \"*1011\" -> \"1*011\"\n"
            "1: \"*0\" -> \"0*\"\n"
            "    \"1*011\" -> \"10*11\"\n"
            "2: \"*1\" -> \"1*\"\n"
            "    \"10*11\" -> \"101*1\"\n"
            "2: \"*1\" -> \"1*\"\n"
            "    \"101*1\" -> \"1011*\"\n"
            "6: \"*\" -> \"#\"\n"
            "    \"1011*\" -> \"1011#\"\n"
            "4: \"1#\" -> \"#0\"\n"
            "    \"1011#\" -> \"101#0\"\n"
            "4: \"1#\" -> \"#0\"\n"
            "    \"101#0\" -> \"10#00\"\n"
            "3: \"0#\" -> \"1\"\n"
            "    \"10#00\" -> \"1100\"\n"
            "1100\n");
}

TEST(CliRun, Options) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const std::string unary = Example("unary-addition.nma");  // 11+111 takes four steps
  const std::string reverse = Example("reverse.nma");
  // Status 3 means the limit stopped the run with a step still pending, and the word printed is
  // the one reached so far: with a limit of 3 the fourth step of 11+111 is not done. A limit equal
  // to the steps needed still ends with 0, and a limit of 0 sets no limit. Options may come before
  // the file and take "=value", and an empty --word is accepted. With --cp1251 the expected text
  // goes through Cp.
  const std::vector<Case> cases = {
      {{"run", unary, "--quiet"}, 0, "11111\n"},
      {{"run", unary, "--quiet", "--max-steps", "4"}, 0, "11111\n"},  // ends exactly at the limit
      {{"run", unary, "--quiet", "--max-steps", "3"}, 3, "11111+\n"},
      {{"run", "--max-steps=2", "--quiet", unary}, 3, "1111+1\n"},
      {{"run", unary, "--quiet", "--max-steps", "0"}, 0, "11111\n"},
      {{"run", unary, "--word", "1+1", "--quiet"}, 0, "11\n"},
      {{"run", Example("binary-increment.nma"), "--word", "", "--quiet"}, 0, "1\n"},
      {{"run", reverse, "--word=abё", "--quiet"}, 0, "baё\n"},
      {{"run", reverse, "--word", "abё", "--quiet", "--cp1251"}, 0, Cp("baё\n")},
      {{"run", unary, "--word", "«+»", "--cp1251"}, 0, Cp("2: \"+\" -> \"\"\n    \"«+»\" -> \"«»\"\n«»\n")},
  };
  // Every case runs in its own process; the printed arguments tell a failing case apart.
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.code, c.code) << testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
}

TEST(CliRun, StepLimitLeavesThePendingStepUndone) {
  // An empty pattern fires for ever; the limit stops the run before step 4.
  TempDir dir;
  // An empty pattern matches at the start of any word, so this row puts "x" in front at every step
  // and never stops; the CRLF line end is part of the program text.
  const auto program = dir.Write("forever.txt", "-> x\r\n");
  const CliResult r = RunCli({"run", program.string(), "--max-steps", "3"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out,
            "1: \"\" -> \"x\"\n    \"\" -> \"x\"\n"
            "1: \"\" -> \"x\"\n    \"x\" -> \"xx\"\n"
            "1: \"\" -> \"x\"\n    \"xx\" -> \"xxx\"\n"
            "xxx\n");
  // The step limit is also reported on stderr, with its value in parentheses.
  EXPECT_NE(r.err.find("предел числа шагов (3)"), std::string::npos) << r.err;

  // The default limit is a million steps (here a marker that keeps a letter
  // behind it at every step, so no word comes back).
  const auto counter = dir.Write("counter.txt", "* -> a*\r\n");
  // "* -> a*" keeps the marker and adds one "a" before it at each step, so no word repeats and
  // only the default limit ends the run: after 1000000 steps the word is a million a's followed by
  // "*".
  const CliResult d = RunCli({"run", counter.string(), "--word", "*", "--quiet"});
  EXPECT_EQ(d.code, 3);
  EXPECT_EQ(d.out, std::string(1000000, 'a') + "*\n");
  EXPECT_NE(d.err.find("(1000000)"), std::string::npos) << d.err;
}

TEST(CliRun, ALoopEndsTheRunWithItsOwnStatus) {
  TempDir dir;
  // "x -> x" leaves the word as it is, so the word after step 1 already equals the starting word.
  // That gives status 5, and both the one step and the final word are still printed.
  const auto same = dir.Write("same.txt", "x -> x\r\n");
  const CliResult r = RunCli({"run", same.string(), "--word", "x"});
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.out, "1: \"x\" -> \"x\"\n    \"x\" -> \"x\"\nx\n");
  EXPECT_EQ(r.err, "divere-cli: Алгорифм зациклился: слово после шага 1 совпадает с исходным словом (период 1). "
                   "Выполнение остановлено.\n");

  // A tail, then a period of two; the message names the first repeat.
  const auto tail = dir.Write("tail.txt", "x -> y\ny -> z\nz -> y\n");
  // x becomes y at step 1, y becomes z at step 2 and z becomes y again at step 3, so the first
  // repeat is the word after step 3 matching the word after step 1, with period 2.
  const CliResult t = RunCli({"run", tail.string(), "--word", "x", "--quiet"});
  EXPECT_EQ(t.code, 5);
  EXPECT_NE(t.err.find("слово после шага 3 совпадает со словом после шага 1 (период 2)"), std::string::npos) << t.err;

  // Without the check only the step limit ends it.
  const CliResult off = RunCli({"run", same.string(), "--word", "x", "--quiet", "--no-loop-check", "--max-steps", "7"});
  // With --no-loop-check the unchanged word runs on until the seven-step limit gives status 3;
  // --quiet leaves only the word.
  EXPECT_EQ(off.code, 3);
  EXPECT_EQ(off.out, "x\n");
}

// However late the check finds a loop, the run stops right after its first
// repeat, with the protocol printed or not: the steps printed, the word and
// the count all stand at the step the message names.
TEST(CliRun, ALoopStopsRightAfterItsFirstRepeat) {
  struct Looping {
    const char* what;
    const char* program;
    std::string word;
    std::string repeated;  // the word after the first repeat
    // step is the step whose word first repeats an earlier one; repeatOf is that earlier step,
    // where 0 means the starting word.
    int step, repeatOf;
    const char* message;
  };
  const std::string a300(300, 'a');
  // Rows are pattern TAB replacement, and "x\t" has an empty replacement. In the third program,
  // steps 1 to 3 delete the x's and leave "[R", 300 a's, "]". "Ra" -> "aR" then moves R past each
  // a (steps 4 to 303), and "R]" -> "L]" turns it at step 304. "aL" -> "La" moves L back (305 to
  // 604), and "[L" -> "[R" at step 605 rebuilds the word of step 3, so the period is 605 - 3 =
  // 602.
  const Looping loops[] = {
      {"period 1", "x\tx\n", "x", "x", 1, 0, "слово после шага 1 совпадает с исходным словом (период 1)"},
      {"period 2 after a tail", "x\ty\ny\tz\nz\ty\n", "x", "y", 3, 1,
       "слово после шага 3 совпадает со словом после шага 1 (период 2)"},
      // A marker bouncing between brackets, found by the check hundreds of steps late.
      {"a long period", "x\t\nR]\tL]\nRa\taR\n[L\t[R\naL\tLa\n", "xxx[R" + a300 + "]", "[R" + a300 + "]", 605, 3,
       "слово после шага 605 совпадает со словом после шага 3 (период 602)"},
  };
  TempDir dir;
  for (const Looping& c : loops) {
    SCOPED_TRACE(c.what);
    const auto file = dir.Write("loop.txt", c.program);
    // The step-count line that --stats prints after the final word.
    const std::string count = "Выполнено шагов: " + std::to_string(c.step);
    // The run must stop at the same step whether or not the protocol is printed.
    for (const bool quiet : {false, true}) {
      std::vector<std::string> args{"run", file.string(), "--word", c.word, "--stats"};
      if (quiet) args.push_back("--quiet");
      const CliResult r = RunCli(args);
      EXPECT_EQ(r.code, 5);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      const std::vector<std::string> lines = SplitOutput(r.out);
      const std::size_t printed = quiet ? 0 : 2 * static_cast<std::size_t>(c.step);
      // A failed ASSERT returns from the test, so the indexing below never runs past the end of
      // lines.
      ASSERT_GT(lines.size(), printed + 1);
      EXPECT_EQ(lines[printed], c.repeated);
      EXPECT_EQ(lines[printed + 1], count);
      // The last protocol line shows the repeating step, which ends in the repeated word.
      if (!quiet) EXPECT_NE(lines[printed - 1].find("-> \"" + c.repeated + "\""), std::string::npos);
    }
  }
}

// --stats prints the step count and the firings of every row, including rows that never fired (row
// 5 here); the counts 1+3+1+2+0+1+1 add up to the 9 steps of the full protocol.
TEST(CliRun, StatsCountStepsAndRows) {
  const CliResult r = RunCli({"run", Example("binary-increment.nma"), "--quiet", "--stats"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "1100\n"
            "Выполнено шагов: 9\n"
            "Срабатываний по строкам:\n"
            "  1: 1\n  2: 3\n  3: 1\n  4: 2\n  5: 0\n  6: 1\n  7: 1\n");
}

TEST(CliLint, PrintsEveryDeadRowWithItsReason) {
  TempDir dir;
  // Row 2 has an empty pattern and an empty replacement. Row 3's pattern "ab" contains row 1's
  // "a", and row 4 repeats row 1. Row 5 has an empty pattern and a replacement, so it applies to
  // any word, and row 6 stands below it. Row 5 itself is not reported, since row 2 above it never
  // fires.
  const auto program = dir.Write("p.txt", "a -> b\n -> .\nab -> c\na -> b\n -> x\nq -> r\n");
  const CliResult r = RunCli({"lint", program.string()});
  // Status 1 means at least one row is dead; the last line counts them.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(SplitOutput(r.out),
            (std::vector<std::string>{
                "строка 2: Эта подстановка никогда не сработает: образец и замена пусты, такая подстановка не "
                "применяется ни к одному слову.",
                "строка 3: Эта подстановка никогда не сработает: её образец содержит образец строки 1, которая стоит "
                "выше и потому применима всякий раз, когда применима эта.",
                "строка 4: Эта подстановка никогда не сработает: она повторяет строку 1, которая стоит выше.",
                "строка 6: Эта подстановка никогда не сработает: в строке 5 пустой образец и непустая замена, а такая "
                "строка применима к любому слову.",
                "Строк, которые никогда не сработают: 4."}));

  // A program with no dead row gives status 0 and only the summary line.
  const CliResult clean = RunCli({"lint", Example("binary-increment.nma")});
  EXPECT_EQ(clean.code, 0) << clean.err;
  EXPECT_EQ(clean.out, "Строк, которые никогда не сработают, нет.\n");
  // Only the start of the first report line is compared in the --cp1251 form.
  EXPECT_EQ(RunCli({"lint", program.string(), "--cp1251"}).out.substr(0, 8), Cp("строка 2"));
}

// Three texts of one program. The first uses the arrow form with a "#" comment and a final "."
// after the replacement. The second uses the TAB form with a third field as a comment, passed
// through Cp, with CRLF line ends. The third uses the TAB form after a UTF-8 byte order mark. From
// "ваа" the first row turns both а into б, then "в -> г." ends the run with "гбб".
TEST(CliRun, ProgramTextsInBothFormsAndEncodings) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each program turns every а into б, then в into г, and stops.
  const std::vector<Case> cases = {
      {"arrow.txt", "а -> б # UTF-8\nв -> г.\n"},
      {"tab-cp1251.txt", Cp("а\tб\tкомментарий\r\nв\tг.\r\n")},
      {"bom.txt", "\xEF\xBB\xBF" "а\tб\r\nв\tг.\r\n"},
  };
  for (const Case& c : cases) {
    const auto program = dir.Write(c.name, c.bytes);
    const CliResult r = RunCli({"run", program.string(), "--word", "ваа", "--quiet"});
    EXPECT_EQ(r.code, 0) << c.name << r.err;
    EXPECT_EQ(r.out, "гбб\n") << c.name;
  }
}

// The task file holds its own word, so no --word is given; only the upper-case name differs from
// the other runs of this example.
TEST(CliRun, TaskFileExtensionIsCaseInsensitive) {
  TempDir dir;
  fs::copy_file(Example("binary-increment.nma"), dir / "TASK.NMA");
  const CliResult r = RunCli({"run", (dir / "TASK.NMA").string(), "--quiet"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1100\n");
}

TEST(CliRun, WorkStringPastTheLimitFailsTheRun) {
  // Every step puts 8 MiB in front; the ninth would pass 64 MiB.
  TempDir dir;
  // Between the TABs lies the replacement of an empty-pattern row: 8 MiB of x put in front of the
  // word at every step. Eight steps reach 64 MiB and the ninth would make 72 MiB, so the run ends
  // with status 4 and prints no word.
  const auto program = dir.Write("grow.txt", "\t" + std::string(8u << 20, 'x') + "\t\r\n");
  const CliResult r = RunCli({"run", program.string(), "--quiet"});
  // Status 4 is also what the output-limit and write-error tests below expect.
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("64 МБ"), std::string::npos) << r.err;
}

TEST(CliRun, BadInputExitsWithTwo) {
  TempDir dir;
  const std::string task = Example("binary-increment.nma");
  // The first 40 bytes of a real task file, so its blocks end early.
  const auto truncated = dir.Write("truncated.nma", ReadAll(task).substr(0, 40));
  // Row 2 holds a character the reader refuses, and the message names it with its code point.
  const auto refused = dir.Write("refused.txt", "a -> b\n€ -> 😀\n");
  // The second line has no separator between the word and the expected word.
  const auto badCases = dir.Write("bad.cases", "1 -> 10\nno separator\n");
  // Only a comment and a blank line, so the file holds no case.
  const auto noCases = dir.Write("none.cases", "# nothing but a comment\r\n\r\n");
  // A UTF-32 little-endian byte order mark and one letter; the s suffix keeps the NUL bytes, where
  // a plain literal would stop.
  const auto utf32 = dir.Write("utf32.txt", "\xFF\xFE\x00\x00" "a\x00\x00\x00"s);
  const fs::path fifo = dir / "fifo.txt";
  // A named pipe, used to check that a file that is not a regular file is named by its kind.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Messages are matched as substrings, so some cases check only the start of the message: an
  // empty or overflowing --max-steps, and the truncated block. check and lint reject options that
  // belong only to run.
  const std::vector<Case> cases = {
      {{}, "не указана команда"},
      {{"frobnicate", task}, "неизвестная команда: frobnicate"},
      {{"run"}, "не указан файл программы"},
      {{"run", task, "extra"}, "лишний аргумент: extra"},
      {{"run", task, "--bogus"}, "неизвестный параметр: --bogus"},
      {{"run", task, "--word"}, "после --word нет значения"},
      {{"run", task, "--max-steps"}, "после --max-steps нет значения"},
      {{"run", task, "--max-steps", "abc"}, "неверное число шагов: \"abc\""},
      {{"run", task, "--max-steps", "-1"}, "неверное число шагов: \"-1\""},
      {{"run", task, "--max-steps", ""}, "неверное число шагов"},
      {{"run", task, "--max-steps", "99999999999999999999"}, "неверное число шагов"},
      {{"run", task, "--max-output", "1k"}, "неверное число байт: \"1k\""},
      {{"run", (dir / "missing.nma").string()}, "missing.nma: нет такого файла или папки"},
      {{"run", dir.Path().string()}, "это папка"},
      {{"run", fifo.string()}, "fifo.txt: это не обычный файл, а именованный канал (FIFO)"},
      {{"run", "/dev/zero"}, "/dev/zero: это не обычный файл, а символьное устройство"},
      {{"check", task, fifo.string()}, "fifo.txt: это не обычный файл, а именованный канал (FIFO)"},
      {{"check", task, "/dev/zero"}, "/dev/zero: это не обычный файл, а символьное устройство"},
      {{"run", utf32.string()}, "utf32.txt: текст в кодировке UTF-32 не читается"},
      {{"run", truncated.string()}, "truncated.nma: длина блока 1 ("},
      {{"run", refused.string()}, "refused.txt: строка 2: символ «😀» (U+1F600)"},
      {{"run", task, "--word", "1😀"}, "символ «😀» (U+1F600) слова --word"},
      {{"check", task}, "нужны два файла"},
      {{"check", task, (dir / "missing.cases").string()}, "missing.cases: нет такого файла или папки"},
      {{"check", task, badCases.string()}, "bad.cases: строка 2"},
      {{"check", task, noCases.string()}, "none.cases: в файле нет ни одного примера (no cases)"},
      {{"check", task, badCases.string(), "--max-output", "10"}, "--max-output не применяется к check"},
      {{"lint"}, "не указан файл программы"},
      {{"lint", task, "extra"}, "лишний аргумент: extra"},
      {{"lint", task, "--max-steps", "5"}, "--max-steps не применяется к lint"},
      {{"lint", task, "--stats"}, "--stats не применяется к lint"},
      {{"lint", (dir / "missing.nma").string()}, "missing.nma: нет такого файла или папки"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    // Every bad input exits with 2 and writes nothing to stdout; the message goes to stderr.
    EXPECT_EQ(r.code, 2) << testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "") << testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << testing::PrintToString(c.args) << "\n" << r.err;
  }
}

// Help exits with 0 and shows every command's usage line, the --no-loop-check option, the meaning
// of status 5 and the result codes.
TEST(CliRun, Help) {
  const CliResult r = RunCli({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("divere-cli run FILE [--word W] [--max-steps N] [--max-output BYTES] [--quiet]"),
            std::string::npos);
  EXPECT_NE(r.out.find("--max-output BYTES"), std::string::npos);
  EXPECT_NE(r.out.find("divere-cli check FILE CASES"), std::string::npos);
  EXPECT_NE(r.out.find("divere-cli lint FILE"), std::string::npos);
  EXPECT_NE(r.out.find("--no-loop-check"), std::string::npos);
  EXPECT_NE(r.out.find("5 - алгорифм зациклился"), std::string::npos);
  EXPECT_NE(r.out.find("divere-cli grade CASES SUBMISSION..."), std::string::npos);
  EXPECT_NE(r.out.find("divere-cli compare SUBMISSION REF --alphabet LETTERS --max-length N"), std::string::npos);
  // Each code must stand after two spaces and before a space, as a list entry rather than inside
  // other text.
  for (const char* code : {"wrong_word", "step_limit", "loop", "time_limit", "run_failed", "ended_unexpectedly",
                           "invalid_file", "too_many_rows", "letter_not_allowed"})
    EXPECT_NE(r.out.find(std::string("  ") + code + " "), std::string::npos) << code;
}

TEST(CliCheck, EveryExamplePassesItsCases) {
  std::vector<fs::path> tasks;
  // Only files with the exact lower-case ".nma" extension are taken; sorting gives the failure log
  // a fixed order.
  for (const auto& entry : fs::directory_iterator(DIVERE_EXAMPLES))
    if (entry.path().extension() == ".nma") tasks.push_back(entry.path());
  std::sort(tasks.begin(), tasks.end());
  // Without this lower bound, an examples directory with no task files would let the loop pass
  // with nothing checked.
  ASSERT_GE(tasks.size(), 4u);
  for (const fs::path& task : tasks) {
    fs::path cases = task;
    cases.replace_extension(".cases");
    ASSERT_TRUE(fs::exists(cases)) << cases;
    const CliResult r = RunCli({"check", task.string(), cases.string()});
    EXPECT_EQ(r.code, 0) << task << "\n" << r.out << r.err;
    const std::vector<std::string> lines = SplitOutput(r.out);
    ASSERT_GE(lines.size(), 2u) << task;
    // Every line but the last reports a passed case; the last sums up n of n with no failure,
    // where n is the number of case lines.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with("ПРОЙДЕН ")) << lines[i];
    const std::string n = std::to_string(lines.size() - 1);
    EXPECT_EQ(lines.back(), "Пройдено: " + n + " из " + n + ", не пройдено: 0");
  }
}

TEST(CliCheck, ReportsEveryCaseAndFailsWhenOneFails) {
  TempDir dir;
  const auto cases = dir.Write("mixed.cases", Cp("# comment line\r\n"
                                                 "\r\n"
                                                 "11+111 -> 11111\r\n"
                                                 "1+1\t111\r\n"
                                                 "  \t  \r\n"  // a TAB makes it a case
                                                 "111+111->111111\r\n"
                                                 "«+» -> «»\r\n"
                                                 "1111111+1 -> 11111111\r\n"));
  const CliResult r = RunCli({"check", Example("unary-addition.nma"), cases.string(), "--max-steps", "1"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(SplitOutput(r.out), (std::vector<std::string>{
                                    "НЕ ПРОЙДЕН \"11+111\" -> \"111+11\", ожидалось \"11111\" (1 шаг, достигнут предел шагов 1), строка 3",
                                    "НЕ ПРОЙДЕН \"1+1\" -> \"11+\", ожидалось \"111\" (1 шаг, достигнут предел шагов 1), строка 4",
                                    "ПРОЙДЕН \"  \" -> \"  \" (0 шагов), строка 5",
                                    "НЕ ПРОЙДЕН \"111+111\" -> \"1111+11\", ожидалось \"111111\" (1 шаг, достигнут предел шагов 1), строка 6",
                                    "ПРОЙДЕН \"«+»\" -> \"«»\" (1 шаг), строка 7",
                                    "НЕ ПРОЙДЕН \"1111111+1\" -> \"11111111+\", ожидалось \"11111111\" (1 шаг, достигнут предел шагов 1), строка 8",
                                    "Пройдено: 2 из 6, не пройдено: 4"}));

  const CliResult unlimited = RunCli({"check", Example("unary-addition.nma"), cases.string()});
  EXPECT_EQ(unlimited.code, 1);
  EXPECT_EQ(SplitOutput(unlimited.out).back(), "Пройдено: 5 из 6, не пройдено: 1");
  EXPECT_NE(unlimited.out.find("НЕ ПРОЙДЕН \"1+1\" -> \"11\", ожидалось \"111\" (2 шага), строка 4"), std::string::npos)
      << unlimited.out;
}

TEST(CliCheck, ALoopingCaseFailsAndStatsSumUpTheCases) {
  TempDir dir;
  // "ab" and "ba" swap back and forth, and "c -> .d" is a final row writing "d". The case "ab"
  // comes back to its start after step 2 with period 2, so it fails even though that word equals
  // the expected one.
  const auto program = dir.Write("swap.txt", "ab -> ba\nba -> ab\nc -> .d\n");
  const auto cases = dir.Write("swap.cases", "c -> d\nab -> ab\n");
  const CliResult r = RunCli({"check", program.string(), cases.string(), "--stats"});
  EXPECT_EQ(r.code, 1) << r.err;
  // --stats sums over all cases: 1 step for "c" plus 2 for "ab" make 3, with each row firing once.
  EXPECT_EQ(SplitOutput(r.out),
            (std::vector<std::string>{
                "ПРОЙДЕН \"c\" -> \"d\" (1 шаг), строка 1",
                "НЕ ПРОЙДЕН \"ab\" -> \"ab\", ожидалось \"ab\" (2 шага, зацикливание: слово после шага 2 совпадает с "
                "исходным словом, период 2), строка 2",
                "Пройдено: 1 из 2, не пройдено: 1", "Выполнено шагов: 3", "Срабатываний по строкам:",
                "  1: 1", "  2: 1", "  3: 1"}));
  // Without the loop check the swap runs to the limit of 9 and is reported as having reached it.
  const CliResult off = RunCli({"check", program.string(), cases.string(), "--no-loop-check", "--max-steps", "9"});
  EXPECT_NE(off.out.find("(9 шагов, достигнут предел шагов 9)"), std::string::npos) << off.out;
}

// A line holding one TAB is the case "" -> "".
TEST(CliCheck, ACaseOfTwoEmptyWords) {
  TempDir dir;
  // The first line is a single TAB, the case "" -> ""; double.nma takes 3 steps to end on the
  // empty word and 8 to double "ab".
  const auto cases = dir.Write("empty.cases", "\t\r\nab\tabab\r\n");
  const CliResult r = RunCli({"check", Example("double.nma"), cases.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(SplitOutput(r.out), (std::vector<std::string>{"ПРОЙДЕН \"\" -> \"\" (3 шага), строка 1",
                                                          "ПРОЙДЕН \"ab\" -> \"abab\" (8 шагов), строка 2",
                                                          "Пройдено: 2 из 2, не пройдено: 0"}));
}

TEST(CliRun, ATaskFileUnderAnotherNameIsKnownByItsBlocks) {
  TempDir dir;
  // A task file is recognised by its blocks under any name, with or without an extension.
  for (const char* name : {"task.txt", "task", "TASK.NMA"}) {
    fs::copy_file(Example("binary-increment.nma"), dir / name);
    const CliResult r = RunCli({"run", (dir / name).string(), "--quiet"});
    EXPECT_EQ(r.code, 0) << name << r.err;
    EXPECT_EQ(r.out, "1100\n") << name;
  }
  // A program text stays a program text.
  const CliResult text = RunCli({"run", dir.Write("p.txt", "1 -> 0\r\n").string(), "--word", "11", "--quiet"});
  // A program text is still read as a program: "1 -> 0" on "11" gives "00".
  EXPECT_EQ(text.out, "00\n");
}

TEST(CliRun, ProgramTextsInUtf16AndNearlyUtf8) {
  TempDir dir;
  std::string utf16 = "\xFF\xFE";
  // UTF-16 little-endian after the FF FE byte order mark: each code unit is written low byte
  // first.
  for (const char16_t u : std::u16string(u"а -> б\r\nв -> г.\r\n")) utf16 += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  const CliResult r = RunCli({"run", dir.Write("utf16.txt", utf16).string(), "--word", "ваа", "--quiet"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "гбб\n");
  // A UTF-16 text is read without a warning.
  EXPECT_EQ(r.err, "");

  // UTF-8 but for one byte: read as Windows-1251, and the user is told.
  const CliResult nearly = RunCli({"run", dir.Write("nearly.txt", "а -> б\r\nв -> \xFF\r\n").string(), "--quiet"});
  EXPECT_EQ(nearly.code, 0) << nearly.err;
  EXPECT_EQ(nearly.err,
            "divere-cli: предупреждение: " + (dir / "nearly.txt").string() +
                ": текст прочитан в кодировке Windows-1251: он похож на UTF-8, но байт 0xFF в строке 2 не входит в "
                "правильную последовательность UTF-8\n");
  const auto nearlyCases = dir.Write("nearly.cases", "а -> б\r\n\xFF -> \xFF\r\n");
  const CliResult check = RunCli({"check", Example("double.nma"), nearlyCases.string()});
  // A cases file is read the same way and gets the same warning.
  EXPECT_NE(check.err.find("предупреждение: " + nearlyCases.string()), std::string::npos) << check.err;
}

TEST(CliRun, ProtocolOutputStopsAtItsLimit) {
  TempDir dir;
  // The endless empty-pattern program again: each step prints more than the last, so only the
  // output limit ends the run.
  const auto forever = dir.Write("forever.txt", "-> x\r\n");
  const CliResult r = RunCli({"run", forever.string(), "--max-output", "1000"});
  EXPECT_EQ(r.code, 4);
  // The protocol stays within 1000 bytes and reaches past 900 of them.
  EXPECT_LE(r.out.size(), 1000u);
  EXPECT_GT(r.out.size(), 900u);
  // Whole steps only, and no final word.
  const std::vector<std::string> lines = SplitOutput(r.out);
  // Only whole steps are printed, so the line count is even. The last line is step n's word line,
  // with n-1 x's before and n after, where n = lines/2; with 24 lines, 11 x's become 12.
  ASSERT_EQ(lines.size() % 2, 0u);
  EXPECT_EQ(lines.back(), "    \"" + std::string(lines.size() / 2 - 1, 'x') + "\" -> \"" +
                              std::string(lines.size() / 2, 'x') + "\"");
  // The message repeats the limit and gives the number of steps printed; no final word follows the
  // protocol.
  EXPECT_EQ(r.err, "divere-cli: протокол превысил бы предел вывода (1000 байт, --max-output); выполнение "
                   "остановлено, итоговое слово не напечатано, напечатано шагов: " +
                       std::to_string(lines.size() / 2) + "\n");

  // 0: no limit; the step limit ends the run.
  const CliResult unlimited = RunCli({"run", forever.string(), "--max-output", "0", "--max-steps", "200"});
  // A limit of 0 means none, so the 200-step limit ends the run with status 3 and a final word of
  // 200 x's.
  EXPECT_EQ(unlimited.code, 3) << unlimited.err;
  EXPECT_EQ(SplitOutput(unlimited.out).back(), std::string(200, 'x'));
  // --quiet prints no protocol, so no limit applies.
  EXPECT_EQ(RunCli({"run", forever.string(), "--max-output", "1", "--max-steps", "5", "--quiet"}).out, "xxxxx\n");
}

TEST(CliRun, DefaultOutputLimitIsOneGibibyte) {
  // Each step puts 1 MiB in front of the word and writes about twice the
  // word: the protocol passes 1 GiB after some 32 steps, before the word
  // passes 64 MiB.
  TempDir dir;
  const auto grow = dir.Write("grow.txt", "\t" + std::string(1u << 20, 'a') + "\t\r\n");
  // stdout goes to /dev/null so the gigabyte is not kept; with stdoutPath given, RunCli leaves
  // r.out empty. The message must show the default limit, 1073741824 bytes, that is 2^30.
  const CliResult r = RunCli({"run", grow.string(), "--cp1251"}, {.stdoutPath = "/dev/null"});
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("(1073741824 байта, --max-output)"), std::string::npos) << r.err;
}

TEST(CliRun, AWriteErrorNamesTheReason) {
  // Every write to /dev/full fails with ENOSPC; the runner exits with 4, and its message gives
  // that reason.
  const CliResult r = RunCli({"run", Example("binary-increment.nma")}, {.stdoutPath = "/dev/full"});
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.err, "divere-cli: не удалось записать вывод: нет места на диске\n");
}

// What a file holds reaches a terminal only as visible text.
TEST(CliRun, ATerminalSeesControlCharactersEscaped) {
  TempDir dir;
  // The replacement of "a" holds ESC, BEL and the byte 0x98 between plain letters.
  const auto program = dir.Write("esc.txt", "a\tz\x1B]0;title\x07\x1B[2J\x98z\t\r\n");
  // On a pseudo-terminal both outputs land in out. The control bytes, the TAB of the word
  // included, come out as backslash escapes, while the quotes and arrows keep their form.
  const CliResult shown = RunCli({"run", program.string(), "--word", "xa\ty"}, {.stdoutPath = {}, .terminal = true});
  EXPECT_EQ(shown.code, 0);
  EXPECT_EQ(shown.out,
            "1: \"a\" -> \"z\\x1B]0;title\\x07\\x1B[2J\\x98z\"\n"
            "    \"xa\\ty\" -> \"xz\\x1B]0;title\\x07\\x1B[2J\\x98z\\ty\"\n"
            "xz\\x1B]0;title\\x07\\x1B[2J\\x98z\\ty\n");
  // With --cp1251 the same bytes are escaped the same way.
  const CliResult cp1251 = RunCli({"run", program.string(), "--word", "a", "--quiet", "--cp1251"}, {.stdoutPath = {}, .terminal = true});
  EXPECT_EQ(cp1251.out, "z\\x1B]0;title\\x07\\x1B[2J\\x98z\n");

  // A file name with control characters in a message.
  const CliResult named = RunCli({"run", (dir / "bad\x1B[31mname\x9B.nma").string()}, {.stdoutPath = {}, .terminal = true});
  // The missing file gives status 2, and its message on the terminal shows the name's control
  // bytes escaped, with no raw ESC left.
  EXPECT_EQ(named.code, 2);
  EXPECT_EQ(named.out.find('\x1B'), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("bad\\x1B[31mname\\x9B.nma: нет такого файла или папки"), std::string::npos) << named.out;

  // Not on a terminal, the bytes go out as they are.
  const CliResult piped = RunCli({"run", program.string(), "--word", "a", "--quiet", "--cp1251"});
  // Written to a file, the output holds the raw bytes.
  EXPECT_EQ(piped.out, "z\x1B]0;title\x07\x1B[2J\x98z\n");
}

}  // namespace
