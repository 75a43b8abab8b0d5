// A multipart/form-data body (RFC 7578) built as bytes: text fields and
// files in the order they are added, each part headed by its quoted name.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A name inside a quoted header parameter: quotes and line breaks are
// percent-encoded, so a file name cannot end the header or start a part; so
// are backslashes at its end, which would escape the closing quote (the
// others stay, as Windows paths are full of them).
std::string QuotedParameter(const std::string& text);

// A boundary of random letters and digits.
std::string RandomBoundary();

struct EncodedForm {
  std::string contentType;  // "multipart/form-data; boundary=..."
  std::string body;
};

class MultipartForm {
 public:
  void AddField(const std::string& name, const std::string& value);
  // A file part: its field name, the file name it carries, its content type.
  void AddFile(const std::string& name, const std::string& fileName, const std::string& contentType,
               std::string content);

  // The body, delimited by the first boundary `nextBoundary` gives that
  // none of the parts holds.
  EncodedForm Encode(const std::function<std::string()>& nextBoundary = RandomBoundary) const;

 private:
  struct Part {
    std::string head;  // the part's header lines, each ending in CR LF
    std::string content;
  };
  std::vector<Part> parts_;
};
