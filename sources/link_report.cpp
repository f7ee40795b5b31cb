/*
 * Gathers the references made by a book's pages, contents tree and home page, and reports those
 * that lead to no entry. The checks, and the links the reader had already found, go through one
 * LinkChecker, whose set of page and file pairs drops repeats. The order of the calls is therefore
 * the order of the result, and the first report of a pair is the one kept. Paths are put in upper
 * case before the lookup but entry names are not, so the entries must already be named in upper
 * case.
 */
#include "sources/link_report.h"

#include <algorithm>
#include <set>

#include "archive/entry_format.h"
#include "contents/contents_tree.h"
#include "contents/toc_node_data.h"
#include "navigation/link_commands.h"
#include "protocol/address_lookup.h"
#include "sources/page_references.h"
#include "settings/book_settings.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

class LinkChecker {
 public:
  explicit LinkChecker(const SourceBook& book) {
    for (const archive::PendingEntry& entry : book.entries)
      if (!archive::IsInternalEntry(entry.name)) names_.insert(entry.name);
  }

  // Reports `reference`, made by the file `page` (`from_path` in the book),
  // when none of the names the viewer looks its address up under names a
  // file.
  void Check(const std::string& page, std::string_view from_path, std::string_view reference) {
    if (navigation::IsCommandAddress(reference)) return;
    ReferenceTarget target = ResolveReference(from_path, reference);
    if (target.kind == ReferenceTarget::Kind::kNotChecked) return;
    std::string_view written = text::TrimControlAndBlank(reference);
    for (const std::string& name : protocol::EntryNamesToTry(written)) {
      // A name that leads outside the book gives no path and is passed over; if no other name
      // matches, the reference is reported.
      std::optional<std::string> path = ReferencedPath(from_path, name);
      if (path && names_.count(text::UpperCaseAscii(*path)) != 0) return;
    }
    // A place in the page is no part of the file that is missing.
    std::string without_fragment(written.substr(0, written.find('#')));
    // An outside target has no resolved path, so its written text identifies the file. Otherwise
    // "a.png?v=1" and "A.png?v=2" on one page share the file key, and the second is dropped as a
    // repeat.
    std::string file = target.kind == ReferenceTarget::Kind::kFile ? target.path : without_fragment;
    Report({page, std::move(without_fragment), text::UpperCaseAscii(file)});
  }

  void Report(BrokenLink link) {
    // The reader's links may come without a file. The key is filled in before the set is asked, or
    // different targets of one page would count as the same.
    if (link.file.empty()) link.file = text::UpperCaseAscii(link.target);
    if (reported_.insert({link.page, link.file}).second) found_.push_back(std::move(link));
  }

  // Empties the list while the set of reported pairs stays, so this belongs after the last check.
  std::vector<BrokenLink> Take() { return std::move(found_); }

 private:
  std::set<std::string> names_;
  std::vector<BrokenLink> found_;
  std::set<std::pair<std::string, std::string>> reported_;  // page and file
};

// The result points into book.entries and holds as long as that vector is unchanged.
const archive::PendingEntry* FindEntry(const SourceBook& book, std::string_view name) {
  for (const archive::PendingEntry& entry : book.entries)
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace

std::vector<BrokenLink> FindBrokenLinks(const SourceBook& book) {
  LinkChecker checker(book);
  for (const BrokenLink& link : book.broken_links) checker.Report(link);

  std::set<std::string> checked_pages;
  std::vector<const archive::PendingEntry*> pages;
  for (const archive::PendingEntry& entry : book.entries)
    if (!archive::IsInternalEntry(entry.name) && PageKindOf(entry.name) != PageKind::kOther) pages.push_back(&entry);
  std::sort(pages.begin(), pages.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const archive::PendingEntry* page : pages) {
    std::string source_name = book.SourceNameOf(page->name);
    checked_pages.insert(source_name);
    // The source name serves both as the page to report and as the place its relative references
    // start from.
    for (const std::string& reference : PageReferences(page->content(), PageKindOf(page->name)))
      checker.Check(source_name, source_name, reference);
  }

  // A contents tree read from one of the pages (an EPUB's navigation
  // document) was checked with that page.
  const archive::PendingEntry* contents_entry = FindEntry(book, archive::kContentsEntry);
  if (contents_entry != nullptr && checked_pages.count(book.contents_origin) == 0) {
    contents::ContentsTree tree;
    tree.LoadFromBytes(contents_entry->content());
    contents::ForEachNodeInContentsOrder(tree, [&](size_t, const contents::ContentsNode& node) {
      std::string_view page = contents::PageNameForAddress(node).value_or("");
      // With an empty from_path the address is read from the book's root, not from the folder of
      // the contents file.
      if (!page.empty()) checker.Check(book.contents_origin, "", page);
    });
  }

  if (const archive::PendingEntry* settings_entry = FindEntry(book, archive::kSettingsEntry)) {
    std::string home = settings::ReadBookSettings(settings_entry->content()).HomePage;
    if (!home.empty()) checker.Check(book.settings_origin, "", home);
  }
  return checker.Take();
}

std::string DescribeBrokenLink(const BrokenLink& link) { return link.page + ": broken link to " + link.target; }

std::string SummarizeBrokenLinks(const std::vector<BrokenLink>& links) {
  std::set<std::string> files;
  // Uses the same fallback as Report, so links built elsewhere are counted alike. Two pages that
  // miss one file give "2 broken links to 1 file".
  for (const BrokenLink& link : links) files.insert(link.file.empty() ? text::UpperCaseAscii(link.target) : link.file);
  auto counted = [](size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
  };
  return counted(links.size(), "broken link") + " to " + counted(files.size(), "file");
}

}  // namespace onebook::sources
