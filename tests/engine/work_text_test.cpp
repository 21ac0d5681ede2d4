// The work string's block with room at both ends: random rewrites, most of
// them at either end or near the last one, against std::string.

#include "engine/work_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace divere;

TEST(WorkText, AgreesWithAStringUnderRandomRewrites) {
  std::mt19937 random(3);
  auto below = [&random](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
  for (int run = 0; run < 200; ++run) {
    std::string want(below(40), 'w');
    WorkText got(want);
    std::size_t last = 0;
    for (int step = 0; step < 400; ++step) {
      const std::size_t n = want.size();
      std::size_t p;
      switch (below(4)) {
        case 0: p = 0; break;                                     // in front
        case 1: p = n; break;                                     // at the end
        case 2: p = std::min(n, last + below(3)); break;          // near the last rewrite
        default: p = below(n + 1); break;
      }
      // Now and then a long rewrite, and one that keeps the word's length.
      const std::size_t longest = below(8) == 0 ? 24 : 4;
      const std::size_t removed = below(std::min<std::size_t>(n - p, longest) + 1);
      const std::string text(below(4) == 0 ? removed : below(longest + 2), static_cast<char>('a' + step % 26));
      want.replace(p, removed, text);
      got.replace(p, removed, text);
      last = p;
      ASSERT_EQ(got.view(), want) << "run " << run << ", step " << step;
    }
    if (run % 3 == 0) got.shrink();
    EXPECT_EQ(got.view(), want);
    EXPECT_EQ(got.take(), want);
    EXPECT_TRUE(got.empty());
  }
}

TEST(WorkText, NewLettersTakenFromTheWordItself) {
  WorkText w(std::string("abcdef"));
  w.replace(0, 1, w.view().substr(2, 3));  // "cde" in place of "a"
  EXPECT_EQ(w.view(), "cdebcdef");
  w.assign(w.view().substr(3));  // assigned from its own letters
  EXPECT_EQ(w.view(), "bcdef");
  // As many letters as it replaces, more than are copied inline, overlapping them.
  WorkText l(std::string("0123456789abcdefghijklmnopqrstuvwxyz"));
  l.replace(2, 20, l.view().substr(0, 20));
  EXPECT_EQ(l.view(), "010123456789abcdefghijmnopqrstuvwxyz");
}
