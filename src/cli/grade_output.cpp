/*
 * Writes the results of grading as text, CSV or JSON. FailuresOf flattens a grade's failed cases
 * and reference differences into Failure records that point into the setup and the grade, so those
 * must outlive the records. All three writers walk those records with the same code and reason
 * texts. Text gives one line per submission and a summary line. CSV gives a submission record
 * followed by its failure records, each thirty columns wide. JSON is streamed through JsonWriter,
 * which places commas and indentation itself. Scores are kept as tenths of a percent.
 */
#include "cli/grade_output.h"

#include <algorithm>

#include "cli/common.h"
#include "platform/cp1251.h"

namespace divere::cli {
namespace {

// Words in a line of text are cut after this many letters.
constexpr std::size_t kShownInLine = 60;

// Writes tenths with at most one decimal, dropping a zero one: 875 with ',' gives "87,5", and 1000
// gives "100".
std::string Decimal(std::uint64_t tenths, char point) {
  std::string s = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    s += point;
    s += static_cast<char>('0' + tenths % 10);
  }
  return s;
}

// Adding 1000 keeps the leading zeros of the fraction before its trailing ones are trimmed: 2500
// gives "2.5", 1050 gives "1.05", and 2000 gives "2".
std::string SecondsText(std::uint64_t ms) {
  std::string s = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    s += "." + fraction;
  }
  return s;
}

}  // namespace

std::vector<Failure> FailuresOf(const GradeSetup& setup, const SubmissionGrade& grade) {
  std::vector<Failure> failures;
  // Only indexes present in both the grade and the setup are looked at; each failure points into
  // both.
  for (std::size_t i = 0; i < grade.Cases.size() && i < setup.cases.size(); ++i)
    if (!grade.Cases[i].Passed)
      failures.push_back({&setup.cases[i], nullptr, &grade.Cases[i].Run, ReasonOf(grade.Cases[i].Run)});
  // Reference differences follow the failed cases; they carry a difference and no source, and
  // ReasonOf also gets the reference run.
  for (const ReferenceDifference& d : grade.Differences)
    failures.push_back({nullptr, &d, &d.Program, ReasonOf(d.Program, &d.Reference)});
  return failures;
}

// Truncates rather than rounds: 2 of 3 gives 666, shown as 66,6; a total of 0 gives 0.
std::uint64_t ScoreTenths(std::uint64_t passed, std::uint64_t total) { return total == 0 ? 0 : passed * 1000 / total; }

const char* StatusCode(GradeStatus status) {
  switch (status) {
    case GradeStatus::kPassed: return "passed";
    case GradeStatus::kFailed: return "failed";
    case GradeStatus::kInvalid: return "invalid";
    case GradeStatus::kRuleBroken: return "rule_broken";
  }
  // Reached only for a value outside the enumeration.
  return "failed";
}

const char* ReasonCode(FailReason reason) {
  switch (reason) {
    case FailReason::kWrongWord: return "wrong_word";
    case FailReason::kStepLimit: return "step_limit";
    case FailReason::kLoop: return "loop";
    case FailReason::kTimeLimit: return "time_limit";
    case FailReason::kRunFailed: return "run_failed";
    case FailReason::kEndedUnexpectedly: return "ended_unexpectedly";
  }
  return "run_failed";
}

const char* BreachCode(RuleBreach breach) {
  // Every breach but kTooManyRows is written as letter_not_allowed.
  return breach == RuleBreach::kTooManyRows ? "too_many_rows" : "letter_not_allowed";
}

const char* OutcomeCode(CaseOutcome outcome) {
  switch (outcome) {
    case CaseOutcome::kEnded: return "ended";
    case CaseOutcome::kStepLimit: return "step_limit";
    case CaseOutcome::kLoop: return "loop";
    case CaseOutcome::kTimeLimit: return "time_limit";
    // A failed and a cancelled run are both written as failed.
    case CaseOutcome::kFailed:
    case CaseOutcome::kCancelled: break;
  }
  return "failed";
}

std::string QuotedWord(std::string_view word, std::size_t length, std::size_t shown) {
  std::string s(1, '"');
  s += ShownUtf8(word.substr(0, shown));
  s += '"';
  // length may exceed the bytes given, and whenever it exceeds shown, the full count is appended:
  // 150 with shown 60 gives the first 60 bytes and "... (150 символов)".
  if (length > shown) s += "... (" + CountText(length, "символ", "символа", "символов") + ")";
  return s;
}

std::string OutcomeText(const RunSummary& run) {
  const std::string steps = StepsText(run.Steps);
  switch (run.Outcome) {
    case CaseOutcome::kEnded: return QuotedWord(run.Word, run.WordLength, kShownInLine) + " (" + steps + ")";
    case CaseOutcome::kStepLimit: return "предел шагов (" + steps + ")";
    // A loop outcome without loop details shows period 0.
    case CaseOutcome::kLoop: return "зацикливание (период " + std::to_string(run.Loop ? run.Loop->Period() : 0) + ")";
    case CaseOutcome::kTimeLimit: return "предел времени (" + steps + ")";
    case CaseOutcome::kFailed:
    case CaseOutcome::kCancelled: break;
  }
  return "ошибка выполнения (" + steps + ")";
}

std::string FailureText(const Failure& f) {
  const RunSummary& run = *f.run;
  switch (f.reason) {
    case FailReason::kWrongWord:
      // A failure against the reference names the reference's word, and a failed case names its
      // expected word.
      if (f.difference)
        return "другое слово " + QuotedWord(run.Word, run.WordLength, kShownInLine) + ", у эталона " +
               QuotedWord(f.difference->Reference.Word, f.difference->Reference.WordLength, kShownInLine);
      return "другое слово " + QuotedWord(run.Word, run.WordLength, kShownInLine) + ", ожидалось " +
             QuotedWord(f.source->Expected, f.source->Expected.size(), kShownInLine);
    case FailReason::kStepLimit: return "достигнут предел шагов";
    case FailReason::kLoop:
      return "зацикливание (период " + std::to_string(run.Loop ? run.Loop->Period() : 0) + ")";
    case FailReason::kTimeLimit: return "достигнут предел времени";
    case FailReason::kRunFailed: return "ошибка выполнения: " + TerminalSafe(run.Message);
    case FailReason::kEndedUnexpectedly:
      // difference is dereferenced unchecked, so this reason must come only from a reference
      // comparison.
      return "завершилась словом " + QuotedWord(run.Word, run.WordLength, kShownInLine) + ", а эталон нет: " +
             OutcomeText(f.difference->Reference);
  }
  return {};
}

// ---- text

namespace {

std::string FailurePlace(const Failure& f) {
  if (f.source) return "строка " + std::to_string(f.source->Line);
  // A failed case is placed by its line in the cases file, a reference difference by its input
  // word.
  return "слово " + QuotedWord(f.difference->Input, f.difference->Input.size(), kShownInLine);
}

}  // namespace

void WriteGradeText(Output& out, const GradeSetup& setup, const std::vector<GradedSubmission>& graded) {
  // Counts are indexed by status value, and the summary reads slots 0 to 3 as passed, failed,
  // invalid and rule broken; the enumerators must keep that order.
  std::size_t counts[4] = {};
  for (const GradedSubmission& g : graded) {
    const SubmissionGrade& grade = g.grade;
    ++counts[static_cast<int>(grade.Status)];
    std::string line = TerminalSafe(g.file.shown) + ": ";
    if (grade.Status == GradeStatus::kInvalid) {
      line += "неверный файл: " + TerminalSafe(grade.Message);
    } else if (grade.Status == GradeStatus::kRuleBroken) {
      line += "нарушено правило: " + TerminalSafe(grade.Message);
    } else {
      const std::uint64_t passed = grade.Passed();
      const std::uint64_t total = grade.Total(setup.cases.size());
      line += "пройдено " + std::to_string(passed) + " из " + std::to_string(total) + " (" +
              Decimal(ScoreTenths(passed, total), ',') + "%)";
      // With a reference, passed and total mix cases and words, so both are also given apart; the
      // words that agreed are those checked minus those differing.
      if (setup.referenceFile) {
        const auto casesPassed = static_cast<std::uint64_t>(
            std::count_if(grade.Cases.begin(), grade.Cases.end(), [](const CaseGrade& c) { return c.Passed; }));
        line += ": примеры " + std::to_string(casesPassed) + " из " + std::to_string(setup.cases.size()) +
                ", слова " + std::to_string(grade.WordsChecked - grade.Differences.size()) + " из " +
                std::to_string(grade.WordsChecked);
      }
      // Each failure is added to the same line after a semicolon.
      for (const Failure& f : FailuresOf(setup, grade)) line += "; " + FailurePlace(f) + ": " + FailureText(f);
    }
    out.Utf8(line);
    out.EndLine();
  }
  out.Utf8("Работ: " + std::to_string(graded.size()) + "; прошли всё: " + std::to_string(counts[0]) +
           ", не прошли: " + std::to_string(counts[1]) + ", неверных файлов: " + std::to_string(counts[2]) +
           ", нарушили правила: " + std::to_string(counts[3]) + ".");
  out.EndLine();
}

// ---- CSV

std::string CsvField(std::string_view text) {
  // Every field is quoted and an inner quote doubled; the apostrophe goes inside the quotes, so =1
  // becomes "'=1".
  std::string s = "\"";
  // A spreadsheet takes a field that begins like this for a formula.
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) s += '\'';
  for (const char c : text) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

namespace {

// One CSV record; text fields in double quotes, numbers bare, absent fields empty.
class CsvRecord {
 public:
  // Text quotes UTF-8 as it is, and Word first turns CP1251 into UTF-8. Number and Raw go in
  // unquoted; Raw is for values already formatted, such as the score.
  CsvRecord& Text(std::string_view utf8) { return Add(CsvField(utf8)); }
  CsvRecord& Word(std::string_view cp1251) { return Text(ShownUtf8(cp1251)); }
  CsvRecord& Number(std::uint64_t n) { return Add(std::to_string(n)); }
  CsvRecord& Raw(std::string_view s) { return Add(s); }
  CsvRecord& Empty(int n = 1) {
    for (int i = 0; i < n; ++i) Add({});
    return *this;
  }
  std::string Line() const { return line_; }

 private:
  CsvRecord& Add(std::string_view field) {
    // Every field but the first is preceded by a comma, so an empty field is just a comma.
    if (!first_) line_ += ',';
    first_ = false;
    line_ += field;
    return *this;
  }
  std::string line_;
  bool first_ = true;
};

// Thirty columns. A submission record fills the first fifteen and leaves the rest empty; a failure
// record leaves status and the columns from warning to report empty, and fills the rest.
constexpr const char* kCsvHeader =
    "kind,name,path,status,reason,message,warning,passed,total,score,cases_passed,cases_total,words_checked,"
    "words_differing,report,source,line,index,input,expected,outcome,word,word_length,steps,loop_step,"
    "loop_repeat_of,reference_outcome,reference_word,reference_word_length,reference_steps";

void CsvRun(CsvRecord& r, const RunSummary& run) {
  // Fills the six columns from outcome to loop_repeat_of.
  r.Text(OutcomeCode(run.Outcome)).Word(run.Word).Number(run.WordLength).Number(run.Steps);
  if (run.Loop)
    r.Number(run.Loop->Step).Number(run.Loop->RepeatOf);
  else
    r.Empty(2);
}

}  // namespace

void WriteGradeCsv(Output& out, const GradeSetup& setup, const std::vector<GradedSubmission>& graded) {
  out.Ascii(kCsvHeader);
  out.EndLine();
  for (const GradedSubmission& g : graded) {
    const SubmissionGrade& grade = g.grade;
    const std::string name = TerminalSafe(g.file.name);
    const std::string path = TerminalSafe(g.file.shown);
    // Only a submission whose program ran gets failure records; invalid and rule-breaking ones get
    // just their own record.
    const bool ran = grade.Status == GradeStatus::kPassed || grade.Status == GradeStatus::kFailed;
    const std::uint64_t casesPassed = static_cast<std::uint64_t>(
        std::count_if(grade.Cases.begin(), grade.Cases.end(), [](const CaseGrade& c) { return c.Passed; }));
    CsvRecord r;
    r.Text("submission").Text(name).Text(path).Text(StatusCode(grade.Status));
    if (grade.Status == GradeStatus::kInvalid)
      r.Text("invalid_file");
    else if (grade.Breach)
      r.Text(BreachCode(*grade.Breach));
    else
      r.Empty();
    if (grade.Message.empty()) r.Empty(); else r.Text(TerminalSafe(grade.Message));
    if (grade.Warning.empty()) r.Empty(); else r.Text(TerminalSafe(grade.Warning));
    const std::uint64_t total = grade.Total(setup.cases.size());
    r.Number(grade.Passed()).Number(total).Raw(Decimal(ScoreTenths(grade.Passed(), total), '.'));
    r.Number(casesPassed).Number(setup.cases.size()).Number(grade.WordsChecked).Number(grade.Differences.size());
    if (g.report.empty()) r.Empty(); else r.Text(TerminalSafe(g.report));
    // Fifteen empty fields, for source through reference_steps.
    r.Empty(15);
    out.Utf8(r.Line());
    out.EndLine();
    if (!ran) continue;
    for (const Failure& f : FailuresOf(setup, grade)) {
      CsvRecord fr;
      fr.Text("failure").Text(name).Text(path).Empty().Text(ReasonCode(f.reason));
      if (f.run->Message.empty()) fr.Empty(); else fr.Text(TerminalSafe(f.run->Message));
      // Nine empty fields, for warning through report.
      fr.Empty(9);
      if (f.source) {
        // Either branch fills exactly five columns, source through expected, and leaves empty the
        // ones that do not apply.
        fr.Text("cases").Number(f.source->Line).Empty().Word(f.source->Input).Word(f.source->Expected);
      } else {
        fr.Text("reference").Empty().Number(f.difference->Index).Word(f.difference->Input).Empty();
      }
      CsvRun(fr, *f.run);
      if (f.difference) {
        const RunSummary& ref = f.difference->Reference;
        // The four reference columns; a failed case has no difference and leaves them empty.
        fr.Text(OutcomeCode(ref.Outcome)).Word(ref.Word).Number(ref.WordLength).Number(ref.Steps);
      } else {
        fr.Empty(4);
      }
      out.Utf8(fr.Line());
      out.EndLine();
    }
  }
}

// ---- JSON

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "\"";
  auto escaped = [&](unsigned code) {
    s += "\\u";
    // Four hex digits, highest first: 0x1F gives "001f".
    for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(code >> shift) & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '"' || b == '\\') {
      s += '\\';
      s += static_cast<char>(b);
    } else if (b == '\n') {
      s += "\\n";
    } else if (b == '\t') {
      s += "\\t";
    } else if (b == '\r') {
      s += "\\r";
    } else if (b < 0x20 || b == 0x7F) {
      escaped(b);
    } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      escaped(static_cast<unsigned char>(text[++i]));  // a C1 control
    } else if (b == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      // E2 80 A8 and E2 80 A9 encode U+2028 and U+2029: 0x2000 + 0xA8 - 0x80 is 0x2028.
      escaped(0x2000 + static_cast<unsigned char>(text[i + 2]) - 0x80);  // line and paragraph separators
      i += 2;
    } else {
      s += static_cast<char>(b);
    }
  }
  return s + "\"";
}

namespace {

// JSON written as it goes, one member or element a line.
class JsonWriter {
 public:
  explicit JsonWriter(Output& out) : out_(out) {}

  // An opened container is itself a value, so it is separated like one; its flag on first_ stays
  // true until it gets a member.
  void Begin(char bracket) {
    Value();
    out_.Ascii(std::string(1, bracket));
    first_.push_back(true);
  }
  void End(char bracket) {
    // An empty container closes on the line it opened on, giving {} or [].
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) NewLine();
    out_.Ascii(std::string(1, bracket));
  }
  JsonWriter& Key(std::string_view key) {
    // A key does the separating for its member, and keyed_ tells the value that follows not to
    // separate again.
    Separate();
    out_.Ascii(JsonString(key) + ": ");
    keyed_ = true;
    return *this;
  }
  void String(std::string_view utf8) { Raw(JsonString(utf8)); }
  void Word(std::string_view cp1251) { String(cp1251::ToUtf8(cp1251)); }
  void Number(std::uint64_t n) { Raw(std::to_string(n)); }
  void Null() { Raw("null"); }
  void Bool(bool b) { Raw(b ? "true" : "false"); }
  void Raw(std::string_view text) {
    Value();
    out_.Utf8(text);
  }
  void OptionalString(const std::string& utf8) {
    if (utf8.empty()) Null(); else String(TerminalSafe(utf8));
  }

 private:
  void Value() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    // A value outside any container, such as the outermost object, needs no separator.
    if (!first_.empty()) Separate();
  }
  void Separate() {
    // Writing a comma before every member but the first puts one after every member but the last.
    if (!first_.back()) out_.Ascii(",");
    first_.back() = false;
    NewLine();
  }
  void NewLine() {
    out_.EndLine();
    // Indentation is two spaces for each container still open.
    out_.Ascii(std::string(2 * first_.size(), ' '));
  }

  Output& out_;
  // One flag for each open container, true while it has no member yet.
  std::vector<bool> first_;
  // Set between a key and its value.
  bool keyed_ = false;
};

// A run as an object; loop and message are null when the run has none.
void JsonRun(JsonWriter& j, const RunSummary& run) {
  j.Begin('{');
  j.Key("outcome").String(OutcomeCode(run.Outcome));
  j.Key("word").Word(run.Word);
  j.Key("word_length").Number(run.WordLength);
  j.Key("steps").Number(run.Steps);
  j.Key("loop");
  if (run.Loop) {
    j.Begin('{');
    j.Key("step").Number(run.Loop->Step);
    j.Key("repeat_of").Number(run.Loop->RepeatOf);
    j.Key("period").Number(run.Loop->Period());
    j.End('}');
  } else {
    j.Null();
  }
  j.Key("message").OptionalString(run.Message);
  j.End('}');
}

}  // namespace

void WriteGradeJson(Output& out, const GradeSetup& setup, const std::vector<GradedSubmission>& graded) {
  JsonWriter j(out);
  j.Begin('{');
  j.Key("version").Number(1);
  j.Key("cases");
  j.Begin('{');
  j.Key("file").String(TerminalSafe(setup.casesFile));
  j.Key("count").Number(setup.cases.size());
  j.End('}');
  j.Key("reference");
  if (setup.referenceFile) {
    j.Begin('{');
    j.Key("file").String(TerminalSafe(*setup.referenceFile));
    j.Key("alphabet").Word(setup.alphabet);
    j.Key("max_length").Number(setup.maxLength);
    j.Key("words").Number(setup.wordCount);
    j.End('}');
  } else {
    j.Null();
  }
  j.Key("limits");
  j.Begin('{');
  j.Key("max_steps").Number(setup.maxSteps);
  // Seconds as a bare number: 2000 ms gives 2, and 1500 gives 1.5.
  j.Key("time_limit").Raw(SecondsText(setup.timeLimitMs));
  j.Key("loop_check").Bool(setup.loopCheck);
  j.Key("max_rows");
  if (setup.maxRows) j.Number(*setup.maxRows); else j.Null();
  j.Key("letters");
  if (setup.letters) j.Word(*setup.letters); else j.Null();
  j.End('}');

  // Counted by status value as in the text form, slots 0 to 3.
  std::size_t counts[4] = {};
  j.Key("submissions");
  j.Begin('[');
  for (const GradedSubmission& g : graded) {
    const SubmissionGrade& grade = g.grade;
    ++counts[static_cast<int>(grade.Status)];
    const std::uint64_t passed = grade.Passed();
    const std::uint64_t total = grade.Total(setup.cases.size());
    j.Begin('{');
    j.Key("name").String(TerminalSafe(g.file.name));
    j.Key("path").String(TerminalSafe(g.file.shown));
    j.Key("status").String(StatusCode(grade.Status));
    j.Key("reason");
    if (grade.Status == GradeStatus::kInvalid)
      j.String("invalid_file");
    else if (grade.Breach)
      j.String(BreachCode(*grade.Breach));
    else
      j.Null();
    j.Key("message").OptionalString(grade.Message);
    j.Key("warning").OptionalString(grade.Warning);
    j.Key("passed").Number(passed);
    j.Key("total").Number(total);
    j.Key("score").Raw(Decimal(ScoreTenths(passed, total), '.'));
    j.Key("cases_passed").Number(static_cast<std::uint64_t>(
        std::count_if(grade.Cases.begin(), grade.Cases.end(), [](const CaseGrade& c) { return c.Passed; })));
    j.Key("cases_total").Number(setup.cases.size());
    j.Key("words_checked").Number(grade.WordsChecked);
    j.Key("words_differing").Number(grade.Differences.size());
    j.Key("report").OptionalString(g.report);
    j.Key("failures");
    j.Begin('[');
    for (const Failure& f : FailuresOf(setup, grade)) {
      j.Begin('{');
      // Each failure names its source; the members that do not apply to it, line or index,
      // expected or reference, are null.
      j.Key("source").String(f.source ? "cases" : "reference");
      j.Key("line");
      if (f.source) j.Number(f.source->Line); else j.Null();
      j.Key("index");
      if (f.difference) j.Number(f.difference->Index); else j.Null();
      j.Key("input").Word(f.source ? f.source->Input : f.difference->Input);
      j.Key("expected");
      if (f.source) j.Word(f.source->Expected); else j.Null();
      j.Key("reason").String(ReasonCode(f.reason));
      j.Key("result");
      JsonRun(j, *f.run);
      j.Key("reference");
      if (f.difference) JsonRun(j, f.difference->Reference); else j.Null();
      j.End('}');
    }
    j.End(']');
    j.End('}');
  }
  j.End(']');
  j.Key("summary");
  j.Begin('{');
  j.Key("submissions").Number(graded.size());
  j.Key("passed").Number(counts[0]);
  j.Key("failed").Number(counts[1]);
  j.Key("invalid").Number(counts[2]);
  j.Key("rule_broken").Number(counts[3]);
  j.End('}');
  j.End('}');
  // End writes no newline after the outermost object, so the output ends with one here.
  out.EndLine();
}

}  // namespace divere::cli
