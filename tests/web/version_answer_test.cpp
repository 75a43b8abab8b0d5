/*
 * Runs a table of answer bodies through ParseVersionAnswer and compares the four fields of each
 * result. Accepted bodies give status 1 and a version counted in hundredths, while refused ones
 * give kWebAnswerUnreadable with a zero version, an empty address and no download. One loop
 * handles both kinds, so a new rule needs only a new row.
 */
#include "version_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "web_codes.h"

namespace {

// One body and the result expected for it; latest is in hundredths, so 1.38 is 138, and name only
// labels a failure.
struct AnswerCase {
  const char* name;
  std::string body;
  int32_t status;
  uint32_t latest;
  std::string url;
  bool download;
};

TEST(VersionAnswer, SplitsVersionAndAddress) {
  // The address is 9 + 1200 = 1209 characters long, enough to pass the limit of kVersionUrlMax.
  const std::string longUrl = "http://h/" + std::string(1200, 'a');
  // A number can be a version or already its hundredths: 2 becomes 200 and 1.4 becomes 140, but
  // 139 stays 139. Rounding comes last, so 1.385 gives 138.5 and then 139, and 140.5 gives 141.
  const AnswerCase cases[] = {
      {"fraction", "1.38 http://www.orvalis.com/hr.html", 1, 138, "http://www.orvalis.com/hr.html", false},
      {"one decimal", "1.4 https://h/p", 1, 140, "https://h/p", false},
      {"two decimals", "1.40 https://h/p", 1, 140, "https://h/p", false},
      {"whole number of 10 or more", "139 http://h/p", 1, 139, "http://h/p", false},
      {"small whole number is a major version", "2 http://h/p", 1, 200, "http://h/p", false},
      {"three decimals round halves upward", "1.385 http://h/p", 1, 139, "http://h/p", false},
      {"version above 100 with a fraction", "140.5 http://h/p", 1, 141, "http://h/p", false},
      {"download", "1.39 http://h/HR-Updater.exe", 1, 139, "http://h/HR-Updater.exe", true},
      {"any separator character", "1.39\nhttp://h/p", 1, 139, "http://h/p", false},
      {"trailing white space dropped", "1.39  \t http://h/p \r\n\r\n", 1, 139, "http://h/p", false},
      {"address cut at 999 characters", "1.39 " + longUrl, 1, 139, longUrl.substr(0, kVersionUrlMax), false},
      {"first http counts", "1.39 http://a/ http://b/", 1, 139, "http://a/ http://b/", false},
      {"no http", "1.39 ftp://h/p", kWebAnswerUnreadable, 0, "", false},
      {"upper-case HTTP is not found", "1.39 HTTP://h/p", kWebAnswerUnreadable, 0, "", false},
      {"empty body", "", kWebAnswerUnreadable, 0, "", false},
      {"address first, no version", "http://h/p", kWebAnswerUnreadable, 0, "", false},
      {"version is not a number", "new http://h/p", kWebAnswerUnreadable, 0, "", false},
      {"number with trailing text", "1.39beta http://h/p", kWebAnswerUnreadable, 0, "", false},
      {"not a finite number", "inf http://h/p", kWebAnswerUnreadable, 0, "", false},
      {"negative version", "-1.5 http://h/p", kWebAnswerUnreadable, 0, "", false},
      {"version out of range", "99999999999 http://h/p", kWebAnswerUnreadable, 0, "", false},
      {"another scheme that starts with http", "1.39 httpx://h/p", kWebAnswerUnreadable, 0, "", false},
      {"http without a host", "1.39 http:///etc/passwd", kWebAnswerUnreadable, 0, "", false},
      {"http in a word", "1.39 see httpd docs", kWebAnswerUnreadable, 0, "", false},
  };
  // The checks are EXPECT, not ASSERT, so one failing row does not hide the rows after it.
  for (const AnswerCase& c : cases) {
    const VersionAnswer answer = ParseVersionAnswer(c.body);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.latest, c.latest) << c.name;
    EXPECT_EQ(answer.url, c.url) << c.name;
    EXPECT_EQ(answer.download, c.download) << c.name;
  }
}

}  // namespace
