// Engine identification: the start-up line and the UCI "id" lines, and the date form of
// builds without a version.
#include "uci/identity.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineIdentity, BothFormsNameTheEngineAlike) {
  EXPECT_EQ(engine_identity(false), "Halcyra " HALCYRA_VERSION " by Quorvath");
  EXPECT_EQ(engine_identity(true), "Halcyra " HALCYRA_VERSION "\nid author Quorvath");
}

TEST(EngineIdentity, BuildsWithoutVersionCarryTheBuildDate) {
  // The compiler pads a one-digit day with a blank; the date digits still come in pairs.
  EXPECT_EQ(identity_text("", "Mar  5 2013", false), "Halcyra  130305 by Quorvath");
  EXPECT_EQ(identity_text("", "Jan 31 2024", true), "Halcyra  240131\nid author Quorvath");
  EXPECT_EQ(identity_text("", "Dec 12 1999", false), "Halcyra  991212 by Quorvath");
  EXPECT_EQ(identity_text("2.0", "Dec 12 1999", false), "Halcyra 2.0 by Quorvath");
}

}  // namespace
