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

  // Whether `reference`, made by the file `from_path`, is broken: whether
  // none of the names the viewer looks its address up under names a file.
  bool IsBroken(std::string_view from_path, std::string_view reference) const {
    if (navigation::IsCommandAddress(reference)) return false;
    if (ResolveReference(from_path, reference).kind == ReferenceTarget::Kind::kNotChecked) return false;
    // The fragment never reaches the viewer; the query does, and is part of
    // the name it tries first.
    std::string_view written = text::TrimControlAndBlank(reference);
    written = written.substr(0, written.find('#'));
    for (const std::string& name : protocol::EntryNamesToTry(written)) {
      std::optional<std::string> path = ReferencedPath(from_path, name);
      if (path && names_.count(text::UpperCaseAscii(*path)) != 0) return false;
    }
    return true;
  }

  void Report(std::string page, std::string target) {
    if (reported_.insert({page, target}).second) found_.push_back({std::move(page), std::move(target)});
  }

  std::vector<BrokenLink> Take() { return std::move(found_); }

 private:
  std::set<std::string> names_;
  std::vector<BrokenLink> found_;
  std::set<std::pair<std::string, std::string>> reported_;
};

const archive::PendingEntry* FindEntry(const SourceBook& book, std::string_view name) {
  for (const archive::PendingEntry& entry : book.entries)
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace

std::vector<BrokenLink> FindBrokenLinks(const SourceBook& book) {
  LinkChecker checker(book);
  for (const BrokenLink& link : book.broken_links) checker.Report(link.page, link.target);

  std::set<std::string> checked_pages;
  std::vector<const archive::PendingEntry*> pages;
  for (const archive::PendingEntry& entry : book.entries)
    if (!archive::IsInternalEntry(entry.name) && PageKindOf(entry.name) != PageKind::kOther) pages.push_back(&entry);
  std::sort(pages.begin(), pages.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const archive::PendingEntry* page : pages) {
    std::string source_name = book.SourceNameOf(page->name);
    checked_pages.insert(source_name);
    for (const std::string& reference : PageReferences(page->content(), PageKindOf(page->name)))
      if (checker.IsBroken(source_name, reference)) checker.Report(source_name, reference);
  }

  // A contents tree read from one of the pages (an EPUB's navigation
  // document) was checked with that page.
  const archive::PendingEntry* contents_entry = FindEntry(book, archive::kContentsEntry);
  if (contents_entry != nullptr && checked_pages.count(book.contents_origin) == 0) {
    contents::ContentsTree tree;
    tree.LoadFromBytes(contents_entry->content());
    contents::ForEachNodeInContentsOrder(tree, [&](size_t, const contents::ContentsNode& node) {
      std::string_view page = contents::PageNameForAddress(node).value_or("");
      if (!page.empty() && checker.IsBroken("", page)) checker.Report(book.contents_origin, std::string(page));
    });
  }

  if (const archive::PendingEntry* settings_entry = FindEntry(book, archive::kSettingsEntry)) {
    std::string home = settings::ReadBookSettings(settings_entry->content()).HomePage;
    if (!home.empty() && checker.IsBroken("", home)) checker.Report(book.settings_origin, home);
  }
  return checker.Take();
}

std::string DescribeBrokenLink(const BrokenLink& link) { return link.page + ": broken link to " + link.target; }

}  // namespace onebook::sources
