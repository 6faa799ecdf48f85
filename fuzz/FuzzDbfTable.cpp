// dBASE tables: any bytes as a table file, opened, then every field of every
// loaded record read by index and by name, and the range search.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "FuzzParts.h"
#include "core/TDbfTable.h"
#include "platform/files/SaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = fuzzing::MakeFolder("dbf") + "/broker.dbf";
  if (!platform::SaveFileContents(file, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  TDbfTable table(file.c_str());
  if (!table.Open(false)) return 0;
  for (int r = 0; r < table.GetRecordCount() && r < 256; ++r) {
    if (!table.GoToRecord(r)) __builtin_trap();  // a loaded record must be reachable
    for (int f = 0; f < table.GetFieldCount(); ++f) {
      table.ReadField(f);
      if (const TDbfField* field = table.GetField(f)) table.GetFieldValue(field->name);
    }
  }
  if (const TDbfField* first = table.GetField(0)) table.FindLastNotAbove(first->name, 1000);
  table.GoToRecord(table.GetRecordCount());
  table.ReadField(table.GetFieldCount());
  return 0;
}
