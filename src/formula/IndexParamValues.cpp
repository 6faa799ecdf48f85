/*
 * Moves parameter values between indicators and the per-user file, working on the whole file in
 * memory. Loading walks the indicator chain, finds each record by name and fits the slot's values
 * into the parameter ranges. Saving builds a full record, then appends it, swaps it in or patches
 * one slot, depending on whether the name is stored and on the slot. Both directions check the
 * header before FindRecord, which assumes that records start at byte 4.
 */
#include "formula/IndexParamValues.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formula/IndexStoreFormat.h"
#include "formula/VxIndex.h"
#include "formula/VxIndexManager.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"
#include "platform/text/GbkText.h"

namespace {

constexpr std::int32_t kParamFileVersion = 1;
constexpr std::size_t kHeaderSize = 4;

// Parameter 2 in slot 3 lies at 16 + (2 * 16 + 3) * 8 = 296; the last value, parameter 15 in slot
// 15, starts at 2056 and ends exactly at the record size of 2064.
std::size_t ValueOffset(std::uint32_t p, int slot) { return kIndexNameSize + (p * kParamSlots + slot) * 8; }

// Copied by memcpy because records start 4 bytes into the file, so a value need not be aligned for
// a double.
double GetValue(const char* record, std::uint32_t p, int slot) {
  double v;
  std::memcpy(&v, record + ValueOffset(p, slot), sizeof v);
  return v;
}
void PutValue(char* record, std::uint32_t p, int slot, double v) {
  std::memcpy(record + ValueOffset(p, slot), &v, sizeof v);
}

bool SameName(const char* recordName, const CVxIndex& indicator) {
  return platform::GbkEqualsNoCase(std::string_view(recordName, strnlen(recordName, kIndexNameSize)),
                                   std::string_view(indicator.name, strnlen(indicator.name, kIndexNameSize)));
}

bool HasHeader(const std::string& file) {
  std::int32_t version = 0;
  StoreReader in(file);
  return in.ReadInt32(&version) && version == kParamFileVersion;
}

// Offset of the record of this indicator's name, or of where the whole
// records end (a cut tail starts there) when there is none.
std::size_t FindRecord(const std::string& file, const CVxIndex& indicator, bool* found) {
  std::size_t at = kHeaderSize;
  // Only whole records are compared: a file of 2168 bytes holds one, from 4 to 2068, and without a
  // match 2068 is returned with the 100 spare bytes behind it.
  for (; at + kParamRecordSize <= file.size(); at += kParamRecordSize) {
    if (SameName(file.data() + at, indicator)) {
      *found = true;
      return at;
    }
  }
  *found = false;
  return at;
}

std::uint32_t ParamCount(const CVxIndex& indicator) {
  return indicator.paramCount < kMaxIndexParams ? indicator.paramCount : kMaxIndexParams;
}

void LoadOne(CVxIndex& indicator, int slot) {
  const std::uint32_t count = ParamCount(indicator);
  if (indicator.name[0] == '\0' || count == 0) return;
  const CVxIndex* definition = IndexManager().FindIndex(indicator.name);
  const std::string path = UserFile(kParamValuesFile);
  std::string file;
  if (!ReadFileContents(path.c_str(), &file)) {
    if (!definition) return;
    for (std::uint32_t p = 0; p < count && p < definition->paramCount; ++p) {
      indicator.params[p].current = definition->params[p].current;
    }
    return;
  }
  if (!HasHeader(file)) {
    platform::DeleteFilePath(path);
    return;
  }
  bool found = false;
  const std::size_t at = FindRecord(file, indicator, &found);
  if (!found) return;
  for (std::uint32_t p = 0; p < count; ++p) {
    CVxIndexParam& param = indicator.params[p];
    const double v = GetValue(file.data() + at, p, slot);
    // Tested first because NaN fails both comparisons below and would be taken as it is; an
    // infinity also gets the default, not a limit.
    if (!std::isfinite(v)) {
      param.current = param.defaultValue;
    } else if (v > param.maximum) {
      param.current = param.maximum;
    } else if (v < param.minimum) {
      param.current = param.minimum;
    } else {
      param.current = v;
    }
  }
}

}  // namespace

void LoadIndexParamValues(CVxIndex* indicator, std::int8_t slot) {
  if (!indicator || slot < 0 || slot >= kParamSlots) return;
  // The chain behind is loaded first, from its far end.
  std::vector<CVxIndex*> chain;
  for (CVxIndex* i = indicator; i; i = i->next.get()) chain.push_back(i);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) LoadOne(**it, slot);
}

void SaveIndexParamValues(const CVxIndex* indicator, std::int8_t slot) {
  if (!indicator || slot < 0 || slot >= kParamSlots) return;
  const std::uint32_t count = ParamCount(*indicator);
  if (indicator->name[0] == '\0' || count == 0) return;
  const CVxIndex* definition = IndexManager().FindIndex(indicator->name);

  std::string record(kParamRecordSize, '\0');
  std::memcpy(record.data(), indicator->name, kIndexNameSize);
  for (std::uint32_t p = 0; p < count; ++p) {
    const CVxIndexParam& own = indicator->params[p];
    // Other periods keep the definition's value (the default once it is gone).
    const double other = definition && p < definition->paramCount ? definition->params[p].current : own.defaultValue;
    // With slot 3, a new record gets own.current in slot 3 and other in the remaining fifteen;
    // with slot 0 all sixteen get own.current.
    for (int j = 0; j < kParamSlots; ++j) PutValue(record.data(), p, j, slot == 0 || j == slot ? own.current : other);
  }

  const std::string path = UserFile(kParamValuesFile);
  std::string file;
  if (!ReadFileContents(path.c_str(), &file) || !HasHeader(file)) {
    file.clear();
    AppendInt32(file, kParamFileVersion);
  }
  bool found = false;
  const std::size_t at = FindRecord(file, *indicator, &found);
  if (!found) {
    file.resize(at);  // a cut tail is overwritten
    file += record;
  } else if (slot == 0) {
    file.replace(at, kParamRecordSize, record);
  } else {
    // Only this slot of the first count parameters changes; values saved for other periods stay,
    // so the record built above is not used here.
    for (std::uint32_t p = 0; p < count; ++p) PutValue(file.data() + at, p, slot, indicator->params[p].current);
  }
  platform::SaveFileContents(path, file);
}
