// A stand-in for the window viewer, for machines and builds without it: a
// book built around this program prints its title and contents when run.
#include <iostream>

#include "archive/book_image.h"
#include "contents/contents_tree.h"
#include "contents/toc_node_data.h"
#include "startup/book_settings.h"

int main() {
  using namespace onebook;
  try {
    archive::BookImage book = archive::BookImage::Open("/proc/self/exe");
    startup::BookSettings settings = startup::ReadBookSettings(book);
    std::cout << settings.BookTitle << "\n(this book was built without the window viewer)\n\n";
    contents::ContentsTree tree;
    contents::LoadContentsEntry(book, tree);
    contents::ForEachNodeInContentsOrder(tree, [](size_t depth, const contents::ContentsNode& node) {
      std::cout << std::string(depth * 2, ' ') << node.caption;
      if (auto page = contents::PageName(node)) std::cout << "  [" << *page << "]";
      std::cout << '\n';
    });
    return 0;
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
}
