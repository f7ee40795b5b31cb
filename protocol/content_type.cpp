#include "protocol/content_type.h"

#include "text/ascii.h"

namespace onebook::protocol {
namespace {

// The name's extension with its dot, as written; empty when it has none.
std::string_view ExtensionOf(std::string_view name) {
  name = name.substr(0, name.find_first_of("?#"));
  auto slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot);
}

// The type of the name's extension, or null. Allocates nothing: a book in
// memory mode asks this of every entry name at start.
const char* TypeOf(std::string_view name) {
  static const struct {
    const char* extension;
    const char* type;
  } kTypes[] = {
      {".HTM", "text/html"},          {".HTML", "text/html"},
      {".XHTML", "application/xhtml+xml"},
      {".TXT", "text/plain; charset=utf-8"},
      {".CSS", "text/css"},           {".JS", "text/javascript"},     {".MJS", "text/javascript"},
      {".JSON", "application/json"},  {".XML", "application/xml"},    {".WASM", "application/wasm"},
      {".PNG", "image/png"},          {".GIF", "image/gif"},          {".JPG", "image/jpeg"},
      {".JPEG", "image/jpeg"},        {".SVG", "image/svg+xml"},      {".BMP", "image/bmp"},
      {".ICO", "image/x-icon"},       {".WEBP", "image/webp"},
      {".WOFF", "font/woff"},         {".WOFF2", "font/woff2"},       {".TTF", "font/ttf"},
      {".OTF", "font/otf"},
      // Sound and films: the web view's player chooses its decoder by these.
      {".WAV", "audio/wav"},          {".MP3", "audio/mpeg"},         {".OGG", "audio/ogg"},
      {".OGA", "audio/ogg"},          {".OPUS", "audio/ogg"},         {".FLAC", "audio/flac"},
      {".AAC", "audio/aac"},          {".M4A", "audio/mp4"},
      {".WEBM", "video/webm"},        {".MP4", "video/mp4"},          {".M4V", "video/mp4"},
      {".OGV", "video/ogg"},
      {".VTT", "text/vtt"},
      {".PDF", "application/pdf"},
  };
  std::string_view extension = ExtensionOf(name);
  if (extension.empty()) return nullptr;
  for (const auto& known : kTypes)
    if (text::EqualIgnoringAsciiCase(extension, known.extension)) return known.type;
  return nullptr;
}

}  // namespace

std::string ContentTypeForName(std::string_view name) {
  const char* type = TypeOf(name);
  return type != nullptr ? type : "";
}

bool IsMediaName(std::string_view name) {
  const char* found = TypeOf(name);
  std::string_view type = found != nullptr ? found : "";
  return type.starts_with("audio/") || type.starts_with("video/");
}

}  // namespace onebook::protocol
