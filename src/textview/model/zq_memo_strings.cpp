#include "textview/model/zq_memo_strings.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "textview/model/zq_errors.h"

namespace divere {

TzqMemoStrings::~TzqMemoStrings() { RawClear(); }

void TzqMemoStrings::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("Incorrect index of list item " + std::to_string(index));
}

// --- Line blocks ---
//
// A block holds the characters and then the attribute string, with room to
// spare: a new line gets room for an attribute string as long as itself (a
// coloured view always computes one), and a line that grows gets some more,
// so typing on it rewrites it in place most of the time.

std::size_t TzqMemoStrings::Cap(const LineRec& rec) {
  const std::uint32_t c = rec.bits >> 4;
  if (c != kCapExact) return c;
  // A block too large to note was at least kCapExact bytes when it was made,
  // and stays that large however short its line is rewritten in place; so it
  // is always freed as the heap block it is, never as a piece of a chunk.
  return std::max<std::size_t>(std::size_t{rec.len} + rec.attrLen, kCapExact);
}

void TzqMemoStrings::SetCap(LineRec& rec, std::size_t cap) {
  const std::uint32_t c = cap >= kCapExact ? kCapExact : static_cast<std::uint32_t>(cap);
  rec.bits = (rec.bits & kFlagMask) | (c << 4);
}

void TzqMemoStrings::Reblock(LineRec& rec, std::string_view text, std::string_view attrs,
                             std::size_t want) {
  Reblock(rec, text, {}, {}, attrs, want);
}

void TzqMemoStrings::Reblock(LineRec& rec, std::string_view a, std::string_view b, std::string_view c,
                             std::string_view attrs, std::size_t want) {
  const std::size_t length = a.size() + b.size() + c.size();
  if (length > UINT32_MAX) throw std::bad_alloc();
  want = std::max(want, length + attrs.size());
  if (want >= kCapExact) want = length + attrs.size();  // too large for spare room
  char* block = arena_.Allocate(want);
  const std::size_t cap = want == 0 ? 0 : TzqLineArena::RoundUp(want);
  char* out = block;
  for (std::string_view part : {a, b, c, attrs}) {
    if (!part.empty()) std::memcpy(out, part.data(), part.size());
    out += part.size();
  }
  // The old block may be the source of the parts: free it last.
  const bool wasBig = Cap(rec) > TzqLineArena::kMaxChunked;
  arena_.Free(rec.data, Cap(rec));
  rec.data = block;
  rec.len = static_cast<std::uint32_t>(length);
  rec.attrLen = static_cast<std::uint32_t>(attrs.size());
  SetCap(rec, cap);
  bigBlocks_ += (Cap(rec) > TzqLineArena::kMaxChunked) - wasBig;
}

std::size_t TzqMemoStrings::GrownBlock(const LineRec& rec, std::size_t length) {
  std::size_t want = std::max(length + rec.attrLen, 2 * length);
  if (Cap(rec) > 0) want += want / 8 + 16;  // a line that grows may grow again
  return want;
}

void TzqMemoStrings::FreeLine(LineRec& rec) {
  if (Cap(rec) > TzqLineArena::kMaxChunked) --bigBlocks_;
  arena_.Free(rec.data, Cap(rec));
  rec.data = nullptr;
  if (rec.object) --objects_;
  delete rec.object;
  rec.object = nullptr;
}

// --- Lengths ---

std::uint32_t TzqMemoStrings::CountOf(std::uint32_t len) const {
  if (len < kShortLengths) return len < shortLengths_.size() ? shortLengths_[len] : 0;
  auto it = longLengths_.find(len);
  return it == longLengths_.end() ? 0 : it->second;
}

void TzqMemoStrings::CountLength(std::uint32_t len, int delta) {
  if (delta > 0) {
    if (len < kShortLengths) {
      if (shortLengths_.size() <= len) shortLengths_.resize(len + 1);
      ++shortLengths_[len];
    } else {
      ++longLengths_[len];
    }
    maxLength_ = std::max(maxLength_, len);
    return;
  }
  if (len < kShortLengths) {
    if (len < shortLengths_.size() && shortLengths_[len] > 0) --shortLengths_[len];
  } else {
    auto it = longLengths_.find(len);
    if (it != longLengths_.end() && --it->second == 0) longLengths_.erase(it);
  }
  if (len != maxLength_ || CountOf(len) > 0) return;
  if (!longLengths_.empty()) {
    maxLength_ = longLengths_.rbegin()->first;
    return;
  }
  std::uint32_t m = std::min<std::uint32_t>(len, static_cast<std::uint32_t>(shortLengths_.size()));
  while (m > 0 && CountOf(m - 1) == 0) --m;
  maxLength_ = m > 0 ? m - 1 : 0;
}

int TzqMemoStrings::MaxLineLength() const {
  if (provider_) return provider_->MaxLineLength();
  return Count() == 0 ? 0 : static_cast<int>(maxLength_);
}

// --- Lines from a provider ---

void TzqMemoStrings::SetProvider(TzqLineProvider* provider) {
  provider_ = provider;
  DropProvided(0, INT_MAX);
}

const TzqMemoStrings::Provided& TzqMemoStrings::Fetch(int index) const {
  if (auto it = fresh_.find(index); it != fresh_.end()) return *it->second;
  std::unique_ptr<Provided> line;
  if (auto it = older_.find(index); it != older_.end()) {
    line = std::move(it->second);
    older_.erase(it);
  } else {
    line = std::make_unique<Provided>();
    provider_->GetLine(index, line->text, line->attrs);
  }
  if (fresh_.size() >= kProvidedLines || freshBytes_ >= kProvidedBytes) {
    older_ = std::move(fresh_);
    fresh_.clear();
    freshBytes_ = 0;
  }
  freshBytes_ += line->text.size() + line->attrs.size();
  return *fresh_.emplace(index, std::move(line)).first->second;
}

int TzqMemoStrings::Length(int index) const {
  CheckIndex(index);
  if (!provider_) return static_cast<int>(lines_[index].len);
  if (auto it = fresh_.find(index); it != fresh_.end()) return static_cast<int>(it->second->text.size());
  if (auto it = lengths_.find(index); it != lengths_.end()) return it->second;
  if (lengths_.size() >= kProvidedLines) lengths_.clear();
  return lengths_[index] = provider_->LineLength(index);
}

void TzqMemoStrings::Part(int index, int from, int count, std::string_view& text, std::string_view& attrs) const {
  CheckIndex(index);
  from = std::max(from, 0);
  count = std::max(count, 0);
  const auto cut = [&](std::string_view s) {
    return static_cast<std::size_t>(from) < s.size() ? s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count))
                                                     : std::string_view();
  };
  if (!provider_) {
    text = cut(TextOf(lines_[index]));
    attrs = cut(AttrsOf(lines_[index]));
    return;
  }
  if (auto it = fresh_.find(index); it != fresh_.end()) {
    text = cut(it->second->text);
    attrs = cut(it->second->attrs);
    return;
  }
  if (part_.index != index || part_.from != from || part_.count != count) {
    part_.index = -1;
    provider_->GetLinePart(index, from, count, part_.text, part_.attrs);
    part_.index = index;
    part_.from = from;
    part_.count = count;
  }
  text = part_.text;
  attrs = part_.attrs;
}

void TzqMemoStrings::DropProvided(int first, int last) {
  if (part_.index >= first && part_.index <= last) part_.index = -1;
  for (auto it = lengths_.begin(); it != lengths_.end();)
    it = it->first >= first && it->first <= last ? lengths_.erase(it) : std::next(it);
  for (auto* lines : {&fresh_, &older_})
    for (auto it = lines->begin(); it != lines->end();)
      it = it->first >= first && it->first <= last ? lines->erase(it) : std::next(it);
  if (fresh_.empty()) freshBytes_ = 0;
}

// --- Strings ---

std::string_view TzqMemoStrings::Get(int index) const {
  CheckIndex(index);
  if (provider_) return Fetch(index).text;
  return TextOf(lines_[index]);
}

void TzqMemoStrings::Put(int index, std::string_view s) {
  CheckIndex(index);
  LineRec& rec = lines_[index];
  const std::uint32_t oldLen = rec.len;
  if (s == TextOf(rec)) return;
  const std::size_t n = s.size();
  if (n + rec.attrLen <= Cap(rec)) {
    // In place. A view of this line's own text is never longer than it, so
    // the attributes move out of its way first only when the text grows.
    char* d = rec.data;
    if (n > rec.len) {
      std::memmove(d + n, d + rec.len, rec.attrLen);
      std::memcpy(d, s.data(), n);
    } else {
      std::memmove(d, s.data(), n);
      std::memmove(d + n, d + rec.len, rec.attrLen);
    }
    rec.len = static_cast<std::uint32_t>(n);
  } else {
    Reblock(rec, s, AttrsOf(rec), GrownBlock(rec, n));
  }
  CountLength(oldLen, -1);
  CountLength(rec.len, +1);
}

void TzqMemoStrings::Splice(int index, std::size_t pos, std::size_t count, std::string_view s) {
  CheckIndex(index);
  LineRec& rec = lines_[index];
  pos = std::min<std::size_t>(pos, rec.len);
  count = std::min<std::size_t>(count, rec.len - pos);
  if (count == 0 && s.empty()) return;
  const std::size_t cap = Cap(rec);
  if (!s.empty() && rec.data && s.data() < rec.data + cap && rec.data < s.data() + s.size()) {
    const std::string own(s);  // a piece of this line's own block
    Splice(index, pos, count, own);
    return;
  }
  const std::uint32_t oldLen = rec.len;
  const std::size_t rest = rec.len - pos - count;
  const std::size_t n = rec.len - count + s.size();
  if (n + rec.attrLen <= cap) {
    // In place: what follows the replaced characters, attributes included,
    // moves to its new place, then the new characters go in.
    char* d = rec.data;
    std::memmove(d + pos + s.size(), d + pos + count, rest + rec.attrLen);
    if (!s.empty()) std::memcpy(d + pos, s.data(), s.size());
    rec.len = static_cast<std::uint32_t>(n);
  } else {
    const std::string_view text = TextOf(rec);
    Reblock(rec, text.substr(0, pos), s, text.substr(pos + count), AttrsOf(rec), GrownBlock(rec, n));
  }
  CountLength(oldLen, -1);
  CountLength(rec.len, +1);
}

void TzqMemoStrings::Replace(int x1, int y1, int x2, int y2, const TTextPiece& text, TTextPiece* removed) {
  CheckIndex(y1);
  CheckIndex(y2);
  const std::string_view first = Get(y1);
  const std::string_view last = Get(y2);
  const std::size_t from = std::min<std::size_t>(std::max(x1, 0), first.size());
  std::size_t to = std::min<std::size_t>(std::max(x2, 0), last.size());
  if (y1 == y2) to = std::max(to, from);
  if (removed) {
    std::vector<std::string_view> out;
    if (y1 == y2) {
      out.push_back(first.substr(from, to - from));
    } else {
      out.push_back(first.substr(from));
      for (int i = y1 + 1; i < y2; ++i) out.push_back(Get(i));
      out.push_back(last.substr(0, to));
    }
    *removed = TTextPiece::FromLines(out);
  }
  const int n = text.LineCount();
  if (y1 == y2 && n == 1) {
    Splice(y1, from, to - from, text.Line(0));
    return;
  }
  // Whole lines at column 0, going out or coming in: the records of the
  // other lines stay where they are.
  if (from == 0 && to == 0 && text.Empty()) {  // lines y1 .. y2 - 1 go
    RawRemoveLines(y1, y2 - y1);
    return;
  }
  if (from == 0 && to == 0 && y1 == y2 && text.LastLine().empty()) {  // lines come in before y1
    std::vector<std::string_view> lines;
    lines.reserve(n - 1);
    for (int i = 0; i + 1 < n; ++i) lines.push_back(text.Line(i));
    RawInsertLines(y1, lines);
    return;
  }
  // Line y1 keeps its record: its head and the text's first line (and, for
  // text of one line, the rest of line y2). The lines of the region below it
  // go; the text's other lines come in, the last one followed by the rest of
  // line y2.
  const std::string tail(last.substr(to));
  if (n == 1)
    Splice(y1, from, first.size() - from, std::string(text.Line(0)) + tail);
  else
    Splice(y1, from, first.size() - from, text.Line(0));
  RawRemoveLines(y1 + 1, y2 - y1);
  if (n > 1) {
    const std::string lastLine = std::string(text.LastLine()) + tail;
    std::vector<std::string_view> lines;
    lines.reserve(n - 1);
    for (int i = 1; i + 1 < n; ++i) lines.push_back(text.Line(i));
    lines.push_back(lastLine);
    RawInsertLines(y1 + 1, lines);
  }
}

int TzqMemoStrings::RawAdd(std::string_view s) {
  RawInsert(Count(), s);
  return Count() - 1;
}

void TzqMemoStrings::RawInsert(int index, std::string_view s) { RawInsertLines(index, {s}); }

void TzqMemoStrings::RawInsertLines(int index, const std::vector<std::string_view>& lines) {
  if (index < 0 || index > Count())
    throw EListError("Incorrect index of list item " + std::to_string(index));
  const int n = static_cast<int>(lines.size());
  if (n == 0) return;
  lines_.Insert(index, n);
  int i = index;
  try {
    for (std::string_view s : lines) {
      LineRec& rec = lines_[i];
      Reblock(rec, s, {}, 2 * s.size());
      CountLength(rec.len, +1);
      ++i;
    }
  } catch (...) {
    // Out of memory part way: the lines go again, none half made.
    for (int k = index; k < i; ++k) {
      CountLength(lines_[k].len, -1);
      FreeLine(lines_[k]);
    }
    lines_.Erase(index, n);
    throw;
  }
  NoteInserted(index, n);
}

void TzqMemoStrings::RawInsertFilled(int index, std::size_t length, const std::function<void(char*)>& fill) {
  if (index < 0 || index > Count())
    throw EListError("Incorrect index of list item " + std::to_string(index));
  if (length > UINT32_MAX) throw std::bad_alloc();
  // Room for an attribute string as long as the line, as a new line gets.
  const std::size_t want = 2 * length >= kCapExact ? length : 2 * length;
  char* block = arena_.Allocate(want);
  try {
    if (length > 0) fill(block);
    lines_.Insert(index, 1);
  } catch (...) {
    arena_.Free(block, want);
    throw;
  }
  LineRec& rec = lines_[index];
  rec.data = block;
  rec.len = static_cast<std::uint32_t>(length);
  rec.attrLen = 0;
  SetCap(rec, want == 0 ? 0 : TzqLineArena::RoundUp(want));
  bigBlocks_ += Cap(rec) > TzqLineArena::kMaxChunked;
  CountLength(rec.len, +1);
  NoteInserted(index, 1);
}

void TzqMemoStrings::RawRemoveLines(int index, int count) {
  if (index < 0 || index >= Count() || count <= 0) return;
  count = std::min(count, Count() - index);
  for (int i = index; i < index + count;) {
    int run = 0;
    LineRec* recs = lines_.Run(i, &run);
    run = std::min(run, index + count - i);
    for (int k = 0; k < run; ++k) {
      CountLength(recs[k].len, -1);
      FreeLine(recs[k]);
    }
    i += run;
  }
  lines_.Erase(index, count);
  NoteRemoved(index, count);
}

void TzqMemoStrings::RawClear() {
  if (bigBlocks_ > 0 || objects_ > 0) {
    for (int i = 0; i < Count();) {
      int run = 0;
      LineRec* recs = lines_.Run(i, &run);
      for (int k = 0; k < run; ++k) FreeLine(recs[k]);
      i += run;
    }
  }
  lines_.Forget();
  arena_.ReleaseAll();
  shortLengths_.clear();
  shortLengths_.shrink_to_fit();
  longLengths_.clear();
  maxLength_ = 0;
  bigBlocks_ = 0;
  objects_ = 0;
  firstStale_ = kNone;
  lastStale_ = -1;
  staleFrom_ = kNone;
}

// The stale marks follow the lines that move; new lines have no attributes.
void TzqMemoStrings::NoteInserted(int index, int n) {
  if (staleFrom_ != kNone && index < staleFrom_) staleFrom_ += n;
  if (firstStale_ != kNone && firstStale_ >= index) firstStale_ += n;
  if (lastStale_ >= index) lastStale_ += n;
  if (walkEnd_ >= index) walkEnd_ += n;
  if (index < staleFrom_) {
    NoteStale(index);
    NoteStale(index + n - 1);
  }
}

void TzqMemoStrings::NoteRemoved(int index, int n) {
  const int end = index + n;
  auto shift = [&](int& v) {
    if (v >= end)
      v -= n;
    else if (v >= index)
      v = index;
  };
  if (staleFrom_ != kNone) shift(staleFrom_);
  if (firstStale_ != kNone) shift(firstStale_);
  if (lastStale_ >= end)
    lastStale_ -= n;
  else if (lastStale_ >= index)
    lastStale_ = index - 1;
  if (walkEnd_ >= end)
    walkEnd_ -= n;
  else if (walkEnd_ >= index)
    walkEnd_ = index - 1;
  if (firstStale_ > lastStale_) {
    firstStale_ = kNone;
    lastStale_ = -1;
  }
}

int TzqMemoStrings::Add(std::string_view s) {
  if (Memo && Memo->HasParentWindow()) {
    Memo->AddLine(std::string(s));
    return Count() - 1;
  }
  return RawAdd(s);
}

int TzqMemoStrings::AddObject(std::string_view s, TObject* obj) {
  if (obj) throw EInvalidOp("Связанные объекты не поддерживаются");
  return RawAdd(s);
}

void TzqMemoStrings::Insert(int index, std::string_view s) {
  if (Memo) {
    Memo->InsertLine(index, std::string(s));
    return;
  }
  RawInsert(index, s);
}

void TzqMemoStrings::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  if (DirectDelete || !Memo) {
    RawRemoveLines(index, 1);
    return;
  }
  Memo->DeleteLine(index, -1, -1, -1, -1, true);
}

void TzqMemoStrings::Clear() {
  if (Count() == 0 || (Count() == 1 && Get(0).empty())) return;
  if (Memo && !DirectDelete) {
    Memo->DeleteAllLines();
    return;
  }
  // Line 0 goes while more than one line is left; the last line goes too
  // unless it is empty.
  RawRemoveLines(0, Count() - 1);
  if (Get(0).empty()) return;
  RawClear();
}

void TzqMemoStrings::Assign(const TzqMemoStrings& source) {
  if (&source == this) return;
  if (source.objects_ > 0)
    for (int i = 0; i < source.Count(); ++i)
      if (source.lines_[i].object) AddObject({}, source.lines_[i].object);  // raises before anything changes
  std::vector<std::string_view> lines;
  lines.reserve(source.Count());
  for (int i = 0; i < source.Count(); ++i) lines.push_back(source.Get(i));
  AssignLines(lines);
}

void TzqMemoStrings::Assign(const std::vector<std::string>& source) {
  std::vector<std::string_view> lines(source.begin(), source.end());
  AssignLines(lines);
}

// The records of a bound view's undo list stand for the text that was there:
// replayed on the new lines they would put old lines back at their indices.
void TzqMemoStrings::AssignLines(const std::vector<std::string_view>& lines) {
  BeginUpdate();
  try {
    RawClear();
    RawInsertLines(0, lines);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  if (Memo) Memo->ClearUndo();
}

void TzqMemoStrings::SetTextStr(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t e = i;
      while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
      Add(text.substr(i, e - i));
      if (e < text.size() && text[e] == '\r') ++e;
      if (e < text.size() && text[e] == '\n') ++e;
      i = e;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TzqMemoStrings::Text() const {
  if (provider_) {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
      out += Get(i);
      out += "\r\n";
    }
    return out;
  }
  std::size_t total = 0;
  for (int i = 0; i < Count(); ++i) total += lines_[i].len + 2;
  std::string out;
  out.reserve(total);
  for (int i = 0; i < Count(); ++i) {
    out += TextOf(lines_[i]);
    out += "\r\n";
  }
  return out;
}

void TzqMemoStrings::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  if (Memo) {
    Memo->ResetSelection();
    Memo->ClearUndo();
    Memo->SetCaretX(0);
    Memo->SetCaretY(0);
  }
  Clear();
  SetTextStr(bytes);
  if (Memo) Memo->Invalidate();
}

void TzqMemoStrings::BeginUpdate() {
  if (updateNesting_ == 0) SetUpdateState(true);
  ++updateNesting_;
}

void TzqMemoStrings::EndUpdate() {
  if (updateNesting_ == 0) return;
  --updateNesting_;
  if (updateNesting_ == 0) SetUpdateState(false);
}

void TzqMemoStrings::SetUpdateState(bool updating) {
  if (updating)
    ++UpdateCount;
  else if (UpdateCount > 0)
    --UpdateCount;
}

// --- Objects and per-line properties ---

TObject* TzqMemoStrings::GetObject(int index) const {
  CheckIndex(index);
  return lines_[index].object;
}

void TzqMemoStrings::PutObject(int index, TObject* obj) {
  CheckIndex(index);
  LineRec& rec = lines_[index];
  objects_ += (obj != nullptr) - (rec.object != nullptr);
  rec.object = obj;
}

bool TzqMemoStrings::InComment(int index) const {
  CheckIndex(index);
  if (provider_) return false;
  return (lines_[index].bits & kInComment) != 0;
}

void TzqMemoStrings::SetInComment(int index, bool value) {
  CheckIndex(index);
  if (provider_) return;
  LineRec& rec = lines_[index];
  rec.bits = (rec.bits & ~kInComment) | kHasProp | (value ? kInComment : 0);
}

int TzqMemoStrings::OpenBracket(int index) const {
  CheckIndex(index);
  if (provider_) return -1;
  return lines_[index].openBracket;
}

void TzqMemoStrings::SetOpenBracket(int index, int value) {
  CheckIndex(index);
  if (provider_) return;
  LineRec& rec = lines_[index];
  rec.bits |= kHasProp;
  rec.openBracket = value;
}

bool TzqMemoStrings::IsValid(int index) const {
  return (lines_[index].bits & kAttrsValid) != 0 && index < staleFrom_;
}

bool TzqMemoStrings::AttrsValid(int index) const {
  CheckIndex(index);
  if (provider_) return true;
  return IsValid(index);
}

void TzqMemoStrings::SetAttrsValid(int index, bool value) {
  CheckIndex(index);
  if (provider_) {
    if (!value) DropProvided(index, index);
    return;
  }
  lines_[index].bits |= kHasProp;
  SetValid(index, value);
}

// Stale lines are tracked without touching every line. Every line from
// staleFrom_ on is stale. A line below it whose own flag says stale lies in
// [firstStale_, lastStale_]; during a refresh walk that holds for the lines up
// to the walk's cursor, while lines marked further down extend walkEnd_, the
// end of the stretch that the walk itself still visits.
void TzqMemoStrings::NoteStale(int index) {
  if (walkCursor_ >= 0 && index > walkCursor_) {
    walkEnd_ = std::max(walkEnd_, index);
    return;
  }
  firstStale_ = std::min(firstStale_, index);
  lastStale_ = std::max(lastStale_, index);
}

void TzqMemoStrings::SetValid(int index, bool value) {
  LineRec& rec = lines_[index];
  if (!value) {
    rec.bits &= ~kAttrsValid;
    if (index < staleFrom_) NoteStale(index);
    return;
  }
  if (index >= staleFrom_) {
    // The stale range now starts after this line; the lines between its old
    // start and this one stay stale one by one.
    for (int i = staleFrom_; i < index; ++i) lines_[i].bits &= ~kAttrsValid;
    if (staleFrom_ < index) {
      NoteStale(staleFrom_);
      NoteStale(index - 1);
    }
    staleFrom_ = index + 1 < Count() ? index + 1 : kNone;
  }
  rec.bits |= kAttrsValid;
  if (walkCursor_ >= 0 && index > walkCursor_) return;
  if (index == firstStale_) ++firstStale_;
  if (index == lastStale_) --lastStale_;
  if (firstStale_ > lastStale_) {
    firstStale_ = kNone;
    lastStale_ = -1;
  }
}

void TzqMemoStrings::MarkStaleFrom(int first) {
  if (first < 0) first = 0;
  if (provider_) {
    DropProvided(first, INT_MAX);
    return;
  }
  if (first >= Count()) return;
  staleFrom_ = std::min(staleFrom_, first);
}

int TzqMemoStrings::FirstStaleLine() const { return provider_ ? INT_MAX : std::min(firstStale_, staleFrom_); }

void TzqMemoStrings::RefreshStaleLines(const std::function<void(int)>& refresh, int lastLine) {
  if (provider_) return;  // a provider's lines come with their attributes
  const int start = FirstStaleLine();
  if (start >= Count() || start > lastLine) return;
  walkEnd_ = lastStale_;
  firstStale_ = kNone;
  lastStale_ = -1;
  int i = start;
  // Whatever ends the walk, the lines it did not reach keep their marks.
  auto finish = [&] {
    walkCursor_ = -1;
    if (i <= walkEnd_) {
      NoteStale(i);
      NoteStale(walkEnd_);
    }
    walkEnd_ = -1;
  };
  try {
    for (;;) {
      // Nothing is stale between the marked stretch and the stale range.
      if (i > walkEnd_ && i < staleFrom_) i = staleFrom_;
      if (i >= Count() || i > lastLine) break;
      walkCursor_ = i;
      if (!IsValid(i)) {
        refresh(i);
        if (!IsValid(i) && i < staleFrom_) NoteStale(i);
      }
      ++i;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

std::string_view TzqMemoStrings::LineAttrs(int index) const {
  CheckIndex(index);
  if (provider_) return Fetch(index).attrs;
  return AttrsOf(lines_[index]);
}

void TzqMemoStrings::StoreLineAttrs(int index, std::string_view value) {
  if (provider_) return;
  SetLineAttrs(index, value);
  SetValid(index, true);
}

void TzqMemoStrings::SetLineAttrs(int index, std::string_view value) {
  CheckIndex(index);
  if (provider_) return;
  LineRec& rec = lines_[index];
  rec.bits |= kHasProp;
  if (rec.len + value.size() <= Cap(rec)) {
    if (!value.empty()) std::memmove(rec.data + rec.len, value.data(), value.size());
    rec.attrLen = static_cast<std::uint32_t>(value.size());
    return;
  }
  Reblock(rec, TextOf(rec), value, rec.len + value.size());
}

std::optional<TLineProp> TzqMemoStrings::GetLineProp(int index) const {
  CheckIndex(index);
  if (provider_) return std::nullopt;
  const LineRec& rec = lines_[index];
  if (!(rec.bits & kHasProp)) return std::nullopt;
  TLineProp p;
  p.UserObject = rec.object;
  p.InComment = (rec.bits & kInComment) != 0;
  p.OpenBracket = rec.openBracket;
  p.AttrsValid = IsValid(index);
  p.Attrs = std::string(AttrsOf(rec));
  return p;
}

TLineProp TzqMemoStrings::CreateLineProp(int index) {
  CheckIndex(index);
  LineRec& rec = lines_[index];
  if (!(rec.bits & kHasProp)) {
    // Fresh properties: the initial values, keeping the line's user object.
    rec.bits = (rec.bits & ~kFlagMask) | kHasProp;
    rec.openBracket = -1;
    rec.attrLen = 0;
    SetValid(index, false);
  }
  return *GetLineProp(index);
}

}  // namespace divere
