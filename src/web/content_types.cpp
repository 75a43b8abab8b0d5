/*
 * Maps a file name to a content type by cutting off the text after the last dot, lowering its case
 * and searching a constant table from top to bottom. Any miss falls through to the generic type,
 * so the caller gets a usable value for every name.
 */
#include "content_types.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

struct ContentTypeRow {
  // Lower case and without the dot, since the lookup compares it with the lowered extension.
  std::string_view extension;
  const char* type;
};

// The files a user sends with a feedback: logs, settings, firmware,
// screenshots, documents and archives.
constexpr ContentTypeRow kContentTypes[] = {
    {"txt", "text/plain"},          {"log", "text/plain"},           {"ini", "text/plain"},
    {"csv", "text/csv"},            {"htm", "text/html"},            {"html", "text/html"},
    {"xml", "application/xml"},     {"json", "application/json"},    {"pdf", "application/pdf"},
    {"zip", "application/zip"},     {"gz", "application/gzip"},      {"7z", "application/x-7z-compressed"},
    {"png", "image/png"},           {"jpg", "image/jpeg"},           {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},           {"bmp", "image/bmp"},            {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
};

}  // namespace

std::string ContentTypeOf(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  // A separator after the last dot means the dot belongs to a folder: "logs.old/readme" has no
  // extension, while "logs.tar.gz" has "gz".
  if (dot != std::string::npos && fileName.find_first_of("/\\", dot) == std::string::npos) {
    std::string extension = fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const ContentTypeRow& row : kContentTypes) {
      if (row.extension == extension) return row.type;
    }
  }
  return "application/octet-stream";
}
