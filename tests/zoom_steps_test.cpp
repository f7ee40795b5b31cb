#include "navigation/zoom_steps.h"

#include <gtest/gtest.h>

namespace onebook::navigation {
namespace {

TEST(ZoomSteps, StepThroughTheLevelsAndStopAtTheEnds) {
  struct Case {
    double current;
    ZoomStep step;
    double after;
  } cases[] = {
      {1.0, ZoomStep::kIn, 1.1},    {1.0, ZoomStep::kOut, 0.9},   {2.5, ZoomStep::kIn, 3.0},
      {3.0, ZoomStep::kIn, 3.0},    {0.5, ZoomStep::kOut, 0.5},   {0.67, ZoomStep::kOut, 0.5},
      // Between two levels: the nearer one in the step's direction.
      {1.3, ZoomStep::kIn, 1.5},    {1.3, ZoomStep::kOut, 1.25},
      // A level that differs from the list's in its last digits is that level.
      {1.2500001, ZoomStep::kIn, 1.5}, {0.6699999, ZoomStep::kOut, 0.5},
      {2.0, ZoomStep::kReset, 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ZoomAfter(c.current, c.step), c.after) << c.current;
  // Every level is reached from the default, one step at a time, both ways.
  double level = kDefaultZoom;
  for (int i = 0; i < 20; ++i) level = ZoomAfter(level, ZoomStep::kIn);
  EXPECT_DOUBLE_EQ(level, 3.0);
  for (int i = 0; i < 20; ++i) level = ZoomAfter(level, ZoomStep::kOut);
  EXPECT_DOUBLE_EQ(level, 0.5);
}

TEST(ZoomSteps, StoredTextComesBackAsTheLevelAndBadTextAsNothing) {
  for (double level : kZoomLevels) EXPECT_EQ(ZoomFromText(ZoomText(level)), level);
  EXPECT_EQ(ZoomText(1.25), "1.25");
  EXPECT_EQ(ZoomFromText("9"), 3.0);
  EXPECT_EQ(ZoomFromText("-1"), 0.5);
  for (const char* bad : {"", "abc", "1.5x", " 1.5", "nan", "inf", "1e999"})
    EXPECT_EQ(ZoomFromText(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace onebook::navigation
