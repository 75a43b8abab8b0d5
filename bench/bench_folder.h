// A fresh folder for a benchmark's files, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

struct BenchFolder {
  std::string path;
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orva-bench-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (path != "/tmp") std::filesystem::remove_all(path, ignored);
  }
};

