// Helpers shared by the information-client tests: hex byte strings and a
// throw-away install tree with the settings pointed into it.
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "TempInstallTree.h"
#include "market/UtilSettings.h"

// "01 0a ff" -> bytes; blanks and "|" separate fields for the reader.
inline std::string Hex(const std::string& text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// bin/ is the working folder; the user data folder is user/.
class NetTestTree {
 public:
  NetTestTree() {
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    std::filesystem::create_directories(tree.path("user"));
  }
  ~NetTestTree() { Settings() = UtilSettings{}; }

  // Writes a file under the tree (creating folders).
  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(tree.path(rel)).parent_path());
    std::ofstream(tree.path(rel), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(tree.path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(tree.path(rel)); }

  fixtures::TempInstallTree tree;
};
