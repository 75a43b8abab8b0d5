/*
 * Collects form parts and encodes them as one multipart/form-data body. AddField and AddFile store
 * a finished header block with each content, and Encode joins them in the order added, around a
 * boundary that occurs in none of them. Encode leaves the parts unchanged, so a form can be
 * encoded again.
 */
#include "multipart_form.h"

#include <chrono>
#include <random>

namespace {

uint64_t Seed() {
  try {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // No source of randomness: the clock still makes each boundary differ.
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

bool Holds(const std::string& text, const std::string& delimiter) {
  return text.find(delimiter) != std::string::npos;
}

}  // namespace

std::string QuotedParameter(const std::string& text) {
  const size_t kept = text.find_last_not_of('\\') + 1;  // npos + 1 is 0: all backslashes
  std::string quoted;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted += "%22";
    else if (c == '\r') quoted += "%0D";
    else if (c == '\n') quoted += "%0A";
    else if (i >= kept) quoted += "%5C";
    else quoted += c;
  }
  return quoted;
}

std::string RandomBoundary() {
  static constexpr char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::mt19937_64 random(Seed());
  // The bounds are inclusive and sizeof counts the terminator: 63 - 2 gives 61, the index of the
  // last of the 62 characters.
  std::uniform_int_distribution<size_t> pick(0, sizeof kCharacters - 2);
  std::string boundary = "OrvaBSL-";
  for (int i = 0; i < 24; ++i) boundary += kCharacters[pick(random)];
  return boundary;
}

void MultipartForm::AddField(const std::string& name, const std::string& value) {
  parts_.push_back({"Content-Disposition: form-data; name=\"" + QuotedParameter(name) + "\"\r\n", value});
}

void MultipartForm::AddFile(const std::string& name, const std::string& fileName, const std::string& contentType,
                            std::string content) {
  parts_.push_back({"Content-Disposition: form-data; name=\"" + QuotedParameter(name) + "\"; filename=\"" +
                        QuotedParameter(fileName) + "\"\r\nContent-Type: " + contentType + "\r\n",
                    std::move(content)});
}

EncodedForm MultipartForm::Encode(const std::function<std::string()>& nextBoundary) const {
  std::string boundary;
  bool held = true;
  // Draws again while the delimiter appears in any part, since a receiver would split the content
  // there. `nextBoundary` must therefore vary its result; a constant one that collides would loop
  // forever.
  while (held) {
    boundary = nextBoundary();
    const std::string delimiter = "--" + boundary;
    held = false;
    for (const Part& part : parts_) held = held || Holds(part.head, delimiter) || Holds(part.content, delimiter);
  }
  // The exact body length, so the append calls need no reallocation: 6 is the closing line's two
  // "--" and its line break, 8 is each part's leading "--" and three line breaks.
  size_t size = boundary.size() + 6;
  for (const Part& part : parts_) size += boundary.size() + part.head.size() + part.content.size() + 8;
  EncodedForm form{"multipart/form-data; boundary=" + boundary, {}};
  form.body.reserve(size);
  for (const Part& part : parts_) {
    form.body.append("--").append(boundary).append("\r\n");
    // The head already ends with a line break, so this second one makes the blank line that
    // separates headers from content.
    form.body.append(part.head).append("\r\n");
    form.body.append(part.content).append("\r\n");
  }
  form.body.append("--").append(boundary).append("--\r\n");
  return form;
}
