// The GTK 4 tests' entry: GTK is initialised once for all of them, on the
// display xvfb-run gives.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check()) {
    fprintf(stderr, "onebook_gtk4_tests: no display (run under xvfb-run)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
