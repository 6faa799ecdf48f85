// The per-user parameter values file ("iparam.dat"): the first byte picks the
// period slot, the rest is the file. Loaded values always lie within their
// parameter's range, and what is saved loads back the same.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "TempInstallTree.h"
#include "formula/IndexParamValues.h"
#include "formula/VxIndex.h"
#include "market/UtilSettings.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/TestDriver.h"

namespace {

struct Environment {
  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
};

CVxIndexParam Param(const char* name, double min, double max, double def) {
  CVxIndexParam p{};
  std::snprintf(p.name, sizeof p.name, "%s", name);
  p.minimum = min;
  p.maximum = max;
  p.defaultValue = def;
  p.reserved = 1.0;
  p.current = def;
  return p;
}

// The definition the values are for: two parameters with their ranges.
void Define(CVxIndex* d) {
  d->AddParam(Param("N", 1, 99, 5));
  d->AddParam(Param("M", -10, 10, 0));
  std::snprintf(d->name, sizeof d->name, "%s", "MA2");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (size < 1) return 0;
  Settings().userFolder = env.tree.path("user") + "/";
  const std::string file = env.tree.path("user/iparam.dat");
  platform::SaveFileContents(file, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const auto slot = static_cast<std::int8_t>(data[0] % kParamSlots);
  CVxIndex definition;
  Define(&definition);
  LoadIndexParamValues(&definition, slot);
  for (std::uint32_t p = 0; p < definition.paramCount; ++p) {
    const CVxIndexParam& q = definition.params[p];
    if (!std::isfinite(q.current) || q.current < q.minimum || q.current > q.maximum) __builtin_trap();
  }
  SaveIndexParamValues(&definition, slot);
  CVxIndex again;
  Define(&again);
  LoadIndexParamValues(&again, slot);
  for (std::uint32_t p = 0; p < definition.paramCount; ++p) {
    if (again.params[p].current != definition.params[p].current) __builtin_trap();
  }
  return 0;
}
