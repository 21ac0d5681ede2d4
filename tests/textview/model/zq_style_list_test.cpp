/*
 * Tests TStyleList, which keeps character styles of text colour, background and font flags by
 * index. Adds return consecutive indices and deletes shift later styles down. Every indexed
 * accessor and mutator rejects an index outside 0 to Count-1 with EListError naming it.
 * TRgb::FromHex reads the highest byte as red.
 */
#include "textview/model/zq_style_list.h"

#include <gtest/gtest.h>

#include "textview/model/zq_errors.h"

namespace divere {
namespace {

TEST(StyleListTest, AddUpdateAndDeleteKeepIndices) {
  TStyleList list;
  EXPECT_EQ(list.AddStyle(clBlack, clWhite, 0), 0);
  EXPECT_EQ(list.AddStyle(clNavy, clWhite, fsBold), 1);
  EXPECT_EQ(list.AddStyle(TRgb{255, 0, 0}, clSilver, fsItalic | fsUnderline), 2);
  list.UpdateStyle(1, clGray, clBlack, fsStrikeOut);
  EXPECT_EQ(list.Items(1), (TCharStyle{clGray, clBlack, fsStrikeOut}));
  list.SetBkColor(0, clNavy);
  EXPECT_EQ(list.BkColor(0), clNavy);
  // The style added at index 2 now answers at index 1.
  list.Delete(1);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.TextColor(1), (TRgb{255, 0, 0}));
  EXPECT_EQ(list.Style(1), fsItalic | fsUnderline);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StyleListTest, BadIndexRaisesListErrorWithTheIndex) {
  TStyleList list;
  list.AddStyle(clBlack, clWhite, 0);
  struct Case {
    int index;
    const char* message;
  } cases[] = {{-1, "Incorrect list item index -1"}, {1, "Incorrect list item index 1"},
               {7, "Incorrect list item index 7"}};
  for (const auto& c : cases) {
    try {
      list.SetTextColor(c.index, clNavy);
      ADD_FAILURE() << c.index;
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_THROW(list.TextColor(c.index), EListError);
    EXPECT_THROW(list.UpdateStyle(c.index, clBlack, clBlack, 0), EListError);
    EXPECT_THROW(list.Delete(c.index), EListError);
  }
  // None of the failed calls added or removed a style.
  EXPECT_EQ(list.Count(), 1);
}

TEST(StyleListTest, HexColoursPutRedFirst) {
  EXPECT_EQ(TRgb::FromHex(0x808080), clGray);
  EXPECT_EQ(TRgb::FromHex(0x000080), clNavy);
  // 0xD0 is 208, so each byte of 0xD0D0D0 yields 208.
  EXPECT_EQ(TRgb::FromHex(0xD0D0D0), (TRgb{208, 208, 208}));
}

}  // namespace
}  // namespace divere
