/*
 * Checks with a small table that SoundOf gives the four box kinds their matching system sounds,
 * and prints the kind's number when one differs.
 */
#include <gtest/gtest.h>

#include "web_box.h"

namespace {

TEST(WebBox, EachKindSoundsItsSystemSound) {
  const struct {
    WebBoxKind kind;
    MessageSound sound;
  } cases[] = {
      {WebBoxKind::Warning, MessageSound::kExclamation},
      {WebBoxKind::Error, MessageSound::kHand},
      {WebBoxKind::Information, MessageSound::kAsterisk},
      {WebBoxKind::Question, MessageSound::kQuestion},
  };
  for (const auto& c : cases) EXPECT_EQ(SoundOf(c.kind), c.sound) << static_cast<int>(c.kind);
}

}  // namespace
