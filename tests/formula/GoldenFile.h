// A reference CSV of the golden tests (data/make_golden.js): its columns and the
// bars of its price columns, and the comparison of our values against a column.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FormulaTestSupport.h"

namespace formula_test {

struct GoldenFile {
  std::map<std::string, std::vector<double>> columns;  // NaN where the reference has no value
  std::vector<KLineBar> bars;

  explicit GoldenFile(const std::string& name) {
    const char* dataDir = std::getenv("KALO_TEST_DATA_DIR");  // set by CTest
    std::ifstream in(std::string(dataDir ? dataDir : "tests/formula/data") + "/" + name);
    EXPECT_TRUE(in) << name;
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::stringstream header(line);
    for (std::string field; std::getline(header, field, ',');) names.push_back(field);
    while (std::getline(in, line)) {
      std::stringstream row(line);
      std::string field;
      for (const std::string& n : names) {
        if (!std::getline(row, field, ',')) field.clear();
        columns[n].push_back(field.empty() ? std::nan("") : std::stod(field));
      }
    }
    bars = MakeBars(std::vector<std::uint32_t>(columns["close"].size(), 1));
    for (std::size_t i = 0; i < bars.size(); ++i) {
      bars[i].open = static_cast<std::uint32_t>(columns["open"][i]);
      bars[i].high = static_cast<std::uint32_t>(columns["high"][i]);
      bars[i].low = static_cast<std::uint32_t>(columns["low"][i]);
      bars[i].close = static_cast<std::uint32_t>(columns["close"][i]);
      bars[i].volume = static_cast<float>(columns["volume"][i]);
    }
  }
  const std::vector<double>& operator[](const std::string& name) {
    EXPECT_TRUE(columns.count(name)) << name;
    return columns[name];
  }
};

// ours[i] against scale * reference[i] from bar `from` on, to 1e-6 relative.
inline void Agree(const std::string& what, const std::vector<double>& ours, const std::vector<double>& reference,
                  std::size_t from, double scale = 1.0) {
  ASSERT_EQ(ours.size(), reference.size()) << what;
  int bad = 0;
  for (std::size_t i = from; i < ours.size() && bad < 3; ++i) {
    const double want = reference[i] * scale;
    ASSERT_FALSE(std::isnan(want)) << what << ": no reference at bar " << i;
    if (std::fabs(ours[i] - want) > 1e-6 * std::max(1.0, std::fabs(want))) {
      ++bad;
      ADD_FAILURE() << what << " at bar " << i << ": " << ours[i] << " vs " << want;
    }
  }
}

}  // namespace formula_test
