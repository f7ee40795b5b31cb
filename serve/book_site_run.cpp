/*
 * Prints a notice on stderr and returns 1, whatever arguments it is given.
 */
#include "serve/book_site_run.h"

#include <iostream>

namespace onebook::serve {

int RunBookSite(const archive::BookImage&, const std::string&, bool) {
  std::cerr << "eBook: the browser mode is not built yet\n";
  return 1;
}

}  // namespace onebook::serve
