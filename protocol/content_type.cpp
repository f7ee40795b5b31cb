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
      {".WEBM", "video/webm"},        {".MP4", "video/mp4"},          {".OGG", "audio/ogg"},
      {".MP3", "audio/mpeg"},
      {".PDF", "application/pdf"},
  };
  std::string extension = UpperExtension(name);
  for (const auto& known : kTypes)
    if (extension == known.extension) return known.type;
  return {};
}

}  // namespace onebook::protocol
