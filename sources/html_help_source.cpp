#include "sources/html_help_source.h"

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "archive/entry_format.h"
#include "platform/file_system.h"
#include "sources/generated_settings.h"
#include "sources/html_help_project.h"
#include "sources/keyword_index.h"
#include "sources/outline.h"
#include "sources/page_references.h"
#include "sources/sitemap.h"
#include "settings/text_encoding.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

namespace fs = std::filesystem;

bool IsProjectFile(std::string_view name) {
  std::string extension = text::UpperCaseAscii(archive::EntryExtension(name));
  return extension == ".HHP" || extension == ".HHC" || extension == ".HHK" || extension == ".STP";
}

// The files of the project's folder, found whatever their letter case, as
// the project's Windows tools found them: the path as written ("." and ".."
// applied) when a file has it, else the lowest in byte order of the files'
// paths that equal it with ASCII letters folded. The platform's rule
// (platform/real_case_address.h) is the same, but taken folder by folder;
// here whole paths are compared. Listed once: a large project refers to its
// files many thousand times.
class ProjectFolder {
 public:
  ProjectFolder(std::string folder, const std::string& skip_path) : folder_(std::move(folder)) {
    // Listed in byte order, so the first of a folded name is the lowest.
    for (std::string& file : ListSourceFiles(folder_, skip_path)) {
      by_folded_name_.emplace(text::UpperCaseAscii(file), file);
      names_.insert(std::move(file));
    }
  }

  // The file at `path` (a "/"-separated path from the folder), as it is
  // named on disk.
  std::optional<std::string> Find(std::string_view path) const {
    std::optional<std::string> normal = text::NormalizePath(path);
    if (!normal) return std::nullopt;
    if (names_.count(*normal) != 0) return normal;
    auto found = by_folded_name_.find(text::UpperCaseAscii(*normal));
    if (found == by_folded_name_.end()) return std::nullopt;
    return found->second;
  }

  const std::string& path() const { return folder_; }
  std::string FullPath(const std::string& file) const { return folder_ + "/" + file; }
  std::string Read(const std::string& file) const { return platform::ReadWholeFile(FullPath(file)); }

 private:
  std::string folder_;
  std::set<std::string> names_;
  std::map<std::string, std::string> by_folded_name_;
};

// The page a contents item opens: its first "Local", unless that names
// another scheme (another help file, a web address), which a book cannot
// open.
std::string PageOfItem(const SitemapItem& item) {
  if (item.topics.empty()) return {};
  std::string page = text::ReplaceAll(item.topics.front().local, "\\", "/");
  return text::SchemeOf(page).size() > 1 ? std::string() : page;
}

class ProjectReader {
 public:
  ProjectReader(const std::string& project_path, const std::string& skip_path, bool follow_links)
      : follow_links_(follow_links),
        project_name_(fs::path(project_path).filename().string()),
        folder_(fs::path(project_path).parent_path().empty() ? "." : fs::path(project_path).parent_path().string(),
                skip_path) {
    std::string raw = platform::ReadWholeFile(project_path);
    project_ = ParseHtmlHelpProject(raw);
    code_page_ = CodePageOfLanguage(project_.language);
    if (!settings::IsValidUtf8(raw)) project_ = ParseHtmlHelpProject(ToUtf8(raw));
  }

  SourceBook Read() {
    const HtmlHelpWindow* window = project_.MainWindow();
    HtmlHelpWindow no_window;
    if (window == nullptr) window = &no_window;
    book_.settings_origin = project_name_;

    std::vector<OutlineItem> outline;
    for (const SitemapItem& item : ReadSitemapFile(Either(project_.contents_file, window->contents_file), true)) {
      outline.push_back({item.depth, item.name, PageOfItem(item)});
      Include("", outline.back().page);
    }
    std::vector<SitemapItem> keywords = ReadSitemapFile(Either(project_.index_file, window->index_file), false);
    for (const SitemapItem& keyword : keywords)
      for (const SitemapTopic& topic : keyword.topics) Include("", topic.local);

    for (const std::string& file : project_.files) {
      std::optional<std::string> found = folder_.Find(file);
      if (found && !IsProjectFile(*found)) Include(*found);
      else if (!found) book_.broken_links.push_back({project_name_, file});
    }
    std::string home = Either(project_.default_topic, Either(window->default_topic, window->home));
    if (home.empty()) home = FirstPage(outline);
    Include("", home);
    FollowReferences();

    for (const std::string& file : included_)
      book_.AddFile(file, [path = folder_.FullPath(file)] { return platform::ReadWholeFile(path); });
    if (!keywords.empty()) {
      std::string name = KeywordIndexPageName(included_);
      book_.AddFile(name, [page = KeywordIndexPage(keywords)] { return page; });
      outline.push_back({0, std::string(kKeywordIndexCaption), name});
      book_.entries.push_back({std::string(archive::kKeywordsEntry),
                               [entry = KeywordEntry(keywords)] { return entry; }});
    }

    std::string contents_stream = ContentsStreamFromOutline(outline, book_.contents_origin);
    if (!contents_stream.empty())
      book_.entries.push_back({std::string(archive::kContentsEntry),
                               [stream = std::move(contents_stream)] { return stream; }});
    GeneratedSettings settings;
    settings.title = Either(project_.title, window->caption);
    settings.home = home;
    if (window->width > 0) {
      settings.width = window->width;
      settings.height = window->height;
    }
    settings.has_contents = !outline.empty();
    std::optional<std::string> own_settings = folder_.Find("book.ini");
    std::string text;
    try {
      text = SettingsText(settings, own_settings ? folder_.Read(*own_settings) : std::string());
    } catch (const SourceError& refused) {
      throw SourceError("\"" + project_name_ + "\": " + refused.what());
    }
    book_.entries.push_back({std::string(archive::kSettingsEntry), [text] { return text; }});
    return std::move(book_);
  }

 private:
  static std::string Either(const std::string& first, const std::string& second) {
    return first.empty() ? second : first;
  }

  static std::string FirstPage(const std::vector<OutlineItem>& outline) {
    for (const OutlineItem& item : outline)
      if (!item.page.empty()) return item.page;
    return {};
  }

  std::string ToUtf8(std::string_view bytes) const { return settings::ConvertToUtf8(bytes, code_page_); }

  // The items of the sitemap file `name`; none when there is no such file,
  // which is reported. The contents file becomes the contents' origin.
  std::vector<SitemapItem> ReadSitemapFile(const std::string& name, bool is_contents) {
    if (name.empty()) return {};
    std::optional<std::string> found = folder_.Find(name);
    if (!found) {
      book_.broken_links.push_back({project_name_, name});
      return {};
    }
    if (is_contents) book_.contents_origin = *found;
    try {
      return ReadSitemap(ToUtf8(folder_.Read(*found)));
    } catch (const SourceError& refused) {
      throw SourceError(*found + ": " + refused.what());
    }
  }

  // Takes in the file a reference made by `from_path` leads to, when the
  // project's folder has it. Missing files are left to the link report.
  void Include(std::string_view from_path, std::string_view reference) {
    ReferenceTarget target = ResolveReference(from_path, reference);
    if (target.kind != ReferenceTarget::Kind::kFile) return;
    if (std::optional<std::string> found = folder_.Find(target.path); found && !IsProjectFile(*found))
      Include(*found);
  }
  void Include(const std::string& file) {
    if (!included_.insert(file).second) return;
    if (!follow_links_) RefuseLinkLeadingOut(folder_.path(), file);
    if (PageKindOf(file) != PageKind::kOther) to_scan_.push_back(file);
  }

  void FollowReferences() {
    while (!to_scan_.empty()) {
      std::string file = std::move(to_scan_.front());
      to_scan_.pop_front();
      for (const std::string& reference : PageReferences(folder_.Read(file), PageKindOf(file)))
        Include(file, reference);
    }
  }

  bool follow_links_;
  std::string project_name_;
  ProjectFolder folder_;
  HtmlHelpProject project_;
  std::string code_page_;
  SourceBook book_;
  std::set<std::string> included_;
  std::deque<std::string> to_scan_;
};

}  // namespace

SourceBook ReadHtmlHelpSource(const std::string& project_path, const std::string& skip_path, bool follow_links) {
  return ProjectReader(project_path, skip_path, follow_links).Read();
}

}  // namespace onebook::sources
