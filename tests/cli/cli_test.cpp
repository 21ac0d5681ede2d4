// Runs the built divere-cli as a separate process and checks what it prints
// and how it exits.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cp.h"
#include "files/temp_dir.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

struct CliResult {
  int code = -1;
  std::string out;
  std::string err;
};

CliResult RunCli(const std::vector<std::string>& args) {
  TempDir dir;
  const std::string outPath = (dir / "stdout").string();
  const std::string errPath = (dir / "stderr").string();
  std::vector<std::string> all = {DIVERE_CLI};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  CliResult r;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  r.out = ReadAll(outPath);
  r.err = ReadAll(errPath);
  return r;
}

std::string Example(const std::string& name) { return (fs::path(DIVERE_EXAMPLES) / name).string(); }

std::vector<std::string> SplitOutput(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(CliRun, PrintsEveryStepAndTheFinalWord) {
  const CliResult r = RunCli({"run", Example("binary-increment.nma")});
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
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.code, c.code) << testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
}

TEST(CliRun, StepLimitLeavesThePendingStepUndone) {
  // An empty pattern fires for ever; the limit stops the run before step 4.
  TempDir dir;
  const auto program = dir.Write("forever.txt", "-> x\r\n");
  const CliResult r = RunCli({"run", program.string(), "--max-steps", "3"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out,
            "1: \"\" -> \"x\"\n    \"\" -> \"x\"\n"
            "1: \"\" -> \"x\"\n    \"x\" -> \"xx\"\n"
            "1: \"\" -> \"x\"\n    \"xx\" -> \"xxx\"\n"
            "xxx\n");
  EXPECT_NE(r.err.find("предел числа шагов (3)"), std::string::npos) << r.err;

  // The default limit is a million steps.
  const auto same = dir.Write("same.txt", "x -> x\r\n");
  const CliResult d = RunCli({"run", same.string(), "--word", "x", "--quiet"});
  EXPECT_EQ(d.code, 3);
  EXPECT_EQ(d.out, "x\n");
  EXPECT_NE(d.err.find("(1000000)"), std::string::npos) << d.err;
}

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
  const auto program = dir.Write("grow.txt", "\t" + std::string(8u << 20, 'x') + "\t\r\n");
  const CliResult r = RunCli({"run", program.string(), "--quiet"});
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("64 МБ"), std::string::npos) << r.err;
}

TEST(CliRun, BadInputExitsWithTwo) {
  TempDir dir;
  const std::string task = Example("binary-increment.nma");
  const auto truncated = dir.Write("truncated.nma", ReadAll(task).substr(0, 40));
  const auto refused = dir.Write("refused.txt", "a -> b\n€ -> 😀\n");
  const auto badCases = dir.Write("bad.cases", "1 -> 10\nno separator\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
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
      {{"run", (dir / "missing.nma").string()}, "missing.nma: не удалось открыть файл"},
      {{"run", dir.Path().string()}, "это папка"},
      {{"run", truncated.string()}, "truncated.nma: длина блока 1 ("},
      {{"run", refused.string()}, "refused.txt: строка 2: символ «😀» (U+1F600)"},
      {{"run", task, "--word", "1😀"}, "символ «😀» (U+1F600) слова --word"},
      {{"check", task}, "нужны два файла"},
      {{"check", task, (dir / "missing.cases").string()}, "missing.cases: не удалось открыть файл"},
      {{"check", task, badCases.string()}, "bad.cases: строка 2"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.code, 2) << testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "") << testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << testing::PrintToString(c.args) << "\n" << r.err;
  }
}

TEST(CliRun, Help) {
  const CliResult r = RunCli({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("divere-cli run FILE [--word W] [--max-steps N] [--quiet] [--cp1251]"), std::string::npos);
  EXPECT_NE(r.out.find("divere-cli check FILE CASES"), std::string::npos);
}

TEST(CliCheck, EveryExamplePassesItsCases) {
  std::vector<fs::path> tasks;
  for (const auto& entry : fs::directory_iterator(DIVERE_EXAMPLES))
    if (entry.path().extension() == ".nma") tasks.push_back(entry.path());
  std::sort(tasks.begin(), tasks.end());
  ASSERT_GE(tasks.size(), 4u);
  for (const fs::path& task : tasks) {
    fs::path cases = task;
    cases.replace_extension(".cases");
    ASSERT_TRUE(fs::exists(cases)) << cases;
    const CliResult r = RunCli({"check", task.string(), cases.string()});
    EXPECT_EQ(r.code, 0) << task << "\n" << r.out << r.err;
    const std::vector<std::string> lines = SplitOutput(r.out);
    ASSERT_GE(lines.size(), 2u) << task;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 5), "PASS ") << lines[i];
    EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " passed, 0 failed");
  }
}

TEST(CliCheck, ReportsEveryCaseAndFailsWhenOneFails) {
  TempDir dir;
  const auto cases = dir.Write("mixed.cases", Cp("# comment line\r\n"
                                                 "\r\n"
                                                 "11+111 -> 11111\r\n"
                                                 "1+1\t111\r\n"
                                                 "  \t  \r\n"
                                                 "111+111->111111\r\n"
                                                 "«+» -> «»\r\n"
                                                 "1111111+1 -> 11111111\r\n"));
  const CliResult r = RunCli({"check", Example("unary-addition.nma"), cases.string(), "--max-steps", "1"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(SplitOutput(r.out), (std::vector<std::string>{
                                    "FAIL \"11+111\" -> \"111+11\", expected \"11111\" (1 step, step limit 1 reached), line 3",
                                    "FAIL \"1+1\" -> \"11+\", expected \"111\" (1 step, step limit 1 reached), line 4",
                                    "FAIL \"111+111\" -> \"1111+11\", expected \"111111\" (1 step, step limit 1 reached), line 6",
                                    "PASS \"«+»\" -> \"«»\" (1 step), line 7",
                                    "FAIL \"1111111+1\" -> \"11111111+\", expected \"11111111\" (1 step, step limit 1 reached), line 8",
                                    "1 passed, 4 failed"}));

  const CliResult unlimited = RunCli({"check", Example("unary-addition.nma"), cases.string()});
  EXPECT_EQ(unlimited.code, 1);
  EXPECT_EQ(SplitOutput(unlimited.out).back(), "4 passed, 1 failed");
  EXPECT_NE(unlimited.out.find("FAIL \"1+1\" -> \"11\", expected \"111\" (2 steps), line 4"), std::string::npos)
      << unlimited.out;
}

}  // namespace
