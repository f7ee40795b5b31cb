/*
 * Sorts the command-line words into flags and one free word, and builds the help text; the two
 * share no table, so a new option has to be written into both.
 */
#include "startup/program_options.h"

namespace onebook::startup {

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  // A flag, not a test for empty text, because an empty first word also takes the place: "" then
  // "a.htm" leaves argument1 empty.
  bool argument1_seen = false;
  for (const std::string& argument : arguments) {
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--browser") {
      options.browser = true;
    } else if (argument == "--serve") {
      options.serve = true;
    } else if (!argument1_seen) {
      // Matching is exact, so "--Serve" lands here too.
      options.argument1 = argument;
      argument1_seen = true;
    }
  }
  return options;
}

std::string ProgramHelp(const std::string& program) {
  // Adjacent literals join before + applies, so the lines need no operator between them.
  return "Usage: " + program + " [--browser | --serve] [PAGE]\n"
         "Shows this book in its own window, or in the desktop's web browser where\n"
         "the window's libraries are missing.\n"
         "\n"
         "  PAGE       the page of the book to open first\n"
         "  --browser  show the book in the desktop's web browser\n"
         "  --serve    print the book's address and serve it until interrupted;\n"
         "             needs no display (read it through an SSH tunnel, for example)\n"
         "  --help     print this text\n";
}

}  // namespace onebook::startup
