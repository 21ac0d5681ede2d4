// divere-cli grade and compare as a teacher runs them: a folder of
// submissions (right, wrong, looping, growing, corrupt, empty, a program
// text, a huge file and one with a hostile name) graded in every format, the
// JSON held against its schema, the same output whatever the number of
// threads, rules, reference comparison, reports, and bad arguments.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/json_check.h"
#include "files/temp_dir.h"

namespace {

using namespace cli_test;
namespace fs = std::filesystem;

// DIVERE_TEST_DATA is a macro the build supplies. The grade fixture under it holds the cases file
// and the submissions folder that the tests below grade.
const fs::path kFixture = fs::path(DIVERE_TEST_DATA) / "grade";
const std::string kCases = (kFixture / "reverse.cases").string();
// A file name a student could choose: a formula, quotes, a comma, a terminal
// escape and a line break.
const std::string kHostileName = "=\"hi\",\x1B[1m\nx.txt";

// The fixture's submissions in a folder of the test's own, with the two that
// are not kept in the repository: a file past the reader's limit and the
// hostile name. Beside them, a file that is no submission.
class Class {
 public:
  // The copy creates the class folder before anything is written into it. The hostile name is a
  // copy of right-text.txt, so any difference in its result could only come from the name.
  Class() {
    fs::copy(kFixture / "submissions", folder_);
    const std::string row = "a -> b\n";
    std::string huge;
    while (huge.size() <= (std::size_t{4} << 20)) huge += row;
    dir_.Write("class/huge.txt", huge);
    fs::copy_file(folder_ / "right-text.txt", folder_ / kHostileName);
    // notes.pdf must be skipped: the expected outputs below list nine works and no notes.pdf.
    dir_.Write("class/notes.pdf", "not a submission");
  }
  std::string Folder() const { return folder_.string(); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // The TempDir root is one level above the class folder, so reports can be written beside the
  // submissions rather than among them.
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
  // Members are built in declaration order, so dir_ exists before folder_ is formed from it.
  // Placing folder_ first would read an unbuilt TempDir.
  fs::path folder_ = dir_ / "class";
};

// Splits CSV text into records of fields. A quote opens or closes quoting anywhere in a field, a
// doubled quote inside quotes stands for one quote, and commas and line breaks inside quotes stay
// in the field. For example, a,"b,""c"""\n gives one record {a, b,"c"}.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // Every record starts with one empty field, so the first character always has a field to join,
  // and an empty line yields a record of one empty field.
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        records.back().back() += text[++i];
      else if (c == '"')
        quoted = false;
      else
        records.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().emplace_back();
    } else if (c == '\n') {
      // A line break outside quotes starts a new record with one empty field. Only \n counts, so a
      // \r would stay in the field.
      records.emplace_back(1);
    } else {
      records.back().back() += c;
    }
  }
  // The final line break leaves a record of one empty field, and it is dropped. Empty input loses
  // its lone record the same way and gives no records, while a blank line in the middle stays.
  if (records.back() == std::vector<std::string>(1)) records.pop_back();
  return records;
}

// A parse failure is a non-fatal expectation that prints the reader's error and the whole text.
// The null Value returned then makes every later lookup yield null instead of crashing.
json_check::Value ParseJson(const std::string& text) {
  json_check::Reader reader(text);
  std::optional<json_check::Value> v = reader.Read();
  EXPECT_TRUE(v.has_value()) << reader.Error() << "\n" << text;
  return v.value_or(json_check::Value());
}

// Finds a submission by its name as the JSON writes it, which for the hostile file is the escaped
// form. A miss records a failure and returns null, so callers guard with if.
const json_check::Value* Submission(const json_check::Value& grade, const std::string& name) {
  for (const json_check::Value& s : grade["submissions"].items)
    if (s["name"].string == name) return &s;
  ADD_FAILURE() << "no submission " << name;
  return nullptr;
}

TEST(Grade, AClassInEveryFormat) {
  const Class c;
  const std::vector<std::string> args = {"grade", kCases, c.Folder(), "--max-steps", "20000", "--jobs", "2"};
  // Text output prefixes each name with the folder as given on the command line, plus a slash.
  const std::string f = c.Folder() + "/";

  auto text = args;
  const CliResult t = RunCli(text);
  // Exit status is 1 because some works fail or are invalid, yet problems with a work never reach
  // stderr.
  EXPECT_EQ(t.code, 1) << t.err;
  EXPECT_EQ(t.err, "");
  const std::string limit = "достигнут предел шагов";
  // There is one line a work, in byte order of names with '=' sorting before letters, then the
  // summary. Three passed (the hostile copy, right-text.txt, right.nma), four failed, two were
  // invalid (corrupt.nma, huge.txt), nine in all, with notes.pdf absent. The hostile name prints
  // its escape and line break as backslash sequences, keeping it on one line. Percentages use a
  // decimal comma here.
  EXPECT_EQ(SplitOutput(t.out),
            (std::vector<std::string>{
                f + "=\"hi\",\\x1B[1m\\nx.txt: пройдено 9 из 9 (100%)",
                f + "corrupt.nma: неверный файл: длина блока 1 (324 байта) больше остатка файла (36 байт)",
                f + "empty.txt: пройдено 3 из 9 (33,3%); строка 2: другое слово \"abbab\", ожидалось \"babba\"; строка "
                    "6: другое слово \"ab\", ожидалось \"ba\"; строка 7: другое слово \"aab\", ожидалось \"baa\"; строка "
                    "8: другое слово \"abab\", ожидалось \"baba\"; строка 9: другое слово \"bbbaa\", ожидалось "
                    "\"aabbb\"; строка 10: другое слово \"aaaaaaab\", ожидалось \"baaaaaaa\"",
                f + "growing.txt: пройдено 0 из 9 (0%); строка 2: " + limit + "; строка 3: " + limit + "; строка 4: " +
                    limit + "; строка 5: " + limit + "; строка 6: " + limit + "; строка 7: " + limit + "; строка 8: " +
                    limit + "; строка 9: " + limit + "; строка 10: " + limit,
                f + "huge.txt: неверный файл: текст длиннее 4 МБ, больше программа не читает",
                f + "looping.txt: пройдено 3 из 9 (33,3%); строка 2: зацикливание (период 2); строка 6: зацикливание "
                    "(период 2); строка 7: зацикливание (период 2); строка 8: зацикливание (период 2); строка 9: "
                    "зацикливание (период 2); строка 10: зацикливание (период 2)",
                f + "right-text.txt: пройдено 9 из 9 (100%)",
                f + "right.nma: пройдено 9 из 9 (100%)",
                f + "wrong.txt: пройдено 2 из 9 (22,2%); строка 2: другое слово \"aaaaa\", ожидалось \"babba\"; строка "
                    "5: другое слово \"a\", ожидалось \"b\"; строка 6: другое слово \"aa\", ожидалось \"ba\"; строка 7: "
                    "другое слово \"aaa\", ожидалось \"baa\"; строка 8: другое слово \"aaaa\", ожидалось \"baba\"; "
                    "строка 9: другое слово \"aaaaa\", ожидалось \"aabbb\"; строка 10: другое слово \"aaaaaaaa\", "
                    "ожидалось \"baaaaaaa\"",
                "Работ: 9; прошли всё: 3, не прошли: 4, неверных файлов: 2, нарушили правила: 0."}));

  auto csvArgs = args;
  csvArgs.insert(csvArgs.end(), {"--format", "csv"});
  const CliResult csv = RunCli(csvArgs);
  EXPECT_EQ(csv.code, 1) << csv.err;
  const auto records = ParseCsv(csv.out);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(SplitOutput(csv.out).size(), records.size());  // one line a record: no field holds a line break
  const std::vector<std::string>& header = records[0];
  // Submission rows and failure rows share one 30-column header and are told apart by the kind
  // column.
  ASSERT_EQ(header.size(), 30u);
  // Finds a column's position by its header name, so the checks below do not depend on column
  // order.
  auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  std::size_t submissions = 0;
  std::size_t failures = 0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto& r = records[i];
    ASSERT_EQ(r.size(), header.size()) << i;
    if (r[column("kind")] == "submission") ++submissions;
    if (r[column("kind")] == "failure") ++failures;
  }
  EXPECT_EQ(submissions, 9u);
  EXPECT_EQ(failures, 6u + 9u + 6u + 7u);  // empty, growing, looping, wrong
  // Rows follow the text order: the hostile work first, corrupt.nma second, then empty.txt with
  // its failure rows right after it. The CSV name, unlike the JSON one, gains a leading
  // apostrophe.
  EXPECT_EQ(records[1][column("name")], "'=\"hi\",\\x1B[1m\\nx.txt");  // never a formula
  EXPECT_EQ(records[2][column("status")], "invalid");
  EXPECT_EQ(records[2][column("reason")], "invalid_file");
  const auto& empty = records[3];
  // CSV writes the score with a decimal point, where the text output wrote 33,3%.
  EXPECT_EQ(empty[column("score")], "33.3");
  EXPECT_EQ(records[4][column("kind")], "failure");
  EXPECT_EQ(records[4][column("line")], "2");
  EXPECT_EQ(records[4][column("reason")], "wrong_word");
  // The empty program leaves the input unchanged, so the word it ends with is the input itself.
  EXPECT_EQ(records[4][column("input")], "abbab");
  EXPECT_EQ(records[4][column("word")], "abbab");

  auto jsonArgs = args;
  jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
  const CliResult json = RunCli(jsonArgs);
  EXPECT_EQ(json.code, 1) << json.err;
  const json_check::Value grade = ParseJson(json.out);
  // DIVERE_SOURCE is the source tree. The schema documented there must accept this output with no
  // fault at all.
  const json_check::Value schema = ParseJson(ReadAll(fs::path(DIVERE_SOURCE) / "src/cli/grade.schema.json"));
  EXPECT_EQ(json_check::SchemaCheck(schema).Check(grade), std::vector<std::string>());
  EXPECT_EQ(grade["summary"]["submissions"].number, 9);
  EXPECT_EQ(grade["summary"]["invalid"].number, 2);
  EXPECT_EQ(grade["limits"]["max_steps"].number, 20000);
  // No --time-limit was given, yet the limits report a time limit of 2.
  EXPECT_EQ(grade["limits"]["time_limit"].number, 2);
  if (const auto* huge = Submission(grade, "huge.txt")) {
    EXPECT_EQ((*huge)["status"].string, "invalid");
    EXPECT_EQ((*huge)["message"].string, "текст длиннее 4 МБ, больше программа не читает");
    EXPECT_EQ((*huge)["score"].number, 0);
  }
  if (const auto* hostile = Submission(grade, "=\"hi\",\\x1B[1m\\nx.txt")) {
    EXPECT_EQ((*hostile)["status"].string, "passed");
  }
  if (const auto* looping = Submission(grade, "looping.txt")) {
    const json_check::Value& first = (*looping)["failures"].items.at(0);
    EXPECT_EQ(first["reason"].string, "loop");
    EXPECT_EQ(first["result"]["loop"]["period"].number, 2);
    // Without --reference, a failure's reference field is JSON null.
    EXPECT_EQ(first["reference"].kind, json_check::Value::kNull);
  }
  if (const auto* growing = Submission(grade, "growing.txt")) {
    EXPECT_EQ((*growing)["failures"].items.at(0)["result"]["word_length"].number, 20005);  // "abbab" and 20000 x
  }
}

// Each format runs once with one thread and once with two. Output and exit status must match byte
// for byte, so no order in which threads finish may show through.
TEST(Grade, TheNumberOfThreadsChangesNothing) {
  const Class c;
  for (const char* format : {"text", "csv", "json"}) {
    std::vector<std::string> args = {"grade",   kCases,  c.Folder(), "--max-steps", "5000", "--time-limit",
                                     "0",       "--format", format,  "--reference", Example("reverse.nma"),
                                     "--alphabet", "ab", "--max-length", "7"};
    // --jobs goes last so that args.back() is its value, and only that changes for the second run.
    args.insert(args.end(), {"--jobs", "1"});
    const CliResult one = RunCli(args);
    args.back() = "2";
    const CliResult two = RunCli(args);
    EXPECT_EQ(one.code, 1) << format << one.err;
    EXPECT_EQ(two.code, one.code) << format;
    EXPECT_EQ(two.out, one.out) << format;
  }
}

// --max-steps 0 sets no step cap here: every case ends by time_limit after more than zero steps,
// and the limits echo both values.
TEST(Grade, ATimeLimitStopsASubmissionThatNeverEnds) {
  const CliResult r = RunCli({"grade", kCases, (kFixture / "submissions/growing.txt").string(), "--max-steps", "0",
                              "--time-limit", "0.2", "--format", "json"});
  EXPECT_EQ(r.code, 1) << r.err;
  const json_check::Value grade = ParseJson(r.out);
  // This compares exactly, because the printed 0.2 parses back to the same double as the literal.
  EXPECT_EQ(grade["limits"]["time_limit"].number, 0.2);
  EXPECT_EQ(grade["limits"]["max_steps"].number, 0);
  const json_check::Value& failures = grade["submissions"].items.at(0)["failures"];
  ASSERT_EQ(failures.items.size(), 9u);
  for (const json_check::Value& f : failures.items) {
    EXPECT_EQ(f["reason"].string, "time_limit");
    EXPECT_EQ(f["result"]["outcome"].string, "time_limit");
    EXPECT_GT(f["result"]["steps"].number, 0);
  }
}

TEST(Grade, ComparesEverySubmissionWithAReference) {
  const std::string subs = (kFixture / "submissions").string();
  const CliResult r = RunCli({"grade", kCases, subs + "/right-text.txt", subs + "/wrong.txt", subs + "/looping.txt",
                              "--reference", Example("reverse.nma"), "--alphabet", "ab", "--max-length", "6",
                              "--format", "json"});
  EXPECT_EQ(r.code, 1) << r.err;
  const json_check::Value grade = ParseJson(r.out);
  // There are 127 words: all words over a and b of length 0 to 6, that is 2^7 - 1.
  EXPECT_EQ(grade["reference"]["words"].number, 127);
  EXPECT_EQ(grade["reference"]["alphabet"].string, "ab");
  if (const auto* right = Submission(grade, "right-text.txt")) {
    EXPECT_EQ((*right)["status"].string, "passed");
    EXPECT_EQ((*right)["words_checked"].number, 127);
    // The total counts the nine examples and the 127 reference words together.
    EXPECT_EQ((*right)["total"].number, 9 + 127);
  }
  if (const auto* wrong = Submission(grade, "wrong.txt")) {
    EXPECT_EQ((*wrong)["words_differing"].number, 10);
    // Checking stopped at ten differing words: of the first fourteen words in order, the ten
    // holding b differ.
    EXPECT_EQ((*wrong)["words_checked"].number, 14);  // up to "bba", the tenth word with a b
    const json_check::Value& first = (*wrong)["failures"].items.at(7);  // after the seven cases
    EXPECT_EQ(first["source"].string, "reference");
    // Words are indexed from 0 in order of length, then alphabet: "" is 0, a is 1, b is 2.
    EXPECT_EQ(first["index"].number, 2);
    EXPECT_EQ(first["input"].string, "b");
    EXPECT_EQ(first["result"]["word"].string, "a");
    EXPECT_EQ(first["reference"]["word"].string, "b");
    EXPECT_EQ(first["reference"]["outcome"].string, "ended");
  }
  if (const auto* looping = Submission(grade, "looping.txt")) {
    // looping.txt has six failing examples before its reference failures, and its first differing
    // word is ab.
    const json_check::Value& first = (*looping)["failures"].items.at(6);
    EXPECT_EQ(first["input"].string, "ab");
    EXPECT_EQ(first["reason"].string, "loop");
  }

  // A class that agrees everywhere passes: exit status 0.
  const CliResult agree = RunCli({"grade", kCases, subs + "/right.nma", "--reference", Example("reverse.nma"),
                                  "--alphabet", "ab", "--max-length", "8"});
  EXPECT_EQ(agree.code, 0) << agree.err;
  // 520 = 9 examples + 511 words, where 511 = 2^9 - 1 words of length 0 to 8. The text line splits
  // the count that way.
  EXPECT_EQ(SplitOutput(agree.out).at(0), subs + "/right.nma: пройдено 520 из 520 (100%): примеры 9 из 9, слова 511 из 511");
}

TEST(Compare, PrintsTheFirstCounterexampleOrSaysThereIsNone) {
  const std::string subs = (kFixture / "submissions").string();
  const std::string reverse = Example("reverse.nma");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> out;
  };
  // compare stops at the first word where program and reference differ: b is the third word, ab
  // the fifth, the empty word the first. The totals are 2^(n+1) - 1 words for length n: 4095,
  // 32767, 31 and 15.
  const std::vector<Case> cases = {
      {{subs + "/right-text.txt", reverse, "--max-length", "11"},
       0,
       {"Различий нет: на всех 4095 словах в алфавите \"ab\" длины до 11 результаты программы и эталона совпадают."}},
      {{subs + "/wrong.txt", reverse, "--max-length", "14"},
       1,
       {"Слово \"b\": программа - \"a\" (6 шагов), эталон - \"b\" (6 шагов).", "Проверено слов: 3 из 32767."}},
      {{subs + "/looping.txt", reverse, "--max-length", "4", "--jobs", "1"},
       1,
       {"Слово \"ab\": программа - зацикливание (период 2), эталон - \"ba\" (10 шагов).", "Проверено слов: 5 из 31."}},
      // The empty word is the first: a program that runs on where the reference ends.
      {{subs + "/growing.txt", reverse, "--max-length", "3", "--max-steps", "50"},
       1,
       {"Слово \"\": программа - предел шагов (50 шагов), эталон - \"\" (3 шага).", "Проверено слов: 1 из 15."}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"compare"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Every case shares the alphabet ab, added after its own arguments.
    args.insert(args.end(), {"--alphabet", "ab"});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.code, c.code) << testing::PrintToString(args) << r.err;
    EXPECT_EQ(SplitOutput(r.out), c.out) << testing::PrintToString(args);
  }
}

TEST(Grade, ARuleBrokenKeepsASubmissionFromRunning) {
  const std::string subs = (kFixture / "submissions").string();
  // right-text.txt has 13 substitution lines, one over --max-rows 12, so it is not run at all.
  // looping.txt, within the limit, is graded as usual.
  const CliResult rows = RunCli({"grade", kCases, subs + "/right-text.txt", subs + "/looping.txt", "--max-rows", "12"});
  EXPECT_EQ(rows.code, 1);
  EXPECT_EQ(SplitOutput(rows.out).at(0),
            subs + "/right-text.txt: нарушено правило: строк с подстановками 13, а допустимо не больше 12");
  EXPECT_TRUE(SplitOutput(rows.out).at(1).starts_with(subs + "/looping.txt: пройдено 3 из 9"));
  // A broken rule is counted apart from passing and failing: two works, none passed, one failed,
  // one broke a rule.
  EXPECT_EQ(SplitOutput(rows.out).back(), "Работ: 2; прошли всё: 0, не прошли: 1, неверных файлов: 0, нарушили правила: 1.");

  const CliResult letters = RunCli({"grade", kCases, subs + "/right-text.txt", "--letters", "ab", "--format", "csv"});
  EXPECT_EQ(letters.code, 1);
  const auto records = ParseCsv(letters.out);
  // There are only the header and the one submission row: a work that breaks a rule is never run,
  // so it has no failure rows.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][3], "rule_broken");
  EXPECT_EQ(records[1][4], "letter_not_allowed");
  EXPECT_EQ(records[1][5], "строка 1: в образце буква «A», которой нет среди допустимых букв");
  // With A, B, * and = also allowed, the same work runs and passes every example, so the exit
  // status is 0.
  EXPECT_EQ(RunCli({"grade", kCases, subs + "/right-text.txt", "--letters", "abAB*="}).code, 0);
}

TEST(Grade, WritesAReportForEveryStudent) {
  const Class c;
  TempDir outside;
  // A file outside the reports folder, which the run must leave untouched.
  const fs::path target = outside.Write("keep.txt", "not to be touched");
  const fs::path reports = c.Dir() / "reports";
  fs::create_directory(reports);
  fs::create_symlink(target, reports / "wrong.txt.txt");  // where a report will go
  const CliResult r = RunCli({"grade", kCases, c.Folder(), "--max-steps", "1000", "--report", reports.string(),
                              "--format", "json"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(ReadAll(target), "not to be touched");

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(reports)) {
    // After the run no entry is a link: the planted wrong.txt.txt link was replaced by a regular
    // file rather than written through, as the unchanged target shows.
    EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << entry.path();
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // There is one report per work, named by the work's name plus .txt. In the hostile name the
  // quotes, the escape and the line break each become _, while = and the comma stay. notes.pdf
  // gets none.
  EXPECT_EQ(names, (std::vector<std::string>{"=_hi_,_[1m_x.txt.txt", "corrupt.nma.txt", "empty.txt.txt",
                                             "growing.txt.txt", "huge.txt.txt", "looping.txt.txt",
                                             "right-text.txt.txt", "right.nma.txt", "wrong.txt.txt"}));
  const json_check::Value grade = ParseJson(r.out);
  if (const auto* wrong = Submission(grade, "wrong.txt")) {
    // The JSON points at each report by its full path.
    EXPECT_EQ((*wrong)["report"].string, (reports / "wrong.txt.txt").string());
  }

  // The first failing case's protocol is the one `run` prints.
  const std::vector<std::string> report = SplitOutput(ReadAll(reports / "wrong.txt.txt"));
  const CliResult run = RunCli({"run", c.Path("wrong.txt"), "--word", "abbab"});
  std::vector<std::string> protocol = SplitOutput(run.out);
  protocol.pop_back();  // the final word
  // The first failing example, abbab, takes 28 steps, and all of them are shown.
  const auto start = std::find(report.begin(), report.end(), "Протокол, шаги 1-28 из 28:");
  ASSERT_NE(start, report.end());
  EXPECT_EQ(std::vector<std::string>(start + 1, start + 1 + protocol.size()), protocol);
  EXPECT_EQ(report.at(0), "Отчёт о проверке работы " + c.Path("wrong.txt"));
  // Report lines for examples are indented by two spaces and give the line, input, result, steps
  // and verdict.
  EXPECT_NE(std::find(report.begin(), report.end(), "  строка 3, \"\": \"\" (3 шага) - пройден"), report.end());
  EXPECT_NE(std::find(report.begin(), report.end(),
                      "  строка 2, \"abbab\": \"aaaaa\" (28 шагов) - не пройден: другое слово \"aaaaa\", ожидалось \"babba\""),
            report.end());

  // A run of a thousand steps: its first 200 and its last 20.
  const std::vector<std::string> growing = SplitOutput(ReadAll(reports / "growing.txt.txt"));
  // With --max-steps 1000 only the first 200 and the last 20 steps are shown, since 200 + 780 + 20
  // = 1000.
  const auto head = std::find(growing.begin(), growing.end(), "Протокол, шаги 1-200 из 1000:");
  ASSERT_NE(head, growing.end());
  // Each step takes two lines, the rule and the word. So the 200 steps fill head+1 to head+400,
  // and the skip note comes at head+401.
  EXPECT_EQ(*(head + 401), "... (пропущено 780 шагов)");
  EXPECT_EQ(*(head + 402), "Протокол, шаги 981-1000:");
  // Step 981 applies rule 1, which rewrites the empty pattern to x.
  EXPECT_EQ(*(head + 403), "1: \"\" -> \"x\"");
  // The word is cut 100 letters after the place the step rewrites.
  const std::string shown = std::string(100, 'x') + "…";
  EXPECT_EQ(*(head + 404), "    \"" + shown + "\" -> \"x" + shown + "\"");
  // The last 20 steps fill head+403 to head+442, two lines each, so the result line is head+443.
  EXPECT_EQ(*(head + 443), "Результат: предел шагов (1000 шагов) - достигнут предел шагов.");

  // A corrupt file still gets a report, giving the reader's message.
  EXPECT_NE(ReadAll(reports / "corrupt.nma.txt").find("Файл не прочитан: длина блока 1"), std::string::npos);
}

TEST(Grade, BadArgumentsExitWithTwo) {
  TempDir dir;
  const std::string subs = (kFixture / "submissions").string();
  const std::string right = subs + "/right.nma";
  const std::string reverse = Example("reverse.nma");
  // An ordinary file, given to --report where a folder is required.
  const auto file = dir.Write("file", "x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Every case must exit with 2, print nothing on stdout and name the fault on stderr. The message
  // is matched as a substring, so the program may add context such as the file path. Numbers are
  // strict: .5 and 1.5s are both refused as time limits. Length 30 over two letters gives 2^31 - 1
  // words, past the cap of 100000000.
  const std::vector<Case> cases = {
      {{"grade", kCases}, "нужны файл примеров и хотя бы одна работа"},
      {{"grade", (dir / "missing.cases").string(), right}, "missing.cases: нет такого файла или папки"},
      {{"grade", kCases, (dir / "empty-folder").string() + "/"}, "не найдено ни одной работы"},
      {{"grade", kCases, right, "--format", "xml"}, "неверный вид вывода: \"xml\""},
      {{"grade", kCases, right, "--jobs", "0"}, "неверное число потоков: \"0\""},
      {{"grade", kCases, right, "--time-limit", "1.5s"}, "неверный предел времени: \"1.5s\""},
      {{"grade", kCases, right, "--time-limit", ".5"}, "неверный предел времени: \".5\""},
      {{"grade", kCases, right, "--alphabet", "ab"}, "нужны все три: --reference, --alphabet и --max-length"},
      {{"grade", kCases, right, "--reference", (dir / "missing.nma").string(), "--alphabet", "ab", "--max-length", "3"},
       "missing.nma: нет такого файла или папки"},
      {{"grade", kCases, right, "--letters", "a😀"}, "символ «😀» (U+1F600) букв --letters"},
      {{"grade", kCases, right, "--report", file.string()}, "это не папка"},
      {{"grade", kCases, right, "--word", "a"}, "--word не применяется к grade"},
      {{"check", right, kCases, "--jobs", "2"}, "--jobs не применяется к check"},
      {{"compare", right}, "нужны два файла: программа и эталон"},
      {{"compare", right, reverse, "--alphabet", "ab"}, "для compare нужны --alphabet и --max-length"},
      {{"compare", right, reverse, "--alphabet", "", "--max-length", "3"}, "алфавит --alphabet пуст"},
      {{"compare", right, reverse, "--alphabet", "aba", "--max-length", "3"}, "буква «a» повторяется"},
      {{"compare", right, reverse, "--alphabet", "ab", "--max-length", "30"},
       "слишком много слов для сравнения: в алфавите из 2 букв длины до 30 их больше 100000000"},
      {{"compare", right, reverse, "--alphabet", "ab", "--max-length", "3", "--format", "json"},
       "--format не применяется к compare"},
  };
  // The empty folder is made before any run, since the case list only holds its path.
  fs::create_directory(dir / "empty-folder");
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.code, 2) << testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "") << testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << testing::PrintToString(c.args) << "\n" << r.err;
  }
}

}  // namespace
