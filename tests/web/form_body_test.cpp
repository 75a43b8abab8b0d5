// The pieces of a request that need no server: the multipart body as bytes,
// the content types of attached files, the service's address and the
// answer limits every HTTP client obeys.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content_types.h"
#include "multipart_form.h"
#include "service_url.h"
#include "web_limits.h"

namespace {

// One part of a form. The two defaults let a text field be written with just its name and content,
// and the empty `fileName` is what tells it from a file.
struct FieldOrFile {
  std::string name;
  std::string content;
  std::string fileName = {};  // empty for a text field
  std::string contentType = {};
};

// Gives the boundaries in turn.
std::function<std::string()> Boundaries(std::deque<std::string> boundaries) {
  // The list is captured by value and changed inside the lambda, so each generator starts from the
  // beginning. The last boundary is kept and repeated; the list must not be empty, because front()
  // is called without a check.
  return [boundaries]() mutable {
    std::string next = boundaries.front();
    if (boundaries.size() > 1) boundaries.pop_front();
    return next;
  };
}

TEST(MultipartForm, BodyAsBytes) {
  struct FormCase {
    const char* name;
    std::vector<FieldOrFile> parts;
    std::deque<std::string> boundaries;
    std::string body;
  };
  // Expected bodies are written out byte by byte. A form without parts is just the closing
  // delimiter. In the last two rows "--B" occurs in a value or in a file name, so B would end the
  // part too early and the next boundary offered is used for the whole body. The binary content
  // needs its explicit length of 5 to keep the zero byte.
  const FormCase cases[] = {
      {"no parts", {}, {"B"}, "--B--\r\n"},
      {"one field",
       {{"Name", "Ann Lee"}},
       {"B"},
       "--B\r\nContent-Disposition: form-data; name=\"Name\"\r\n\r\nAnn Lee\r\n--B--\r\n"},
      {"empty field and binary file in order",
       {{"Telephone", ""}, {"notes.txt", std::string("a\0b\r\n", 5), "C:\\logs\\notes.txt", "text/plain"}},
       {"B"},
       "--B\r\nContent-Disposition: form-data; name=\"Telephone\"\r\n\r\n\r\n"
       "--B\r\nContent-Disposition: form-data; name=\"notes.txt\"; filename=\"C:\\logs\\notes.txt\"\r\n"
       "Content-Type: text/plain\r\n\r\n" +
           std::string("a\0b\r\n", 5) + "\r\n--B--\r\n"},
      {"names cannot break the header",
       {{"a\"b\r\nX: y", "v"}, {"f\\", "", "dir\\f\\\\", "application/octet-stream"}},
       {"B"},
       "--B\r\nContent-Disposition: form-data; name=\"a%22b%0D%0AX: y\"\r\n\r\nv\r\n"
       "--B\r\nContent-Disposition: form-data; name=\"f%5C\"; filename=\"dir\\f%5C%5C\"\r\n"
       "Content-Type: application/octet-stream\r\n\r\n\r\n--B--\r\n"},
      {"boundary found in a field's value is passed over",
       {{"Feedback", "x\r\n--B\r\ny"}},
       {"B", "C"},
       "--C\r\nContent-Disposition: form-data; name=\"Feedback\"\r\n\r\nx\r\n--B\r\ny\r\n--C--\r\n"},
      {"boundary found in a file name is passed over",
       {{"f", "z", "--B", "text/plain"}},
       {"B", "Q"},
       "--Q\r\nContent-Disposition: form-data; name=\"f\"; filename=\"--B\"\r\nContent-Type: text/plain\r\n\r\n"
       "z\r\n--Q--\r\n"},
  };
  for (const FormCase& c : cases) {
    MultipartForm form;
    for (const FieldOrFile& part : c.parts) {
      // An empty file name selects a text field, so a file without a name cannot be expressed in
      // this table.
      if (part.fileName.empty()) form.AddField(part.name, part.content);
      else form.AddFile(part.name, part.fileName, part.contentType, part.content);
    }
    const EncodedForm encoded = form.Encode(Boundaries(c.boundaries));
    EXPECT_EQ(encoded.body, c.body) << c.name;
    // Takes the expected boundary out of the expected body: skip the leading "--" and read up to
    // the next '-' or carriage return, which gives "B" for "--B--" and "C" for "--C\r\n". This
    // works only while the boundaries in the table contain no hyphen.
    EXPECT_EQ(encoded.contentType, "multipart/form-data; boundary=" + c.body.substr(2, c.body.find_first_of("-\r", 2) - 2))
        << c.name;
  }
}

TEST(MultipartForm, RandomBoundariesDiffer) {
  const std::string first = RandomBoundary();
  const std::string second = RandomBoundary();
  EXPECT_NE(first, second);
  // A short boundary would be more likely to turn up in the content.
  EXPECT_GE(first.size(), 24u);
  EXPECT_LE(first.size(), 70u);  // the longest a boundary may be
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // have.
  for (const char c : first) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-') << first;
}

TEST(ContentTypes, ByExtension) {
  // Only the last extension counts, without regard to case: "HR-1-38.txt.zip" is a zip. An
  // unknown, missing or empty extension falls back to the general binary type.
  const std::pair<const char*, const char*> cases[] = {
      {"HandRead Firmware Updater.errors.txt", "text/plain"},
      {"NOTES.TXT", "text/plain"},
      {"screen.png", "image/png"},
      {"HR-1-38.txt.zip", "application/zip"},
      {"settings.unknownext", "application/octet-stream"},
      {"no extension", "application/octet-stream"},
      {"ends in a dot.", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(ContentTypeOf(name), type) << name;
}

TEST(ServiceUrl, OriginOfTheService) {
  // The origin is the scheme and host in lower case plus the port if one is written, even the
  // default 80; path, query and fragment are dropped. A null origin marks an address that must be
  // refused as a whole. Ports run from 1 to 65535, so both 0 and 65536 fail, and a blank is
  // refused even in the path that would be dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.orvalis.com", "https://www.orvalis.com"},
      {"HTTPS://WWW.Orvalis.com/", "https://www.orvalis.com"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://h:65535/any/path?q=1#f", "http://h:65535"},
      {"http://[::1]:80", "http://[::1]:80"},
      // Not a service.
      {"", nullptr},
      {"www.orvalis.com", nullptr},
      {"ftp://h", nullptr},
      {"file:///etc/passwd", nullptr},
      {"http://", nullptr},
      {"http:///path", nullptr},
      {"javascript:alert(1)", nullptr},
      {"http://user:secret@h", nullptr},
      {"http://h:0", nullptr},
      {"http://h:65536", nullptr},
      {"http://h:", nullptr},
      {"http://h:8o", nullptr},
      {"http://h /", nullptr},
      {"http://h/a b", nullptr},
      {"http://h\r\nX: y", nullptr},
      {"http://[::1", nullptr},
      {"http://h\xC3\xA9.com", nullptr},
  };
  for (const auto& [url, origin] : cases) {
    const std::optional<std::string> found = ServiceOrigin(url);
    // value_or turns a missing origin into a readable mismatch instead of dereferencing an empty
    // optional. The other branch reads the value only when its check has failed, which means there
    // is one.
    if (origin) EXPECT_EQ(found.value_or("(none)"), origin) << url;
    else EXPECT_FALSE(found.has_value()) << url << " gave " << *found;
    // The yes-or-no form has to agree with ServiceOrigin for every row.
    EXPECT_EQ(IsServiceUrl(url), origin != nullptr) << url;
  }
}

TEST(WebAnswerGuard, KeepsWhatTheRequestNeeds) {
  struct TakeCase {
    const char* name;
    size_t bodyMax;
    std::vector<std::string> pieces;
    std::string body;
    bool wantsMore;  // after the last piece
  };
  // With a limit of 4, "abc" is kept whole, "def" adds only its "d", and "ghi" is ignored.
  // Reaching the limit exactly already ends the wish for more, and a limit of 0 wants nothing from
  // the start.
  const TakeCase cases[] = {
      {"status only", 0, {}, "", false},
      {"status only ignores a body", 0, {"abc"}, "", false},
      {"short answer", 8, {"abc", "de"}, "abcde", true},
      {"exactly the limit", 5, {"abc", "de"}, "abcde", false},
      {"cut at the limit", 4, {"abc", "def", "ghi"}, "abcd", false},
  };
  for (const TakeCase& c : cases) {
    WebAnswerGuard guard(c.bodyMax, {}, 0);
    // Without pieces the loop below never sets this, so the guard's first wish stands for the
    // answer.
    bool more = guard.Wanted() > 0;
    for (const std::string& piece : c.pieces) more = guard.Take(piece, 1);
    EXPECT_EQ(guard.body(), c.body) << c.name;
    EXPECT_EQ(more, c.wantsMore) << c.name;
    // Take's return value and Wanted() must tell the same story after the last piece.
    EXPECT_EQ(guard.Wanted() > 0, c.wantsMore) << c.name;
  }
}

TEST(WebAnswerGuard, TimeLimits) {
  // 100 ms without a transfer, 250 ms in all; started at a clock about to wrap.
  constexpr uint32_t kStart = 0xFFFFFFF0u;
  struct TimeCase {
    const char* name;
    std::vector<uint32_t> moves;  // transfers, in ms after the start
    uint32_t now;                 // ms after the start
    WebLimitHit expired;
    uint32_t until;
    WebLimitHit next;
  };
  // The next limit is the nearer of two moments: 100 ms after the last transfer and 250 ms after
  // the start. With moves at 60 and 120 and the time at 150, inactivity comes at 220, so 70 ms
  // remain. With the last move at 200 and the time at 210, inactivity would come at 300 but the
  // deadline at 250, so 40 remain. A limit counts as hit at its exact moment, and the remaining
  // time is then 0.
  const TimeCase cases[] = {
      {"at the start", {}, 0, WebLimitHit::None, 100, WebLimitHit::Inactivity},
      {"quiet to the inactivity limit", {}, 100, WebLimitHit::Inactivity, 0, WebLimitHit::Inactivity},
      {"moving keeps it alive", {60, 120}, 150, WebLimitHit::None, 70, WebLimitHit::Inactivity},
      {"the deadline comes first", {100, 200}, 210, WebLimitHit::None, 40, WebLimitHit::Deadline},
      {"moving does not pass the deadline", {100, 200, 249}, 250, WebLimitHit::Deadline, 0, WebLimitHit::Deadline},
  };
  for (const TimeCase& c : cases) {
    WebAnswerGuard guard(10, {100, 250}, kStart);
    // The sum wraps: the start lies 16 ms before the counter's end, so a move at 60 carries the
    // clock value 44. The guard therefore has to compare elapsed times, not raw clock values.
    for (const uint32_t move : c.moves) guard.Moved(kStart + move);
    EXPECT_EQ(guard.Expired(kStart + c.now), c.expired) << c.name;
    EXPECT_EQ(guard.UntilNextLimit(kStart + c.now), c.until) << c.name;
    EXPECT_EQ(guard.NextLimit(kStart + c.now), c.next) << c.name;
  }
  // Default limits stand for 30 seconds of silence. Whole seconds are written as seconds, while
  // 250 ms stays in milliseconds.
  EXPECT_EQ(WebLimitError(WebLimitHit::Inactivity, {}), "the service sent nothing for 30 seconds");
  EXPECT_EQ(WebLimitError(WebLimitHit::Deadline, {100, 250}), "the service did not finish its answer within 250 ms");
}

}  // namespace
