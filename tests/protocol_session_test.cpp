/*
 * Runs requests through a session from registration to the bytes handed back: a factory is
 * registered under a scheme, a request starts an object from it, and that object looks the page up
 * in a small in-memory book. Counting the lookups shows which requests got as far as the book and
 * which were turned away earlier.
 */
#include "protocol/internet_session.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/book_image.h"
#include "protocol/notice_page.h"
#include "tests/support/test_support.h"

namespace onebook::protocol {
namespace {

// A factory over a one-page book that counts its lookups.
struct CountingFactory {
  // The lookup captures this fixture's address, so the fixture must stay in place and outlive any
  // session that may still call the factory. The tests declare it before the session they register
  // it with.
  explicit CountingFactory(std::string page)
      : book(archive::BookImage::FromBytes(testing::Book({{"INDEX.HTM", std::move(page)}}))),
        factory(std::make_shared<ProtocolFactory>([this](std::string_view name) {
          // Counted before the result is known, so a page that is not found counts too.
          ++lookups;
          return book.TryFindEntry(name);
        })) {}
  archive::BookImage book;
  int lookups = 0;
  std::shared_ptr<ProtocolFactory> factory;
};

// Empty means that nobody answered the address. A page missing from the book still gives bytes,
// those of the notice.
std::optional<std::string> Served(const InternetSession& session, std::string_view address) {
  auto page = ServeRequest(session, address);
  if (!page) return std::nullopt;
  return page->bytes;
}

TEST(InternetSession, ServesOnlyWhileTheNameSpaceIsRegistered) {
  CountingFactory book("home");
  InternetSession session;
  EXPECT_EQ(Served(session, "http://ebook/INDEX.HTM"), std::nullopt);

  ASSERT_EQ(session.RegisterNameSpace(book.factory, "http"), S_OK);
  EXPECT_EQ(Served(session, "http://ebook/INDEX.HTM"), "home");
  EXPECT_EQ(Served(session, "HTTP://ebook/INDEX.HTM"), "home");
  // A page the book does not hold: the notice, marked as missing.
  std::optional<ServedPage> missing = ServeRequest(session, "http://ebook/MISSING.HTM");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->missing);
  EXPECT_EQ(missing->bytes, MissingPageNotice("MISSING.HTM"));
  EXPECT_FALSE(ServeRequest(session, "http://ebook/INDEX.HTM")->missing);
  // Two served pages, the missing one and the repeat just above make four; the request before
  // registration reached no factory.
  EXPECT_EQ(book.lookups, 4);

  // Other hosts are declined by the handler, other schemes never reach it.
  for (const char* address : {"http://example.com/INDEX.HTM", "https://ebook/INDEX.HTM",
                              "file:///INDEX.HTM", "about:blank", "ebook/INDEX.HTM",
                              "1http://ebook/INDEX.HTM", ""}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(Served(session, address), std::nullopt);
  }
  EXPECT_EQ(book.lookups, 4);

  CountingFactory stranger("other");
  // Removal needs both the same factory and the same scheme. A mismatch in either gives S_FALSE
  // and leaves the registration working.
  EXPECT_EQ(session.UnregisterNameSpace(stranger.factory, "http"), S_FALSE);
  EXPECT_EQ(session.UnregisterNameSpace(book.factory, "https"), S_FALSE);
  EXPECT_EQ(Served(session, "http://ebook/INDEX.HTM"), "home");

  EXPECT_EQ(session.UnregisterNameSpace(book.factory, "HTTP"), S_OK);
  EXPECT_EQ(Served(session, "http://ebook/INDEX.HTM"), std::nullopt);
  EXPECT_EQ(session.UnregisterNameSpace(book.factory, "http"), S_FALSE);
}

TEST(InternetSession, TheLatestRegistrationAnswersFirst) {
  CountingFactory older("older"), newer("newer");
  InternetSession session;
  ASSERT_EQ(session.RegisterNameSpace(older.factory, "http"), S_OK);
  // The second registration is put in front of the first rather than replacing it, so removing it
  // brings "older" back.
  ASSERT_EQ(session.RegisterNameSpace(newer.factory, "HTTP"), S_OK);
  EXPECT_EQ(Served(session, "http://ebook/INDEX.HTM"), "newer");
  ASSERT_EQ(session.UnregisterNameSpace(newer.factory, "http"), S_OK);
  EXPECT_EQ(Served(session, "http://ebook/INDEX.HTM"), "older");
}

TEST(InternetSession, RefusesAnIncompleteRegistration) {
  CountingFactory book("home");
  InternetSession session;
  EXPECT_EQ(session.RegisterNameSpace(nullptr, "http"), E_INVALIDARG);
  EXPECT_EQ(session.RegisterNameSpace(book.factory, ""), E_INVALIDARG);
  // A refused call must leave nothing behind that could answer.
  EXPECT_EQ(Served(session, "http://ebook/INDEX.HTM"), std::nullopt);
}

TEST(InternetSession, EachRequestGetsANewStartedObject) {
  CountingFactory book("home");
  InternetSession session;
  ASSERT_EQ(session.RegisterNameSpace(book.factory, "http"), S_OK);
  auto first = session.StartRequest("http://ebook/INDEX.HTM", nullptr);
  auto second = session.StartRequest("http://ebook/INDEX.HTM", nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both objects are still held here, so differing pointers prove that none was reused.
  EXPECT_NE(first, second);
  EXPECT_EQ(book.lookups, 2);
  // The size of "home" is known as soon as the request returns.
  EXPECT_EQ(first->total_size(), 4u);
  EXPECT_EQ(session.StartRequest("http://example.com/", nullptr), nullptr);
}

TEST(ServeRequest, HandsOverALargePageWhole) {
  std::string page;
  // The numbers differ all along the page, so a piece lost, repeated or out of order would show in
  // the comparison.
  for (int i = 0; page.size() < 300000; ++i) page += std::to_string(i * 7919) + ' ';
  CountingFactory book(page);
  InternetSession session;
  ASSERT_EQ(session.RegisterNameSpace(book.factory, "http"), S_OK);
  EXPECT_EQ(Served(session, "http://ebook/INDEX.HTM"), page);
}

}  // namespace
}  // namespace onebook::protocol
