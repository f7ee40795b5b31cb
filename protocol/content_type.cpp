#include "protocol/content_type.h"

#include "text/ascii.h"

namespace onebook::protocol {
namespace {

std::string UpperExtension(std::string_view name) {
  name = name.substr(0, name.find_first_of("?#"));
  auto slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return text::UpperCaseAscii(name.substr(dot));
}

}  // namespace

std::string ContentTypeForName(std::string_view name) {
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
  std::string extension = UpperExtension(name);
  for (const auto& known : kTypes)
    if (extension == known.extension) return known.type;
  return {};
}

bool IsMediaName(std::string_view name) {
  std::string type = ContentTypeForName(name);
  return type.starts_with("audio/") || type.starts_with("video/");
}

}  // namespace onebook::protocol
