// Test support for the formula stores and export files: a temporary folder,
// definitions made in a line, and byte builders that lay records out by hand
// from the file tables (never through the code under test).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndex.h"
#include "formula/VxIndexManager.h"

namespace index_test {

using platform::testing::ReadBytes;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;

inline CVxIndexParam Param(const char* name, double min, double max, double def) {
  CVxIndexParam p{};
  std::strncpy(p.name, name, sizeof p.name - 1);
  p.minimum = min;
  p.maximum = max;
  p.defaultValue = def;
  p.reserved = 1.0;
  p.current = def;
  return p;
}

// A compiled definition.
inline std::unique_ptr<CVxIndex> Def(const char* name, const char* formula, std::uint32_t flags = 0,
                                     std::vector<CVxIndexParam> params = {}) {
  auto d = std::make_unique<CVxIndex>();
  for (const CVxIndexParam& p : params) d->AddParam(p);
  EXPECT_TRUE(CompileFormula(d.get(), formula, true)) << name << ": " << d->errorText;
  std::strncpy(d->name, name, sizeof d->name - 1);
  d->flags |= flags;
  return d;
}

inline CVxIndexGroup* AddGroup(CVxIndexManager& m, const char* name) {
  auto g = std::make_unique<CVxIndexGroup>(name);
  CVxIndexGroup* raw = g.get();
  m.AddGroup(std::move(g));
  return raw;
}

// Names of every definition, group by group: "group:A,B|group2:C".
inline std::string Layout(const CVxIndexManager& m) {
  std::string out;
  for (const CVxIndexGroup* g = m.first.get(); g; g = g->next.get()) {
    if (!out.empty()) out += "|";
    out += std::string(g->name) + ":";
    for (const CVxIndex* i = g->first.get(); i; i = i->next.get()) {
      out += i->name;
      if (i->next) out += ",";
    }
  }
  return out;
}

// ---- bytes laid out by hand
inline void I32(std::string& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
inline void Fixed(std::string& b, const std::string& text, std::size_t size) {
  std::string f = text.substr(0, size);
  f.resize(size, '\0');
  b += f;
}
inline void Text(std::string& b, const std::string& text) {
  I32(b, static_cast<std::int32_t>(text.size()));
  b += text;
}
struct EntryBytes {
  std::string name, password, description;
  std::vector<CVxIndexParam> params;
  std::string formula, usage;
  std::int32_t flags = 0;
};
// An indicator entry after its tag byte.
inline std::string Entry(const EntryBytes& e) {
  std::string b;
  Fixed(b, e.name, 16);
  Fixed(b, e.password, 32);
  Text(b, e.description);
  I32(b, static_cast<std::int32_t>(e.params.size()));
  for (const CVxIndexParam& p : e.params) b.append(reinterpret_cast<const char*>(&p), sizeof p);
  Text(b, e.formula);
  Text(b, e.usage);
  I32(b, e.flags);
  return b;
}
inline std::string StoreHeader() {
  std::string b = "VxIndex";
  I32(b, 1);
  return b;
}

}  // namespace index_test
