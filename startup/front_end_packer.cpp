// Build step: packs a window front end for the viewer program to carry.
//   onebook_front_end_packer INPUT OUTPUT
// A zlib stream of the shared object: a third of its size in every book.
// The packed bytes must hold neither archive marker, or the viewer could
// not carry a book (its one start marker must stay its own); another
// compression level is tried until one holds none.
#include <zlib.h>

#include <iostream>
#include <span>
#include <string>

#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  using namespace onebook;
  if (argc != 3) {
    std::cerr << "usage: onebook_front_end_packer INPUT OUTPUT\n";
    return 2;
  }
  try {
    std::string bytes = platform::ReadWholeFile(argv[1]);
    for (int level = 9; level >= 1; --level) {
      std::string packed = archive::DeflateBuffer(bytes, level, Z_DEFAULT_STRATEGY);
      if (packed.find(archive::StartMarker()) != std::string::npos ||
          packed.find(archive::EndMarker()) != std::string::npos)
        continue;
      platform::AtomicFileWriter output(argv[2]);
      output.Write(std::span(reinterpret_cast<const unsigned char*>(packed.data()), packed.size()));
      output.Commit();
      return 0;
    }
    std::cerr << "onebook_front_end_packer: every packing of " << argv[1] << " holds an archive marker\n";
  } catch (const std::exception& error) {
    std::cerr << "onebook_front_end_packer: " << error.what() << '\n';
  }
  return 1;
}
