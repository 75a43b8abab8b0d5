/*
 * Checks which sound SoundOf picks for each message kind, including its fallback for numbers that
 * name no kind.
 */
#include <gtest/gtest.h>

#include "user_boxes.h"

namespace {

TEST(UserBoxes, EachKindSoundsItsSystemSound) {
  const struct {
    MessageKind kind;
    MessageSound sound;
  } cases[] = {
      {MessageKind::kWarning, MessageSound::kExclamation},
      {MessageKind::kError, MessageSound::kHand},
      {MessageKind::kInformation, MessageSound::kAsterisk},
      {MessageKind::kQuestion, MessageSound::kQuestion},
      {MessageKind::kNone, MessageSound::kExclamation},
      // A kind from outside the five sounds as a warning does.
      {static_cast<MessageKind>(7), MessageSound::kExclamation},
      {static_cast<MessageKind>(-1), MessageSound::kExclamation},
  };
  // The kind's number is printed on a failure, because all cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(SoundOf(c.kind), c.sound) << static_cast<int>(c.kind);
}

}  // namespace
