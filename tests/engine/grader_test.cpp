// Grading many programs and comparing a program with a reference on every
// word up to a length: the order of the words, what counts as a difference,
// how rules are checked, and that the result never depends on the number of
// worker threads.

#include "engine/grader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/reference_compare.h"

using namespace divere;

namespace {

// Reverses a word over {a, b} (the example task's program).
const TableRows kReverse = {
    {"Aa", "aA", ""}, {"Ab", "bA", ""}, {"Ba", "aB", ""}, {"Bb", "bB", ""}, {"A", "a", ""},  {"B", "b", ""},
    {"a#", "#A", ""}, {"b#", "#B", ""}, {"#", ".", ""},   {"*a", "a*", ""}, {"*b", "b*", ""}, {"*", "#", ""},
    {"", "*", ""}};

std::vector<std::string> Inputs(const ComparisonResult& r) {
  std::vector<std::string> inputs;
  for (const ReferenceDifference& d : r.Differences) inputs.push_back(d.Input);
  return inputs;
}

ComparisonResult Compare(const TableRows& program, const TableRows& reference, std::size_t maxLength,
                         std::size_t maxDifferences = 0, unsigned jobs = 2) {
  ComparisonOptions options;
  options.Jobs = jobs;
  options.MaxDifferences = maxDifferences;
  options.Case.MaxSteps = 10'000;
  return CompareWithReference(program, reference, "ab", maxLength, options);
}

}  // namespace

TEST(WordList, ShortestFirstThenInTheAlphabetsOrder) {
  const WordList ab("ab", 3);
  ASSERT_EQ(ab.Size(), 15u);
  std::vector<std::string> listed;
  std::string word;
  for (std::uint64_t i = 0; i < ab.Size(); ++i) {
    EXPECT_EQ(ab.Word(i), word) << i;  // by number and by stepping agree
    listed.push_back(word);
    if (i + 1 < ab.Size()) ab.Next(word);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"", "a", "b", "aa", "ab", "ba", "bb", "aaa", "aab", "aba", "abb", "baa",
                                              "bab", "bba", "bbb"}));
  const WordList ba("ba", 2);  // the alphabet's order, not the letters' codes
  EXPECT_EQ(ba.Word(1), "b");
  EXPECT_EQ(ba.Word(3), "bb");
  EXPECT_EQ(ba.Word(6), "aa");
  EXPECT_EQ(WordList("abab", 1).Size(), 3u);  // a letter given twice counts once
  EXPECT_EQ(WordList("ab", 40).Size(), 0u);   // too many words: none

  EXPECT_EQ(WordList::Count(2, 14), 32767u);
  EXPECT_EQ(WordList::Count(0, 5), 1u);  // only the empty word
  EXPECT_EQ(WordList::Count(1, 5), 6u);
  EXPECT_EQ(WordList::Count(3, 0), 1u);
  EXPECT_EQ(WordList::Count(2, 25), 67108863u);
  EXPECT_EQ(WordList::Count(2, 26), std::nullopt);  // 134217727 words: more than kMaxWords
  EXPECT_EQ(WordList::Count(1, WordList::kMaxWords), std::nullopt);
  EXPECT_EQ(WordList::Count(255, std::size_t{1} << 40), std::nullopt);  // no overflow on the way
}

TEST(CompareWithReference, FindsTheWordsOnWhichProgramsDiffer) {
  const TableRows identity;  // no row: every word stays as it is
  struct Case {
    const char* what;
    TableRows program;
    std::size_t maxLength;
    std::vector<std::string> differences;
  };
  const std::vector<Case> cases = {
      // Differs only where five a's stand in a row: not up to length 4, first at "aaaaa".
      {"only on long words", {{"aaaaa", "b.", ""}}, 4, {}},
      {"only on long words, reached", {{"aaaaa", "b.", ""}}, 6, {"aaaaa", "aaaaaa", "aaaaab", "baaaaa"}},
      // Any two letters end it unchanged; one letter alone is rewritten.
      {"only on words of one letter",
       {{"aa", "aa.", ""}, {"ab", "ab.", ""}, {"ba", "ba.", ""}, {"bb", "bb.", ""}, {"a", "c.", ""}, {"b", "c.", ""}},
       3,
       {"a", "b"}},
      // Any letter ends it unchanged; the empty word gets one.
      {"only on the empty word", {{"a", "a.", ""}, {"b", "b.", ""}, {"", "x.", ""}}, 3, {""}},
  };
  for (const Case& c : cases) {
    const ComparisonResult r = Compare(c.program, identity, c.maxLength);
    EXPECT_EQ(Inputs(r), c.differences) << c.what;
    EXPECT_EQ(r.WordsChecked, r.WordCount) << c.what;
    EXPECT_FALSE(r.Stopped) << c.what;
  }
  // Both outcomes come with a difference.
  const ComparisonResult once = Compare({{"", "x.", ""}}, identity, 0);
  ASSERT_EQ(once.Differences.size(), 1u);
  EXPECT_EQ(once.Differences[0].Program.Word, "x");
  EXPECT_EQ(once.Differences[0].Reference.Word, "");
  EXPECT_EQ(once.Differences[0].Reference.Steps, 0u);
}

TEST(CompareWithReference, ARunWithoutResultDiffersOnlyFromOneWithAResult) {
  const TableRows swap = {{"ab", "ba", ""}, {"ba", "ab", ""}};  // loops on every word with both letters
  const TableRows grow = {{"ab", "abab", ""}, {"ba", "baba", ""}};  // grows without end on the same words
  // Against the reverse, which ends everywhere, the first words with both letters differ.
  const ComparisonResult loops = Compare(swap, kReverse, 3, 2);
  EXPECT_EQ(Inputs(loops), (std::vector<std::string>{"ab", "ba"}));
  EXPECT_EQ(loops.Differences[0].Program.Outcome, CaseOutcome::kLoop);
  EXPECT_EQ(ReasonOf(loops.Differences[0].Program, &loops.Differences[0].Reference), FailReason::kLoop);
  // The other way round, the program ends where the reference does not.
  const ComparisonResult ends = Compare(kReverse, swap, 3, 1);
  EXPECT_EQ(Inputs(ends), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(ReasonOf(ends.Differences[0].Program, &ends.Differences[0].Reference), FailReason::kEndedUnexpectedly);
  // A loop and a step limit both leave no result: no difference.
  EXPECT_TRUE(Compare(swap, grow, 4).Differences.empty());
}

TEST(CompareWithReference, TheFirstDifferencesAndTheCountDoNotDependOnTheThreads) {
  const TableRows wrong = {{"b", "a", ""}};  // every b becomes a
  const ComparisonResult one = Compare(wrong, {}, 10, 3, 1);
  EXPECT_EQ(Inputs(one), (std::vector<std::string>{"b", "ab", "ba"}));
  EXPECT_EQ(one.WordsChecked, 6u);  // "", a, b, aa, ab, ba
  for (const unsigned jobs : {2u, 3u, 8u}) {
    const ComparisonResult many = Compare(wrong, {}, 10, 3, jobs);
    EXPECT_EQ(Inputs(many), Inputs(one)) << jobs;
    EXPECT_EQ(many.WordsChecked, one.WordsChecked) << jobs;
  }
  // Kept whole: every difference, in order, whatever the threads.
  const ComparisonResult all1 = Compare(wrong, {}, 8, 0, 1);
  const ComparisonResult all4 = Compare(wrong, {}, 8, 0, 4);
  EXPECT_EQ(all1.Differences.size(), 511u - 9u);  // every word but the nine of a's alone
  EXPECT_EQ(Inputs(all1), Inputs(all4));
}

TEST(CompareWithReference, StopsWhenAsked) {
  ComparisonOptions options;
  options.Jobs = 2;
  options.MaxDifferences = 0;
  std::atomic<int> asked{0};
  std::uint64_t progress = 0;
  options.Stop = [&] { return ++asked >= 2; };
  options.Progress = [&](std::uint64_t n) { progress = n; };
  // Each word grows for a while: the check takes far longer than two polls.
  const TableRows slow = {{"", "x", ""}};
  options.Case.MaxSteps = 200'000;
  const ComparisonResult r = CompareWithReference(slow, {}, "ab", 10, options);
  EXPECT_TRUE(r.Stopped);
  EXPECT_LT(r.WordsChecked, r.WordCount);
  EXPECT_EQ(r.WordsChecked % kWordsPerItem, 0u);
  EXPECT_EQ(r.Differences.size(), r.WordsChecked);  // every word checked differs, and none after
  EXPECT_EQ(progress, r.WordsChecked);
}

TEST(CheckRules, CountsRowsAndLettersAsARunReadsThem) {
  const TableRows rows = {{"'a'", "b.", "# only the letters inside the quotes"},
                          {"", "", "a comment alone is no substitution"},
                          {" ", " ", ""},
                          {"ab", "'ba'", ""}};
  auto rules = [](std::optional<std::size_t> maxRows, std::optional<std::string> letters) {
    ProgramRules r;
    r.MaxRows = maxRows;
    r.Letters = std::move(letters);
    return r;
  };
  struct Case {
    ProgramRules rules;
    std::optional<RuleBreach> breach;
    std::string message;
  };
  const std::vector<Case> cases = {
      {rules(std::nullopt, std::nullopt), std::nullopt, ""},
      {rules(2, std::nullopt), std::nullopt, ""},
      {rules(1, std::nullopt), RuleBreach::kTooManyRows, "строк с подстановками 2, а допустимо не больше 1"},
      {rules(std::nullopt, "ab"), std::nullopt, ""},
      {rules(std::nullopt, "a"), RuleBreach::kLetterNotAllowed, "строка 1: в замене буква «b», которой нет среди допустимых букв"},
      {rules(std::nullopt, "b"), RuleBreach::kLetterNotAllowed, "строка 1: в образце буква «a», которой нет среди допустимых букв"},
  };
  for (const Case& c : cases) {
    const std::optional<BrokenRule> broken = CheckRules(rows, c.rules);
    ASSERT_EQ(broken.has_value(), c.breach.has_value()) << c.message;
    if (broken) {
      EXPECT_EQ(broken->Breach, *c.breach);
      EXPECT_EQ(broken->Message, c.message);
    }
  }
  EXPECT_EQ(CheckRules({{"a\tb", "", ""}}, rules(std::nullopt, "ab"))->Message,
            "строка 1: в образце символ с кодом 9, которого нет среди допустимых букв");
}

TEST(Grade, EachSubmissionGetsItsOwnGrade) {
  const std::vector<GradeCase> cases = {{1, "ab", "ba"}, {2, "", ""}, {3, "abb", "bba"}, {4, "a", "a"}};
  const std::vector<LoadedSubmission> submissions = {
      {kReverse, "", ""},
      {TableRows{{"b", "a", ""}}, "", "прочитан в другой кодировке"},
      {std::nullopt, "файл обрывается перед блоком 1", ""},
      {TableRows{{"ab", "ba", ""}, {"ba", "ab", ""}}, "", ""},
      {TableRows{{"a", "b", ""}, {"b", "c", ""}, {"c", "d", ""}, {"d", "e", ""}}, "", ""},
      {TableRows{{"", "x", ""}}, "", ""},
      {kReverse, "", ""},  // the loader throws for this one
  };
  GradeOptions options;
  options.Case.MaxSteps = 1000;
  options.Rules.MaxRows = 13;
  std::vector<int> told(submissions.size(), 0);
  std::vector<int> toldRows(submissions.size(), 0);  // told from several threads: no packed bits
  options.OnGraded = [&](std::size_t i, const TableRows* rows, const SubmissionGrade&) {
    ++told[i];
    toldRows[i] = rows != nullptr ? 1 : 0;
  };
  auto load = [&](std::size_t i) {
    if (i == 6) throw std::runtime_error("не удалось прочитать");
    return submissions[i];
  };
  auto digest = [&](const std::vector<SubmissionGrade>& grades) {
    std::string d;
    for (const SubmissionGrade& g : grades) {
      d += std::to_string(static_cast<int>(g.Status)) + ":" + std::to_string(g.Passed()) + ":" + g.Message + ":" +
           g.Warning + ":";
      for (const CaseGrade& c : g.Cases) d += std::to_string(static_cast<int>(c.Run.Outcome)) + c.Run.Word + ",";
      d += "\n";
    }
    return d;
  };

  options.Jobs = 1;
  const std::vector<SubmissionGrade> grades = Grade(cases, submissions.size(), load, options);
  ASSERT_EQ(grades.size(), submissions.size());
  EXPECT_EQ(grades[0].Status, GradeStatus::kPassed);
  EXPECT_EQ(grades[0].Passed(), 4u);
  EXPECT_EQ(grades[1].Status, GradeStatus::kFailed);
  EXPECT_EQ(grades[1].Passed(), 2u);  // "" and "a"
  EXPECT_EQ(grades[1].Warning, "прочитан в другой кодировке");
  EXPECT_EQ(ReasonOf(grades[1].Cases[0].Run), FailReason::kWrongWord);
  EXPECT_EQ(grades[2].Status, GradeStatus::kInvalid);
  EXPECT_EQ(grades[2].Message, "файл обрывается перед блоком 1");
  EXPECT_TRUE(grades[2].Cases.empty());
  EXPECT_EQ(grades[2].Total(cases.size()), 4u);
  EXPECT_EQ(ReasonOf(grades[3].Cases[0].Run), FailReason::kLoop);
  EXPECT_EQ(grades[4].Status, GradeStatus::kFailed);  // four rows are within the limit
  EXPECT_EQ(ReasonOf(grades[5].Cases[1].Run), FailReason::kStepLimit);
  EXPECT_EQ(grades[6].Status, GradeStatus::kInvalid);
  EXPECT_EQ(grades[6].Message, "не удалось прочитать");
  EXPECT_EQ(told, std::vector<int>(submissions.size(), 1));
  EXPECT_EQ(toldRows, (std::vector<int>{1, 1, 0, 1, 1, 1, 0}));

  options.Rules.MaxRows = 3;
  options.Jobs = 3;
  const std::vector<SubmissionGrade> limited = Grade(cases, submissions.size(), load, options);
  EXPECT_EQ(limited[4].Status, GradeStatus::kRuleBroken);
  EXPECT_EQ(limited[4].Breach, RuleBreach::kTooManyRows);
  EXPECT_EQ(limited[0].Status, GradeStatus::kRuleBroken);  // the reverse has 13 rows
  options.Rules.MaxRows = 13;
  EXPECT_EQ(digest(Grade(cases, submissions.size(), load, options)), digest(grades));
}

TEST(Grade, ComparesEverySubmissionWithTheReference) {
  const std::vector<GradeCase> cases = {{1, "ab", "ba"}};
  GradeOptions options;
  options.Jobs = 2;
  options.Case.MaxSteps = 10'000;
  options.Reference = GradeReference{kReverse, "ab", 6, 10};
  const std::vector<TableRows> programs = {kReverse, {{"b", "a", ""}}, {}};
  const std::vector<SubmissionGrade> grades = Grade(
      cases, programs.size(), [&](std::size_t i) { return LoadedSubmission{programs[i], "", ""}; }, options);
  EXPECT_EQ(grades[0].Status, GradeStatus::kPassed);
  EXPECT_EQ(grades[0].WordsChecked, 127u);
  EXPECT_EQ(grades[0].Passed(), 128u);
  // Every word with a b differs: the tenth of them ends the comparison.
  EXPECT_EQ(grades[1].Status, GradeStatus::kFailed);
  ASSERT_EQ(grades[1].Differences.size(), 10u);
  EXPECT_EQ(grades[1].Differences.back().Input, "bba");  // b, ab, ba, bb, aab, aba, abb, baa, bab, bba
  EXPECT_EQ(grades[1].WordsChecked, grades[1].Differences.back().Index + 1);
  EXPECT_EQ(grades[1].Passed(), grades[1].WordsChecked - 10);
  // The empty program leaves every word: palindromes agree.
  EXPECT_EQ(grades[2].Differences.front().Input, "ab");
}
