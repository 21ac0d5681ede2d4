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
  // The new line has no properties, so its attributes are stale.
  if (staleFrom_ != kNone && index < staleFrom_) ++staleFrom_;
  firstStale_ = std::min(firstStale_, index);
}

void TzqMemoStrings::RemoveLine(int index) {
  LineRec& rec = lines_[index];
  CountLength(rec.len, -1);
  FreeLine(rec);
  lines_.erase(lines_.begin() + index);
  if (staleFrom_ != kNone && index < staleFrom_) --staleFrom_;
  if (firstStale_ != kNone && index < firstStale_) --firstStale_;
}

void TzqMemoStrings::RemoveAll() {
  for (auto& rec : lines_) FreeLine(rec);
  lines_.clear();
  lengthCounts_.clear();
  firstStale_ = kNone;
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

// Keeps firstStale_ and staleFrom_ true. Outside a walk, no stale line lies
// below firstStale_; during a walk, the same holds for the lines up to the
// walk's cursor (the walk itself reaches the lines after it).
void TzqMemoStrings::SetValid(int index, bool value) {
  LineRec& rec = lines_[index];
  if (!value) {
    rec.flags &= static_cast<std::uint8_t>(~kAttrsValid);
    if (walkCursor_ < 0 || index <= walkCursor_) firstStale_ = std::min(firstStale_, index);
    return;
  }
  if (index >= staleFrom_) {
    // Lines between the range's start and this one stay stale one by one.
    for (int i = staleFrom_; i < index; ++i)
      lines_[i].flags &= static_cast<std::uint8_t>(~kAttrsValid);
    staleFrom_ = index + 1 < Count() ? index + 1 : kNone;
  }
  rec.flags |= kAttrsValid;
  if (index == firstStale_) firstStale_ = (walkCursor_ >= 0 && index >= walkCursor_) ? kNone : index + 1;
}

void TzqMemoStrings::MarkStaleFrom(int first) {
  if (first < 0) first = 0;
  if (first >= Count()) return;
  staleFrom_ = std::min(staleFrom_, first);
  if (walkCursor_ < 0 || first <= walkCursor_) firstStale_ = std::min(firstStale_, first);
}

void TzqMemoStrings::RefreshStaleLines(const std::function<void(int)>& refresh) {
  int start = firstStale_;
  if (start >= Count()) {
    firstStale_ = kNone;
    return;
  }
  firstStale_ = kNone;
  int i = start;
  try {
    for (; i < Count(); ++i) {
      walkCursor_ = i;
      if (!IsValid(i)) {
        refresh(i);
        if (!IsValid(i)) firstStale_ = std::min(firstStale_, i);
      }
    }
  } catch (...) {
    walkCursor_ = -1;
    firstStale_ = std::min(firstStale_, i);
    throw;
  }
  walkCursor_ = -1;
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
