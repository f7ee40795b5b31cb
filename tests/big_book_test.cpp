// A generated book of 10,000 entries opened from disk through the core:
// lookup, scan and search must answer exactly as the plain algorithms do on
// the same bytes, and as the generator says they should.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "archive/linear_lookup.h"
#include "search/page_search.h"
#include "tests/support/test_support.h"
#include "tests/support/book_generator.h"
#include "text/ascii.h"

namespace onebook {
namespace {

using archive::BookImage;
using archive::PayloadLocation;
using testing::GeneratedBook;

// 10,000 entries in about 36 MB: 8,000 pages of about 2 KB of text (16 MB
// to inflate when searching), 1,998 pictures, the style sheet and the
// settings. Past 32 MiB, so that the index's marker search goes on into a
// second slice of the mapped file; small enough for every CI run.
testing::BookPlan BigBookPlan() {
  testing::BookPlan plan;
  plan.seed = 20240715;
  plan.page_count = 8000;
  plan.picture_count = 1998;
  plan.page_text_bytes = uint64_t{8000} * 2048;
  plan.image_size = uint64_t{36} << 20;
  plan.viewer_size = size_t{256} << 10;
  return plan;
}

class BigBook : public ::testing::Test {
 protected:
  // Generated and written once per test program: making the book is the
  // slow part.
  static void SetUpTestSuite() {
    generated_ = std::make_unique<GeneratedBook>(testing::GenerateBook(BigBookPlan()));
    folder_ = std::make_unique<testing::TemporaryFolder>();
    std::string path = folder_->path() + "/big.book";
    testing::WriteBookFile(generated_->image, path);
    book_ = std::make_unique<BookImage>(BookImage::Open(path));
  }
  static void TearDownTestSuite() {
    book_.reset();
    folder_.reset();
    generated_.reset();
  }

  static std::unique_ptr<GeneratedBook> generated_;
  static std::unique_ptr<testing::TemporaryFolder> folder_;
  static std::unique_ptr<BookImage> book_;
};

std::unique_ptr<GeneratedBook> BigBook::generated_;
std::unique_ptr<testing::TemporaryFolder> BigBook::folder_;
std::unique_ptr<BookImage> BigBook::book_;

TEST_F(BigBook, LookupMatchesThePlainSearch) {
  const std::vector<std::string>& names = generated_->names;
  std::vector<std::string> probes;
  // A spread over the whole archive, first and last included.
  for (size_t i = 0; i < names.size(); i += names.size() / 25) probes.push_back(names[i]);
  probes.push_back(names.back());
  // Stored names asked for in lower case; leading parts of names (which
  // must not find the longer entry); names that are not there at all.
  probes.push_back(text::LowerCaseAscii(names[names.size() / 3]));
  probes.push_back(names[names.size() / 2].substr(0, names[names.size() / 2].size() - 1));
  probes.push_back("CHAPTER001/");
  probes.push_back("IMAGES/PIC");
  probes.push_back("");
  probes.push_back("MISSING.HTM");
  probes.push_back(names.back() + "X");
  probes.push_back("CHAPTER001/PAGE0001.HTMX");

  std::string_view image = generated_->image;
  for (const std::string& name : probes) {
    SCOPED_TRACE(name);
    PayloadLocation indexed = book_->LocateEntry(name);
    PayloadLocation linear = archive::LocatePayloadLinear(image, text::UpperCaseAscii(name));
    EXPECT_EQ(indexed.found, linear.found);
    EXPECT_EQ(indexed.begin, linear.begin);
    EXPECT_EQ(indexed.end, linear.end);
    bool stored = std::find(names.begin(), names.end(), text::UpperCaseAscii(name)) != names.end();
    EXPECT_EQ(indexed.found, stored);
  }

  // Every stored entry inflates; the pages hold their markup.
  for (size_t i = 0; i < generated_->pages.size(); i += 499) {
    const std::string& page = generated_->pages[i];
    SCOPED_TRACE(page);
    std::string bytes = book_->FindEntry(page);
    EXPECT_FALSE(bytes.empty());
    if (archive::EntryExtension(page) != ".TXT") {
      EXPECT_NE(bytes.find("</html>"), std::string::npos);
    }
  }
  EXPECT_NE(book_->FindEntry(archive::kSettingsEntry).find("[cSettings]"), std::string::npos);
}

TEST_F(BigBook, ScanMatchesThePlainScanAndTheGenerator) {
  ASSERT_EQ(generated_->names.size(), 10000u);
  ASSERT_GT(generated_->image.size(), size_t{32} << 20);
  EXPECT_EQ(book_->bytes(), generated_->image);
  std::vector<std::string> linear;
  archive::EntryScanLinear(generated_->image, [&](std::string_view name) { linear.emplace_back(name); });
  EXPECT_EQ(book_->EntryScan(), linear);
  EXPECT_EQ(linear, generated_->names);
}

// What a search for each query must report, found the plain way: every
// page of the scan, inflated, lowered and searched, in archive order. All
// queries in one pass, so that the pages are inflated once.
std::vector<std::vector<search::PageMatch>> PlainSearch(const BookImage& book,
                                                        const std::vector<std::string>& names,
                                                        const std::vector<std::string>& queries) {
  std::vector<std::vector<search::PageMatch>> matches(queries.size());
  for (const std::string& name : names) {
    if (!search::IsSearchablePage(name)) continue;
    std::string page = book.FindEntry(name);
    std::string lowered = text::LowerCaseAscii(page);
    for (size_t q = 0; q < queries.size(); ++q)
      if (lowered.find(queries[q]) != std::string::npos)
        matches[q].push_back({name, search::PageCaption(page, name), false, {}});
  }
  return matches;
}

std::vector<search::PageMatch> SearchAll(const BookImage& book, std::string_view query) {
  std::vector<search::PageMatch> matches;
  search::SearchAllPages(book, query, [&](const search::PageMatch& match) { matches.push_back(match); });
  return matches;
}

std::vector<std::string> NamesOf(const std::vector<search::PageMatch>& matches) {
  std::vector<std::string> names;
  for (const search::PageMatch& match : matches) names.push_back(match.name);
  return names;
}

TEST_F(BigBook, SearchFindsThePlantedWordsAsThePlainSearchDoes) {
  std::vector<std::string> words;
  for (const testing::PlantedWord& planted : generated_->planted) words.push_back(planted.word);
  std::vector<std::vector<search::PageMatch>> plain_matches = PlainSearch(*book_, generated_->names, words);
  for (size_t w = 0; w < words.size(); ++w) {
    const testing::PlantedWord& planted = generated_->planted[w];
    SCOPED_TRACE(planted.word);
    ASSERT_FALSE(planted.pages.empty());
    std::vector<search::PageMatch> found = SearchAll(*book_, planted.word);
    EXPECT_EQ(NamesOf(found), planted.pages);
    const std::vector<search::PageMatch>& plain = plain_matches[w];
    ASSERT_EQ(found.size(), plain.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].name, plain[i].name);
      EXPECT_EQ(found[i].caption, plain[i].caption);
    }
  }
  // A query typed in capitals with blanks around finds the same pages.
  EXPECT_EQ(NamesOf(SearchAll(*book_, search::NormalizeQuery("  QUIXOTRY \t"))),
            generated_->Planted("quixotry").pages);
}

TEST_F(BigBook, CommonWordSearchMatchesThePlainSearchWithCaptions) {
  // A word on many pages but not all: captions of titled and untitled pages.
  std::vector<search::PageMatch> found = SearchAll(*book_, "river");
  std::vector<search::PageMatch> plain = PlainSearch(*book_, generated_->names, {"river"})[0];
  ASSERT_EQ(found.size(), plain.size());
  EXPECT_GT(found.size(), 100u);
  EXPECT_LT(found.size(), generated_->pages.size());
  const std::vector<std::string>& untitled = generated_->untitled_pages;
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(found[i].name);
    EXPECT_EQ(found[i].name, plain[i].name);
    EXPECT_EQ(found[i].caption, plain[i].caption);
    bool has_title = std::find(untitled.begin(), untitled.end(), found[i].name) == untitled.end();
    if (has_title) {
      EXPECT_EQ(found[i].caption.rfind("Chapter ", 0), 0u);
    } else {
      EXPECT_EQ(found[i].caption, found[i].name);
    }
  }
}

}  // namespace
}  // namespace onebook
