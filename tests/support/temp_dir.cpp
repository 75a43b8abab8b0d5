/*
 * Gives a test a folder of its own that is deleted with the object, and reads files back whole.
 */
#include "temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>

TempDir::TempDir() {
  // A new folder under a random name: made only when the name is free.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orva-test-" + std::to_string(random()));
    std::error_code error;
    // A name already in use returns false, so another number is drawn; after 100 failures path_
    // stays empty and the destructor removes nothing.
    if (std::filesystem::create_directory(folder, error)) path_ = folder.string();
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps each byte as stored; a file that cannot be opened reads as empty text.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
