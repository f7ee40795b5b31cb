#include "startup/window_front_end.h"

#include <cstddef>
#include <span>

#include "archive/zlib_codec.h"

// The front ends' bytes, linked in from the build's stripped shared
// objects, each packed as one zlib stream. Weak: a build without one of the
// toolkits carries no bytes for it, and its symbols stay null.
extern "C" {
extern const unsigned char onebook_front_end_gtk3[] __attribute__((weak));
extern const std::size_t onebook_front_end_gtk3_size __attribute__((weak));
extern const unsigned char onebook_front_end_gtk4[] __attribute__((weak));
extern const std::size_t onebook_front_end_gtk4_size __attribute__((weak));
}

namespace onebook::startup {
namespace {

struct CarriedBytes {
  const char* name;
  const unsigned char* bytes;
  const std::size_t* size;
  const char* web_engine;  // the library of the front end's that is looked for first
};

CarriedBytes BytesOf(FrontEnd which) {
  switch (which) {
    case FrontEnd::kGtk3:
      return {"onebook-window-gtk3", onebook_front_end_gtk3, &onebook_front_end_gtk3_size, "libwebkit2gtk-4.1.so.0"};
    case FrontEnd::kGtk4:
      return {"onebook-window-gtk4", onebook_front_end_gtk4, &onebook_front_end_gtk4_size, "libwebkitgtk-6.0.so.4"};
  }
  return {"", nullptr, nullptr, nullptr};
}

}  // namespace

WindowFrontEnd WindowFrontEnd::Load(FrontEnd which) {
  WindowFrontEnd front_end;
  CarriedBytes carried = BytesOf(which);
  if (carried.bytes == nullptr || carried.size == nullptr) {
    front_end.reason_ = std::string(carried.name) + ": not carried by this program";
    return front_end;
  }
  // The web engine first, which brings its toolkit: where the machine
  // lacks it, the front end cannot load, and unpacking it would be wasted
  // (most of what trying it costs). Held until the front end has loaded,
  // which then finds it loaded already.
  platform::LibraryHold engine = platform::LibraryHold::Load(carried.web_engine);
  if (!engine.loaded()) {
    front_end.reason_ = std::string(carried.name) + ": " + engine.reason();
    return front_end;
  }
  std::string bytes;
  try {
    bytes = archive::InflateBuffer(
        std::string_view(reinterpret_cast<const char*>(carried.bytes), *carried.size));
  } catch (const archive::EZLibError& error) {
    front_end.reason_ = std::string(carried.name) + ": cannot unpack it: " + error.what();
    return front_end;
  }
  platform::MemoryLibrary library = platform::MemoryLibrary::Load(
      std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), carried.name);
  if (!library.loaded()) {
    front_end.reason_ = library.reason();
    return front_end;
  }
  front_end.run_ = reinterpret_cast<onebook_window_run_function>(library.Symbol(ONEBOOK_WINDOW_RUN_SYMBOL));
  if (front_end.run_ == nullptr)
    front_end.reason_ = std::string(carried.name) + ": no " + ONEBOOK_WINDOW_RUN_SYMBOL + " in it";
  return front_end;
}

}  // namespace onebook::startup
