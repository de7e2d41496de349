/*
 * Checks download_phase_of_state against a table that pairs states with phases: six keep their
 * name and two finished ones give none.
 */
#include "harventa/core/download_engine.hpp"

#include <gtest/gtest.h>

namespace harventa::core {
namespace {

TEST(DownloadPhaseOfState, UnfinishedStatesKeepTheirNameAndFinishedOnesGiveNone) {
  using P = DownloadPhase;
  using S = DownloadState;
  for (auto [state, phase] :
       {std::pair{S::queued, P::queued}, std::pair{S::downloading, P::downloading},
        std::pair{S::paused, P::paused}, std::pair{S::verifying, P::verifying},
        std::pair{S::installing, P::installing}, std::pair{S::failed, P::failed},
        std::pair{S::completed, P::none}, std::pair{S::cancelled, P::none}}) {
    // The state is printed as its number, to tell which pair failed.
    EXPECT_EQ(download_phase_of_state(state), phase) << static_cast<int>(state);
  }
}

}  // namespace
}  // namespace harventa::core
