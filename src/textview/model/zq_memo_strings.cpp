#include "textview/model/zq_memo_strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "textview/model/zq_errors.h"

namespace divere {

TzqMemoStrings::~TzqMemoStrings() {
  for (auto& rec : lines_) FreeLine(rec);
}

void TzqMemoStrings::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("Incorrect index of list item " + std::to_string(index));
}

// --- Line records ---

void TzqMemoStrings::SetData(LineRec& rec, std::string_view text, std::string_view attrs) {
  std::size_t total = text.size() + attrs.size();
  char* data = nullptr;
  if (total > 0) {
    data = static_cast<char*>(std::malloc(total));
    if (!data) throw std::bad_alloc();
    if (!text.empty()) std::memcpy(data, text.data(), text.size());
    if (!attrs.empty()) std::memcpy(data + text.size(), attrs.data(), attrs.size());
  }
  // The old block may be the source of `text` or `attrs`: free it last.
  std::free(rec.data);
  rec.data = data;
  rec.len = static_cast<std::uint32_t>(text.size());
  rec.attrLen = static_cast<std::uint32_t>(attrs.size());
}

TzqMemoStrings::LineRec TzqMemoStrings::MakeLine(std::string_view s) {
  LineRec rec;
  SetData(rec, s, {});
  return rec;
}

void TzqMemoStrings::FreeLine(LineRec& rec) {
  std::free(rec.data);
  rec.data = nullptr;
  delete rec.object;
  rec.object = nullptr;
}

void TzqMemoStrings::CountLength(std::uint32_t len, int delta) {
  if (delta > 0) {
    ++lengthCounts_[len];
  } else {
    auto it = lengthCounts_.find(len);
    if (it != lengthCounts_.end() && --it->second == 0) lengthCounts_.erase(it);
  }
}

int TzqMemoStrings::MaxLineLength() const {
  return lengthCounts_.empty() ? 0 : static_cast<int>(lengthCounts_.rbegin()->first);
}

// --- Strings ---

std::string_view TzqMemoStrings::Get(int index) const {
  CheckIndex(index);
  const LineRec& rec = lines_[index];
  return std::string_view(rec.data ? rec.data : "", rec.len);
}

void TzqMemoStrings::Put(int index, std::string_view s) {
  CheckIndex(index);
  LineRec& rec = lines_[index];
  std::uint32_t oldLen = rec.len;
  if (s.size() == rec.len && (rec.len == 0 || std::memcmp(s.data(), rec.data, rec.len) == 0))
    return;
  SetData(rec, s, std::string_view(rec.data ? rec.data + rec.len : "", rec.attrLen));
  CountLength(oldLen, -1);
  CountLength(rec.len, +1);
}

int TzqMemoStrings::RawAdd(std::string_view s) {
  RawInsert(Count(), s);
  return Count() - 1;
}

void TzqMemoStrings::RawInsert(int index, std::string_view s) {
  if (index < 0 || index > Count())
    throw EListError("Incorrect index of list item " + std::to_string(index));
  LineRec rec = MakeLine(s);
  try {
    lines_.insert(lines_.begin() + index, rec);
  } catch (...) {
    FreeLine(rec);
    throw;
  }
  CountLength(rec.len, +1);
  // The lines below move down with their state; the new line has no
  // properties, so its attributes are stale.
  if (staleFrom_ != kNone && index < staleFrom_) ++staleFrom_;
  if (firstStale_ != kNone && firstStale_ >= index) ++firstStale_;
  if (lastStale_ >= index) ++lastStale_;
  if (walkEnd_ >= index) ++walkEnd_;
  if (index < staleFrom_) NoteStale(index);
}

void TzqMemoStrings::RemoveLine(int index) {
  LineRec& rec = lines_[index];
  CountLength(rec.len, -1);
  FreeLine(rec);
  lines_.erase(lines_.begin() + index);
  if (staleFrom_ != kNone && index < staleFrom_) --staleFrom_;
  if (firstStale_ != kNone && index < firstStale_) --firstStale_;
  if (lastStale_ >= index) --lastStale_;
  if (walkEnd_ >= index) --walkEnd_;
  if (firstStale_ > lastStale_) {
    firstStale_ = kNone;
    lastStale_ = -1;
  }
}

void TzqMemoStrings::RemoveAll() {
  for (auto& rec : lines_) FreeLine(rec);
  lines_.clear();
  lengthCounts_.clear();
  firstStale_ = kNone;
  lastStale_ = -1;
  staleFrom_ = kNone;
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
    RemoveLine(index);
    return;
  }
  Memo->DeleteLine(index, -1, -1, -1, -1, true);
}

void TzqMemoStrings::Clear() {
  while (Count() > 0) {
    if (Count() == 1 && Get(0).empty()) break;
    int before = Count();
    std::size_t firstLen = lines_[0].len;
    Delete(0);
    // A view that empties its only line instead of removing it ends here.
    if (Count() == before && lines_[0].len == firstLen) break;
  }
}

void TzqMemoStrings::Assign(const TzqMemoStrings& source) {
  if (&source == this) return;
  for (const auto& rec : source.lines_)
    if (rec.object) AddObject({}, rec.object);  // raises before anything changes
  BeginUpdate();
  try {
    RemoveAll();
    for (int i = 0; i < source.Count(); ++i) AddObject(source.Get(i), nullptr);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TzqMemoStrings::Assign(const std::vector<std::string>& source) {
  BeginUpdate();
  try {
    RemoveAll();
    for (const auto& s : source) AddObject(s, nullptr);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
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
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    out += Get(i);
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
  lines_[index].object = obj;
}

bool TzqMemoStrings::InComment(int index) const {
  CheckIndex(index);
  return (lines_[index].flags & kInComment) != 0;
}

void TzqMemoStrings::SetInComment(int index, bool value) {
  CheckIndex(index);
  LineRec& rec = lines_[index];
  rec.flags = static_cast<std::uint8_t>((rec.flags & ~kInComment) | kHasProp | (value ? kInComment : 0));
}

int TzqMemoStrings::OpenBracket(int index) const {
  CheckIndex(index);
  return lines_[index].openBracket;
}

void TzqMemoStrings::SetOpenBracket(int index, int value) {
  CheckIndex(index);
  lines_[index].flags |= kHasProp;
  lines_[index].openBracket = value;
}

bool TzqMemoStrings::IsValid(int index) const {
  return (lines_[index].flags & kAttrsValid) != 0 && index < staleFrom_;
}

bool TzqMemoStrings::AttrsValid(int index) const {
  CheckIndex(index);
  return IsValid(index);
}

void TzqMemoStrings::SetAttrsValid(int index, bool value) {
  CheckIndex(index);
  lines_[index].flags |= kHasProp;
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
    rec.flags &= static_cast<std::uint8_t>(~kAttrsValid);
    if (index < staleFrom_) NoteStale(index);
    return;
  }
  if (index >= staleFrom_) {
    // The stale range now starts after this line; the lines between its old
    // start and this one stay stale one by one.
    for (int i = staleFrom_; i < index; ++i) lines_[i].flags &= static_cast<std::uint8_t>(~kAttrsValid);
    if (staleFrom_ < index) {
      NoteStale(staleFrom_);
      NoteStale(index - 1);
    }
    staleFrom_ = index + 1 < Count() ? index + 1 : kNone;
  }
  rec.flags |= kAttrsValid;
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
  if (first >= Count()) return;
  staleFrom_ = std::min(staleFrom_, first);
}

int TzqMemoStrings::FirstStaleLine() const { return std::min(firstStale_, staleFrom_); }

void TzqMemoStrings::RefreshStaleLines(const std::function<void(int)>& refresh) {
  const int start = FirstStaleLine();
  if (start >= Count()) return;
  walkEnd_ = lastStale_;
  firstStale_ = kNone;
  lastStale_ = -1;
  int i = start;
  try {
    for (;;) {
      // Nothing is stale between the marked stretch and the stale range.
      if (i > walkEnd_ && i < staleFrom_) i = staleFrom_;
      if (i >= Count()) break;
      walkCursor_ = i;
      if (!IsValid(i)) {
        refresh(i);
        if (!IsValid(i) && i < staleFrom_) NoteStale(i);
      }
      ++i;
    }
  } catch (...) {
    walkCursor_ = -1;
    // The lines the walk did not reach keep their stale marks.
    if (i <= walkEnd_) {
      NoteStale(i);
      NoteStale(walkEnd_);
    }
    walkEnd_ = -1;
    throw;
  }
  walkCursor_ = -1;
  walkEnd_ = -1;
}

std::string_view TzqMemoStrings::LineAttrs(int index) const {
  CheckIndex(index);
  const LineRec& rec = lines_[index];
  return std::string_view(rec.data ? rec.data + rec.len : "", rec.attrLen);
}

void TzqMemoStrings::SetLineAttrs(int index, std::string_view value) {
  CheckIndex(index);
  LineRec& rec = lines_[index];
  rec.flags |= kHasProp;
  if (value.size() == rec.attrLen) {
    if (!value.empty()) std::memmove(rec.data + rec.len, value.data(), value.size());
    return;
  }
  SetData(rec, std::string_view(rec.data ? rec.data : "", rec.len), value);
}

std::optional<TLineProp> TzqMemoStrings::GetLineProp(int index) const {
  CheckIndex(index);
  const LineRec& rec = lines_[index];
  if (!(rec.flags & kHasProp)) return std::nullopt;
  TLineProp p;
  p.UserObject = rec.object;
  p.InComment = (rec.flags & kInComment) != 0;
  p.OpenBracket = rec.openBracket;
  p.AttrsValid = IsValid(index);
  p.Attrs = std::string(LineAttrs(index));
  return p;
}

TLineProp TzqMemoStrings::CreateLineProp(int index) {
  CheckIndex(index);
  LineRec& rec = lines_[index];
  if (!(rec.flags & kHasProp)) {
    // Fresh properties: the initial values, keeping the line's user object.
    rec.flags = kHasProp;
    rec.openBracket = -1;
    SetData(rec, std::string_view(rec.data ? rec.data : "", rec.len), {});
    SetValid(index, false);
  }
  return *GetLineProp(index);
}

}  // namespace divere
