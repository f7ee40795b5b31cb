// The before-navigate handler's decisions on arbitrary addresses: which
// command a link carries, its argument, the page it names, whether the page
// asking is the book's own, and where an OPEN# argument leads.
#include <cstdint>
#include <string>

#include "archive/entry_format.h"
#include "fuzz/fuzz_support.h"
#include "navigation/link_commands.h"
#include "navigation/request_origin.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::fuzzing {
namespace {

bool HasLowerCaseLetter(std::string_view text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

void CheckAddress(std::string_view address) {
  navigation::LinkDecision decision = navigation::DecideLinkAddress(address);
  // The marker's test written out again here, as the reference both the
  // decision and IsCommandAddress must agree with.
  bool marked = text::UpperCaseAscii(address).find(navigation::kCommandMarker) != std::string::npos;
  FUZZ_CHECK(decision.is_command == marked);
  FUZZ_CHECK(navigation::IsCommandAddress(address) == marked);
  FUZZ_CHECK(!HasLowerCaseLetter(decision.argument));
  if (!decision.is_command) {
    FUZZ_CHECK(decision.command == navigation::LinkCommand::kNone);
    FUZZ_CHECK(decision.current_page == navigation::CurrentPageOf(address));
  }
  FUZZ_CHECK(!HasLowerCaseLetter(navigation::CurrentPageOf(address)));

  // The first half of the input as the page asking, the rest as the base.
  std::string_view page = address.substr(0, address.size() / 2);
  std::string_view base = address.substr(address.size() / 2);
  bool own = navigation::IsBookOwnPage(page, base);
  if (text::UpperCaseAscii(page).starts_with("HTTP://EBOOK/")) FUZZ_CHECK(own);

  // Who may do what: only the book's pages, without a command, are kept as
  // the bookmark; nothing opens in the view for a request not the book's,
  // nor ever a javascript: or data: address; an origin other than the
  // book's never reads it.
  FUZZ_CHECK(navigation::IsBookmarkable(page, base) == (own && !navigation::DecideLinkAddress(page).is_command));
  FUZZ_CHECK(!navigation::OpensInTheView(page, base, false));
  std::string scheme = text::LowerCaseAscii(text::SchemeOf(page));
  if (scheme == "javascript" || scheme == "data") FUZZ_CHECK(!navigation::OpensInTheView(page, base, true));
  if (!page.empty() && page != navigation::BookOrigin()) FUZZ_CHECK(!navigation::MayReadBook(page, "", base));

  // Where OPEN# leads, without touching the disk for anything but reads.
  navigation::OpenPlaces places{"/mnt/viewer/", "/", "/home/reader"};
  std::string replaced = navigation::ReplaceDrivePlaceholders(decision.argument, places);
  navigation::OpenTarget target = navigation::ResolveOpenArgument(replaced, places);
  if (target.kind == navigation::OpenTarget::Kind::kFile) FUZZ_CHECK(!target.value.empty() && target.value[0] == '/');
  if (target.kind == navigation::OpenTarget::Kind::kNothing) FUZZ_CHECK(target.value.empty());
}

}  // namespace
}  // namespace onebook::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  onebook::fuzzing::CheckAddress(onebook::fuzzing::AsText(data, size));
  return 0;
}
