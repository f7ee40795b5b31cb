/*
 * Checks the about memo's lines: their order, the empty line that opens them and the one after
 * each value present.
 */
#include <gtest/gtest.h>

#include "about/about_memo.h"

namespace onebook::about {
namespace {

using Lines = std::vector<std::string>;

TEST(AboutMemo, EachValuePresentIsFollowedByAnEmptyLine) {
  settings::BookSettings settings;
  settings.BookTitle = "Title";
  settings.author = "Author";
  EXPECT_EQ(AboutMemoLines(settings), (Lines{"", "Title", "", "Author", ""}));

  // The number comes out before the author, whatever the order of setting, and keeps its trailing
  // space.
  settings.BookNumber = "No. 7 ";
  settings.email = "a@b.c";
  settings.web = "https://b.c/";
  settings.about = "Free text.";
  EXPECT_EQ(AboutMemoLines(settings),
            (Lines{"", "Title", "", "No. 7 ", "", "Author", "", "https://b.c/", "", "a@b.c", "", "Free text.", ""}));
}

TEST(AboutMemo, DefaultTitleShowsAndNothingElseGivesOneEmptyLine) {
  EXPECT_EQ(AboutMemoLines(settings::BookSettings{}), (Lines{"", "MORVEL eBook", ""}));
  settings::BookSettings empty;
  // A fresh settings object already holds a title, so it must be emptied first.
  empty.BookTitle.clear();
  EXPECT_EQ(AboutMemoLines(empty), Lines{""});
}

}  // namespace
}  // namespace onebook::about
