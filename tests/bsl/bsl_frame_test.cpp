// Frame layout, checksums and the judging of loader answers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bsl_frame.h"

namespace {

// A zero length from BSLBuildFrame makes this an empty string, so a refused frame shows up as a
// mismatch with the expected text.
std::string frame(char letter, const std::string& payload) {
  char buffer[kFrameBufferSize];
  size_t n = BSLBuildFrame(buffer, letter, payload.data(), payload.size());
  return std::string(buffer, n);
}

// A payload of `length` characters whose codes add up to `sum`.
std::string payloadSumming(uint32_t sum, size_t length) {
  // Every character starts at '0' and the missing amount is handed out from the front, at most 78
  // each, up to '~'. For 65402 over 1000 characters 17402 are left: 223 characters become '~', the
  // next takes 8 and becomes '8', the rest stay '0'. The sum must lie between 48 and 126 times the
  // length; below that the subtraction wraps, above it the remainder is lost.
  std::string p(length, '0');
  uint32_t left = sum - static_cast<uint32_t>(length) * '0';
  for (char& c : p) {
    uint32_t add = std::min<uint32_t>(left, 0x7E - '0');
    c = static_cast<char>('0' + add);
    left -= add;
  }
  return p;
}

TEST(BSLFrame, VersionRequest) {
  EXPECT_EQ(BSLChecksum('g', nullptr, 0), 0x95);
  EXPECT_EQ(frame('g', ""), "g.0095\r");
}

TEST(BSLFrame, AddressAndEraseFrames) {
  // '@' 64 + "1100" 49+49+48+48 + '.' 46 = 304 = 0x130
  EXPECT_EQ(frame('@', "1100"), "@1100.0130\r");
  // 'X' 88 + "0F800" 48+70+56+48+48 + '.' 46 = 404 = 0x194
  EXPECT_EQ(frame('X', "0F800"), "X0F800.0194\r");
}

TEST(BSLFrame, ChecksumIsModulo65535) {
  const std::string zero = payloadSumming(65535 - 46 - 'W', 1000);
  EXPECT_EQ(BSLChecksum('W', zero.data(), zero.size()), 0x0000);
  const std::string below = payloadSumming(65534 - 46 - 'W', 1000);
  EXPECT_EQ(BSLChecksum('W', below.data(), below.size()), 0xFFFE);
  // This total tells the two likely moduli apart: 65536 leaves 1 modulo 65535 but 0 modulo 65536.
  const std::string above = payloadSumming(65536 - 46 - 'W', 1000);
  EXPECT_EQ(BSLChecksum('W', above.data(), above.size()), 0x0001);
}

TEST(BSLFrame, PayloadLimit) {
  const std::string longest(kMaxFramePayload, 'F');
  const std::string f = frame('W', longest);
  EXPECT_EQ(f.size(), 1 + kMaxFramePayload + 1 + 4 + 1);
  // 'W' 87 + 512 * 'F' 70 + '.' 46 = 35973 = 0x8C85
  EXPECT_EQ(f.substr(f.size() - 6), ".8C85\r");
  char buffer[kFrameBufferSize];
  const std::string tooLong(kMaxFramePayload + 1, 'F');
  // One character over the limit gives length 0, not a shortened frame.
  EXPECT_EQ(BSLBuildFrame(buffer, 'W', tooLong.data(), tooLong.size()), 0u);
}

struct AnswerCase {
  std::string answer;
  bool accepted;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.answer; }

class BSLAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(BSLAnswers, JudgedOnFirstTwoCharacters) {
  const AnswerCase& c = GetParam();
  EXPECT_EQ(BSLAnswerAccepted(c.answer.c_str(), static_cast<uint32_t>(c.answer.size())), c.accepted) << c.answer;
}

INSTANTIATE_TEST_SUITE_P(Answers, BSLAnswers,
                         ::testing::Values(AnswerCase{"+", true}, AnswerCase{"+\r", true}, AnswerCase{"1+", true},
                                           AnswerCase{"+138+\r", true}, AnswerCase{"\r+", true},
                                           AnswerCase{"-", false}, AnswerCase{"?", false},
                                           AnswerCase{"12+", false},
                                           AnswerCase{"", false}, AnswerCase{"$", false}));

TEST(BSLAnswers, NothingReadIsNoAcceptance) {
  const char stale[] = "+";
  // The count decides, not the buffer: a '+' left from an earlier read must not pass as a new
  // answer.
  EXPECT_FALSE(BSLAnswerAccepted(stale, 0));
}

}  // namespace
