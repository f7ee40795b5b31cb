// What the book's program takes on its command line.
#pragma once

#include <string>
#include <vector>

namespace onebook::startup {

struct ProgramOptions {
  bool help = false;     // --help: print what the program takes, nothing else
  bool browser = false;  // --browser: the desktop's browser, not the book's window
  bool serve = false;    // --serve: print the address and serve; no display needed
  // The first other argument, as argument 1 always was: a page of the book,
  // the file a replacement copy replaces, or "deltemp". Empty when none.
  std::string argument1;
};

// Reads the arguments after the program's name. Pure: no output, no error.
// The three options count wherever they stand; of the other words the first
// is argument 1 and the rest are ignored, as they always were.
ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);

// What `BOOK --help` prints; `program` is the name the program was started by.
std::string ProgramHelp(const std::string& program);

}  // namespace onebook::startup
