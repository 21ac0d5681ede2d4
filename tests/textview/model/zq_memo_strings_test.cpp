#include "textview/model/zq_memo_strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "cp.h"
#include "fake_memo.h"
#include "textview/model/zq_errors.h"

namespace divere {
namespace {

using test::FakeMemo;

struct Tracked : TObject {
  explicit Tracked(int* deaths) : deaths(deaths) {}
  ~Tracked() override { ++*deaths; }
  int* deaths;
};

std::vector<std::string> All(const TzqMemoStrings& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.Count(); ++i) out.emplace_back(s[i]);
  return out;
}

TEST(MemoStringsTest, UnboundStoreIsAPlainList) {
  TzqMemoStrings s;
  EXPECT_EQ(s.Add("b"), 0);
  s.Insert(0, "a");
  s.Insert(2, Cp("в"));
  EXPECT_EQ(All(s), (std::vector<std::string>{"a", "b", Cp("в")}));
  s.Delete(-1);
  s.Delete(3);  // out of range: ignored
  EXPECT_EQ(s.Count(), 3);
  s.Delete(1);
  EXPECT_EQ(All(s), (std::vector<std::string>{"a", Cp("в")}));
  EXPECT_EQ(s.Text(), "a\r\n" + Cp("в") + "\r\n");
}

TEST(MemoStringsTest, BoundStoreRoutesEditsToTheView) {
  FakeMemo m;
  m.Lines.Add("one");
  m.Lines.Add("two");
  m.Lines.Insert(1, "mid");
  m.Lines.Delete(0);
  m.Lines.Delete(5);  // ignored, never reaches the view
  EXPECT_EQ(m.Log, (std::vector<std::string>{"AddLine one", "AddLine two", "InsertLine 1 mid",
                                             "DeleteLine 0 undo"}));
  EXPECT_EQ(All(m.Lines), (std::vector<std::string>{"mid", "two"}));
  // Not placed in a parent window: Add appends directly; Insert still routes.
  m.Log.clear();
  m.Placed = false;
  EXPECT_EQ(m.Lines.Add("three"), 2);
  m.Lines.Insert(0, "zero");
  EXPECT_EQ(m.Log, (std::vector<std::string>{"InsertLine 0 zero"}));
}

TEST(MemoStringsTest, AddObjectRefusesObjectsAndNeverRoutes) {
  FakeMemo m;
  int deaths = 0;
  Tracked obj(&deaths);
  try {
    m.Lines.AddObject("x", &obj);
    ADD_FAILURE();
  } catch (const EInvalidOp& e) {
    EXPECT_STREQ(e.what(), "Связанные объекты не поддерживаются");
  }
  EXPECT_EQ(m.Lines.AddObject("y", nullptr), 1);
  EXPECT_TRUE(m.Log.empty());
  EXPECT_EQ(All(m.Lines), (std::vector<std::string>{"", "y"}));
}

TEST(MemoStringsTest, ClearBoundEndsWithOneEmptyLineAndOneRecordPerRemoval) {
  FakeMemo m;
  m.Lines.Assign(std::vector<std::string>{"a", "b", "c"});
  m.Lines.Clear();
  EXPECT_EQ(All(m.Lines), (std::vector<std::string>{""}));
  EXPECT_EQ(m.Undos.Count(), 3);  // two removals and the emptying of the last line
}

TEST(MemoStringsTest, ClearUnboundStopsAtALastEmptyLine) {
  TzqMemoStrings s;
  s.Assign(std::vector<std::string>{"x", ""});
  s.Clear();
  EXPECT_EQ(All(s), (std::vector<std::string>{""}));
  s.Assign(std::vector<std::string>{"x", "y"});
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
}

TEST(MemoStringsTest, AssignIsDirectAndRefusesObjectsBeforeChangingAnything) {
  FakeMemo m;
  m.Lines.Put(0, "keep");
  TzqMemoStrings src;
  src.Add("p");
  src.Add("q");
  m.Undos.Add(std::make_unique<TPasteUndo>(0, 0, 4, 0, "keep"));
  m.Lines.Assign(src);
  EXPECT_EQ(All(m.Lines), (std::vector<std::string>{"p", "q"}));
  // No editing operation of the view, and no record: the old ones are gone.
  EXPECT_EQ(m.Log, std::vector<std::string>{"ClearUndo"});
  EXPECT_EQ(m.Undos.Count(), 0);
  EXPECT_EQ(m.Lines.UpdateCount, 0);

  int deaths = 0;
  src.PutObject(1, new Tracked(&deaths));
  EXPECT_THROW(m.Lines.Assign(src), EInvalidOp);
  EXPECT_EQ(All(m.Lines), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(m.Lines.UpdateCount, 0);
}

TEST(MemoStringsTest, UpdateBracketsNest) {
  TzqMemoStrings s;
  s.BeginUpdate();
  s.BeginUpdate();
  EXPECT_EQ(s.UpdateCount, 1);
  s.EndUpdate();
  EXPECT_EQ(s.UpdateCount, 1);
  s.EndUpdate();
  EXPECT_EQ(s.UpdateCount, 0);
  s.EndUpdate();
  EXPECT_EQ(s.UpdateCount, 0);
}

TEST(MemoStringsTest, LinePropertiesAppearOnFirstWrite) {
  TzqMemoStrings s;
  s.Add("abc");
  s.Add("de");
  EXPECT_EQ(s.OpenBracket(0), -1);
  EXPECT_FALSE(s.InComment(0));
  EXPECT_FALSE(s.AttrsValid(0));
  EXPECT_EQ(s.LineAttrs(0), "");
  EXPECT_FALSE(s.GetLineProp(0).has_value());

  s.SetAttrsValid(1, true);
  auto p = s.GetLineProp(1);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->OpenBracket, -1);
  EXPECT_FALSE(p->InComment);
  EXPECT_TRUE(p->AttrsValid);

  s.SetLineAttrs(0, std::string("\0\1\1", 3));
  s.SetInComment(0, true);
  s.SetOpenBracket(0, 2);
  s.Put(0, "abcd");  // the text changes, the properties stay
  EXPECT_EQ(s.LineAttrs(0), std::string("\0\1\1", 3));
  EXPECT_EQ(s[0], "abcd");
  EXPECT_TRUE(s.InComment(0));
  EXPECT_EQ(s.OpenBracket(0), 2);
}

TEST(MemoStringsTest, ObjectsKeepLinePropertiesAndAreFreedWithTheLine) {
  int deaths = 0;
  {
    TzqMemoStrings s;
    s.Add("a");
    s.Add("b");
    s.SetLineAttrs(0, "\2");
    s.SetAttrsValid(0, true);
    auto* o = new Tracked(&deaths);
    s.PutObject(0, o);
    EXPECT_EQ(s.GetObject(0), o);
    EXPECT_EQ(s.LineAttrs(0), "\2");
    EXPECT_TRUE(s.AttrsValid(0));
    EXPECT_EQ(s.GetLineProp(0)->UserObject, o);
    s.PutObject(1, new Tracked(&deaths));
    s.Delete(0);
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(MemoStringsTest, BadLineIndexRaisesTheStoreMessage) {
  TzqMemoStrings s;
  s.Add("a");
  for (int bad : {-1, 1, 42}) {
    try {
      s.SetAttrsValid(bad, true);
      ADD_FAILURE();
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "Incorrect index of list item " + std::to_string(bad));
    }
    EXPECT_THROW(s.GetObject(bad), EListError);
    EXPECT_THROW(s.PutObject(bad, nullptr), EListError);
    EXPECT_THROW(s.OpenBracket(bad), EListError);
    EXPECT_THROW(s.LineAttrs(bad), EListError);
    EXPECT_THROW(s.Get(bad), EListError);
  }
}

TEST(MemoStringsTest, MaxLineLengthFollowsEveryChange) {
  TzqMemoStrings s;
  EXPECT_EQ(s.MaxLineLength(), 0);
  s.Add("abc");
  s.Add("abcdefg");
  s.Add("abcdefg");
  EXPECT_EQ(s.MaxLineLength(), 7);
  s.Delete(1);
  EXPECT_EQ(s.MaxLineLength(), 7);
  s.Put(1, "ab");
  EXPECT_EQ(s.MaxLineLength(), 3);
  s.Insert(0, std::string(20, 'x'));
  EXPECT_EQ(s.MaxLineLength(), 20);
  s.Assign(std::vector<std::string>{"q"});
  EXPECT_EQ(s.MaxLineLength(), 1);
}

// A line written in place lands where asked, long or short, takes attributes
// like any line, and a fill that fails leaves the store as it was.
TEST(MemoStringsTest, RawInsertFilledWritesTheLineInPlace) {
  TzqMemoStrings s;
  s.RawAdd("a");
  s.RawAdd("c");
  const std::string big(5 << 20, 'q');  // a block of its own, on huge pages where there are
  s.RawInsertFilled(1, 1, [](char* out) { *out = 'b'; });
  s.RawInsertFilled(3, big.size(), [&](char* out) { std::memcpy(out, big.data(), big.size()); });
  s.RawInsertFilled(0, 0, [](char*) { ADD_FAILURE(); });
  EXPECT_EQ(All(s), (std::vector<std::string>{"", "a", "b", "c", big}));
  EXPECT_EQ(s.MaxLineLength(), static_cast<int>(big.size()));
  s.StoreLineAttrs(4, std::string(big.size(), '\1'));
  EXPECT_EQ(s.Get(4), big);
  EXPECT_EQ(s.LineAttrs(4).size(), big.size());

  EXPECT_THROW(s.RawInsertFilled(1, 3, [](char*) { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_THROW(s.RawInsertFilled(6, 3, [](char*) {}), EListError);
  EXPECT_EQ(s.Count(), 5);
  EXPECT_EQ(s.Get(1), "a");
  s.RawRemoveLines(3, 2);
  EXPECT_EQ(All(s), (std::vector<std::string>{"", "a", "b"}));
  EXPECT_EQ(s.MaxLineLength(), 1);
}

// A line too long for its block's size to be noted, rewritten short in place,
// still frees its block as the heap block it is (not as a piece of a chunk).
TEST(MemoStringsTest, HugeLineRewrittenShortIsFreedWhole) {
  TzqMemoStrings s;
  const std::size_t huge = std::size_t{1} << 28;  // the store leaves the pages untouched
  s.RawInsertFilled(0, huge, [](char* out) { *out = 'x'; });
  s.Put(0, "short");
  s.SetLineAttrs(0, "");
  EXPECT_EQ(s.Get(0), "short");
  s.Put(0, std::string(100, 'y'));  // grows in place, within the block
  EXPECT_EQ(s.Get(0), std::string(100, 'y'));
  s.RawRemoveLines(0, 1);
  s.RawAdd("after");
  EXPECT_EQ(s.Get(0), "after");
}

// The refresh walk reaches exactly the stale lines, in order, also those that
// the refresh itself marks stale further down.
TEST(MemoStringsTest, RefreshWalksStaleLinesOnly) {
  TzqMemoStrings s;
  for (int i = 0; i < 8; ++i) s.Add(std::string(i, 'a'));
  std::vector<int> seen;
  auto refresh = [&](int i) {
    seen.push_back(i);
    s.SetLineAttrs(i, std::string(s[i].size(), '\0'));
    if (i == 2) s.SetAttrsValid(5, false);  // already stale: no change
    s.SetAttrsValid(i, true);
  };
  s.RefreshStaleLines(refresh);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  seen.clear();
  s.RefreshStaleLines(refresh);
  EXPECT_TRUE(seen.empty());

  s.SetAttrsValid(6, false);
  s.SetAttrsValid(3, false);
  auto chain = [&](int i) {
    seen.push_back(i);
    if (i == 3) s.SetAttrsValid(4, false);  // the next line is recomputed in the same walk
    if (i == 4) s.SetAttrsValid(1, false);  // a line behind waits for the next walk
    s.SetAttrsValid(i, true);
  };
  s.RefreshStaleLines(chain);
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 6}));
  seen.clear();
  s.RefreshStaleLines(chain);
  EXPECT_EQ(seen, (std::vector<int>{1}));

  // A stale range from a line to the end, and lines inserted and removed.
  seen.clear();
  s.MarkStaleFrom(5);
  EXPECT_FALSE(s.AttrsValid(7));
  s.Insert(2, "new");  // line 2 is stale; the range moves down with its lines
  s.Delete(0);         // indices shift back by one
  s.RefreshStaleLines(chain);
  EXPECT_EQ(seen, (std::vector<int>{1, 5, 6, 7}));
  for (int i = 0; i < s.Count(); ++i) EXPECT_TRUE(s.AttrsValid(i)) << i;
}

// A walk may stop at a given line; a later walk goes on from where it
// stopped, in line order, and reaches what a refresh marked past the stop.
TEST(MemoStringsTest, RefreshStopsAtTheLastLineAskedAndGoesOnLater) {
  TzqMemoStrings s;
  for (int i = 0; i < 10; ++i) s.Add("x");
  std::vector<int> seen;
  auto refresh = [&](int i) {
    seen.push_back(i);
    if (i == 3) s.SetAttrsValid(6, false);
    s.SetAttrsValid(i, true);
  };
  s.RefreshStaleLines(refresh, 3);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(s.FirstStaleLine(), 4);
  s.RawInsertLines(2, {"new", "new"});  // stale, and the rest moves down
  seen.clear();
  s.RefreshStaleLines(refresh, 7);
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 6, 7}));
  seen.clear();
  s.RefreshStaleLines(refresh);
  EXPECT_EQ(seen, (std::vector<int>{8, 9, 10, 11}));
  EXPECT_EQ(s.FirstStaleLine(), INT_MAX);
}

TEST(MemoStringsTest, RefreshFailureKeepsTheRestStale) {
  TzqMemoStrings s;
  for (int i = 0; i < 4; ++i) s.Add("x");
  auto failing = [&](int i) {
    if (i == 2) throw EListError("boom");
    s.SetAttrsValid(i, true);
  };
  EXPECT_THROW(s.RefreshStaleLines(failing), EListError);
  std::vector<int> seen;
  s.RefreshStaleLines([&](int i) {
    seen.push_back(i);
    s.SetAttrsValid(i, true);
  });
  EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

// The paged store against a plain vector of strings: random edits of every
// kind, over enough lines to split, merge and empty pages.
TEST(MemoStringsTest, MatchesAPlainListUnderRandomEdits) {
  std::mt19937 rng(20240611);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto text = [&] { return std::string(pick(3) == 0 ? pick(200) : pick(12), static_cast<char>('a' + pick(26))); };
  TzqMemoStrings s;
  std::vector<std::string> ref, refAttrs;
  auto check = [&](int step) {
    ASSERT_EQ(s.Count(), static_cast<int>(ref.size())) << step;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
      ASSERT_EQ(s[static_cast<int>(i)], ref[i]) << step << " line " << i;
      ASSERT_EQ(s.LineAttrs(static_cast<int>(i)), refAttrs[i]) << step << " line " << i;
      longest = std::max(longest, ref[i].size());
    }
    ASSERT_EQ(s.MaxLineLength(), static_cast<int>(longest)) << step;
  };
  for (int step = 0; step < 3000; ++step) {
    const int n = static_cast<int>(ref.size());
    switch (pick(8)) {
      case 0: {  // a range of new lines
        const int at = pick(n + 1), k = 1 + pick(pick(10) == 0 ? 3000 : 5);
        std::vector<std::string> add;
        for (int i = 0; i < k; ++i) add.push_back(text());
        s.RawInsertLines(at, std::vector<std::string_view>(add.begin(), add.end()));
        ref.insert(ref.begin() + at, add.begin(), add.end());
        refAttrs.insert(refAttrs.begin() + at, k, std::string());
        break;
      }
      case 1: {  // a range of lines out
        if (n == 0) break;
        const int at = pick(n), k = 1 + pick(pick(10) == 0 ? 2000 : 4);
        s.RawRemoveLines(at, k);
        const int gone = std::min(k, n - at);
        ref.erase(ref.begin() + at, ref.begin() + at + gone);
        refAttrs.erase(refAttrs.begin() + at, refAttrs.begin() + at + gone);
        break;
      }
      case 2:
      case 3: {  // a line rewritten: shorter from a view of itself, longer, or anew
        if (n == 0) break;
        const int at = pick(n);
        std::string t;
        if (pick(3) == 0) {
          const std::size_t k = pick(static_cast<int>(ref[at].size()) + 1);
          s.Put(at, std::string_view(s[at]).substr(0, k));
          t = ref[at].substr(0, k);
        } else {
          t = pick(2) ? ref[at] + text() : text();
          s.Put(at, t);
        }
        ref[at] = t;
        break;
      }
      case 4: {  // attributes
        if (n == 0) break;
        const int at = pick(n);
        std::string a(ref[at].size() + pick(3), static_cast<char>(pick(5)));
        s.SetLineAttrs(at, a);
        refAttrs[at] = a;
        break;
      }
      case 6: {  // characters spliced into a line, from a view of itself or from outside
        if (n == 0) break;
        const int at = pick(n);
        const std::size_t len = ref[at].size();
        const std::size_t pos = pick(static_cast<int>(len) + 2), count = pick(4);
        const bool own = pick(2);
        const std::string t = own ? ref[at].substr(0, pick(static_cast<int>(len) + 1)) : text();
        if (own)
          s.Splice(at, pos, count, std::string_view(s[at]).substr(0, t.size()));
        else
          s.Splice(at, pos, count, t);
        const std::size_t p0 = std::min(pos, len);
        ref[at].replace(p0, std::min(count, len - p0), t);
        break;
      }
      case 7: {  // a range of text replaced by text of a few lines
        if (n == 0) break;
        const int y1 = pick(n), y2 = std::min(n - 1, y1 + pick(3));
        const int x1 = pick(static_cast<int>(ref[y1].size()) + 1);
        int x2 = pick(static_cast<int>(ref[y2].size()) + 3);
        if (y1 == y2) x2 = std::max(x2, x1);
        std::vector<std::string> in(1 + pick(3));
        for (std::string& l : in) l = pick(3) ? text() : std::string();
        if (pick(4) == 0) in.back().clear();
        std::vector<std::string_view> views(in.begin(), in.end());
        TTextPiece removed;
        s.Replace(x1, y1, x2, y2, TTextPiece::FromLines(views), &removed);
        const std::size_t to = std::min<std::size_t>(x2, ref[y2].size());
        std::string gone = ref[y1].substr(x1, y1 == y2 ? to - x1 : std::string::npos);
        for (int i = y1 + 1; i <= y2; ++i) gone += "|" + (i < y2 ? ref[i] : ref[i].substr(0, to));
        ASSERT_EQ(removed.Joined("|"), gone) << step;
        const std::string head = ref[y1].substr(0, x1), tail = ref[y2].substr(to);
        const int k = static_cast<int>(in.size());
        std::vector<std::string> now;
        std::vector<std::string> nowAttrs;
        if (x1 == 0 && to == 0 && k == 1 && in[0].empty() && y2 > y1) {  // whole lines out
          ref.erase(ref.begin() + y1, ref.begin() + y2);
          refAttrs.erase(refAttrs.begin() + y1, refAttrs.begin() + y2);
          break;
        }
        if (x1 == 0 && to == 0 && y1 == y2 && k > 1 && in.back().empty()) {  // whole lines in
          ref.insert(ref.begin() + y1, in.begin(), in.end() - 1);
          refAttrs.insert(refAttrs.begin() + y1, k - 1, std::string());
          break;
        }
        // Line y1 keeps its record (and its attributes); the others are new.
        for (int i = 0; i < k; ++i) now.push_back((i == 0 ? head : "") + in[i] + (i == k - 1 ? tail : ""));
        const std::string firstAttrs = refAttrs[y1];
        ref.erase(ref.begin() + y1, ref.begin() + y2 + 1);
        refAttrs.erase(refAttrs.begin() + y1, refAttrs.begin() + y2 + 1);
        ref.insert(ref.begin() + y1, now.begin(), now.end());
        refAttrs.insert(refAttrs.begin() + y1, k, std::string());
        refAttrs[y1] = firstAttrs;
        break;
      }
      case 5:
        if (pick(50) == 0) {
          s.Clear();
          if (!ref.empty()) {
            const bool keepLast = ref.back().empty();
            ref.assign(keepLast ? 1 : 0, std::string());
            refAttrs.assign(ref.size(), std::string());
            if (keepLast) refAttrs[0] = std::string(s.LineAttrs(0));
          }
        }
        break;
    }
    if (step % 50 == 0 || step > 2990) check(step);
    if (HasFailure()) return;
  }
}

TEST(MemoStringsTest, LoadFromFileSplitsAtEveryLineEndThroughTheView) {
  std::string path = ::testing::TempDir() + "memo_strings_load.txt";
  {
    std::ofstream f(path, std::ios::binary);
    f << "a\r\nb\rc\nd\r\n\r\n" << Cp("ё");
  }
  FakeMemo m;
  m.Lines.Put(0, "old");
  m.Lines.RawAdd("older");
  m.X = 2;
  m.Lines.LoadFromFile(path);
  EXPECT_EQ(All(m.Lines), (std::vector<std::string>{"a", "b", "c", "d", "", Cp("ё")}));
  ASSERT_GE(m.Log.size(), 4u);
  EXPECT_EQ(m.Log[0], "ResetSelection");
  EXPECT_EQ(m.Log[1], "ClearUndo");
  EXPECT_EQ(m.Log[2], "SetCaretX 0");
  EXPECT_EQ(m.Log[3], "SetCaretY 0");
  EXPECT_EQ(m.Log.back(), "Invalidate");
  EXPECT_EQ(m.Lines.UpdateCount, 0);
  std::remove(path.c_str());
}

TEST(MemoStringsTest, LoadFromMissingFileChangesNothing) {
  FakeMemo m;
  m.Lines.Put(0, "keep me");
  m.Undos.Add(std::make_unique<TPasteUndo>(0, 0, 7, 0, "keep me"));
  EXPECT_THROW(m.Lines.LoadFromFile("/nonexistent/dir/file.txt"), EFOpenError);
  EXPECT_EQ(All(m.Lines), (std::vector<std::string>{"keep me"}));
  EXPECT_EQ(m.Undos.Count(), 1);
}

}  // namespace
}  // namespace divere
