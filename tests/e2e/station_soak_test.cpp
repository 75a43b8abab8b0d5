// The station over a shorter shift: instruments plugged in one after
// another, two of them cut off mid-upload and completed on their next
// plug-in. Every run is in the record, and the station idles with the
// descriptors and threads it started with.
#include <gtest/gtest.h>

#include "station_soak.h"
#include "temp_dir.h"

namespace {

TEST(StationSoakTest, EveryRunIsRecordedAndDescriptorsAndThreadsComeBackToTheirStart) {
  TempDir dir;
  SoakPlan plan;
  plan.instruments = 8;
  plan.cutEvery = 4;
  plan.folder = dir.path().string();
  const SoakFigures figures = RunStationSoak(plan);
  ASSERT_EQ(figures.problem, "") << figures.err;
  EXPECT_EQ(figures.records, 10u);
  EXPECT_EQ(figures.updated, 8u);
  EXPECT_EQ(figures.descriptorsAtEnd, figures.descriptorsAtStart);
  EXPECT_EQ(figures.threadsAtEnd, figures.threadsAtStart);
  // The two cut runs failed: the station ends with the first failure.
  EXPECT_EQ(figures.status, 1);
}

}  // namespace
