/*
 * Loads the zone file into a scratch copy, bounds its values and replaces the live table once
 * every read has succeeded. Selecting a zone then fills the working entries, one per market and
 * class, and the conversions take their hour shift from those alone. ReferZones hands out one
 * static table, so a new choice reaches all its users at once.
 */
#include "market/ReferZoneTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "market/CacheFile.h"
#include "market/PackedDate.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"

namespace {

// Null for a missing table or an index out of range, and callers then apply no shift. Entries lie
// market by market: market 2, class 3 is entry 2 * 15 + 3 = 33.
const ZoneEntry* WorkingEntry(const ReferZoneTable* table, int market, int cls) {
  if (!table || market < 0 || market >= kZoneMarkets || cls < 0 || cls >= kZoneClasses) return nullptr;
  return &table->working[market * kZoneClasses + cls];
}

// Copies at most 31 bytes and zeroes the rest, so the name ends in a NUL even when the source
// field has none.
void CopyName(char* to, const char* from) {
  std::size_t n = strnlen(from, 31);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, sizeof(ZoneEntry::name) - n);
}

// Zone offsets on earth run from UTC-12 to UTC+14, so two zones are at most
// 26 hours apart. The file is downloaded: a value outside those bounds is
// corrupt and gives no shift rather than an hour of 26 or of -23.
constexpr int kMinZoneOffset = -12;
constexpr int kMaxZoneOffset = 14;
constexpr int kMaxZoneShift = kMaxZoneOffset - kMinZoneOffset;

void BoundOffset(std::int8_t* offset) {
  if (*offset < kMinZoneOffset || *offset > kMaxZoneOffset) *offset = 0;
}

void BoundShift(std::int8_t* shift) {
  if (*shift < -kMaxZoneShift || *shift > kMaxZoneShift) *shift = 0;
}

// own and working hold differences between two zones, while baseOffsets and zones hold absolute
// offsets, hence the two bounds.
void BoundTable(ReferZoneTable* t) {
  for (std::int8_t& base : t->baseOffsets) BoundOffset(&base);
  for (ZoneEntry& e : t->own) BoundShift(&e.shift);
  for (ZoneEntry& e : t->working) BoundShift(&e.shift);
  for (ZoneEntry& e : t->zones) BoundOffset(&e.shift);
}

// Hour 20 with a shift of 7 gives 27: the date moves on one day and the hour becomes 3.
void ShiftInPlace(std::uint32_t* packed, int shift) {
  int h = static_cast<int>(mkt::PackedHour(*packed)) + std::clamp(shift, -kMaxZoneShift, kMaxZoneShift);
  for (; h > 23; h -= 24) mkt::NextDay(packed);
  for (; h < 0; h += 24) mkt::PrevDay(packed);
  *packed = mkt::WithHour(*packed, static_cast<std::uint32_t>(h));
}

}  // namespace

ReferZoneTable& ReferZones() {
  static ReferZoneTable table;
  return table;
}

void LoadReferZoneTable(ReferZoneTable* table) {
  mkt::CacheFile file("..\\cfg\\systime.dat", mkt::CacheFile::kRead);
  if (!file.IsOpen()) return;
  // Read into a scratch copy so a short file leaves the table as it was.
  auto fresh = std::make_unique<ReferZoneTable>(*table);
  std::int64_t at = 0;
  auto read = [&](void* to, std::size_t n) {
    bool ok = file.ReadAt(at, to, n);
    at += static_cast<std::int64_t>(n);
    return ok;
  };
  // The fields follow each other in the file without gaps: 8 + 48 + 23760 + 1056 = 24872 bytes.
  // working is not stored there; SelectReferZone builds it.
  if (!read(&fresh->zoneCount, 4) || !read(&fresh->chosen, 4) || !read(fresh->baseOffsets, sizeof fresh->baseOffsets) ||
      !read(fresh->own, sizeof fresh->own) || !read(fresh->zones, sizeof fresh->zones)) {
    return;
  }
  file.Close();
  // zones has 32 slots, and a larger count would let a choice index past them.
  if (fresh->zoneCount > kMaxReferZones) fresh->zoneCount = kMaxReferZones;
  BoundTable(fresh.get());
  int choice = mkt::ProfileInt(UserFile("SETTING.INI"), "Parameter", "TimeZone", 0);
  if (choice < 0 || static_cast<std::uint32_t>(choice) >= fresh->zoneCount) choice = 0;
  *table = *fresh;
  table->chosen = static_cast<std::uint32_t>(choice);
  SelectReferZone(table, choice);
}

// Zone 0 gives each class its own shift and name. Another zone gives all classes of a market one
// shift, the zone's offset minus the market's base: 9 against a base of 8 is 1. A zone outside the
// count changes neither the table nor the saved setting.
void SelectReferZone(ReferZoneTable* table, int zone) {
  if (zone < 0 || static_cast<std::uint32_t>(zone) >= table->zoneCount) return;
  for (int m = 0; m < kZoneMarkets; ++m) {
    for (int c = 0; c < kZoneClasses; ++c) {
      ZoneEntry& w = table->working[m * kZoneClasses + c];
      const ZoneEntry& from = zone == 0 ? table->own[m * kZoneClasses + c] : table->zones[zone];
      w.shift = zone == 0 ? from.shift : static_cast<std::int8_t>(from.shift - table->baseOffsets[m]);
      CopyName(w.name, from.name);
    }
  }
  table->chosen = static_cast<std::uint32_t>(zone);
  mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "TimeZone", std::to_string(zone));
}

void ToReferZoneTime(const ReferZoneTable* table, int market, int cls, std::uint32_t* packed) {
  if (const ZoneEntry* e = WorkingEntry(table, market, cls)) ShiftInPlace(packed, e->shift);
}

// Negating the shift undoes ToReferZoneTime as long as the zone has not been changed in between.
void FromReferZoneTime(const ReferZoneTable* table, int market, int cls, std::uint32_t* packed) {
  if (const ZoneEntry* e = WorkingEntry(table, market, cls)) ShiftInPlace(packed, -e->shift);
}

std::uint32_t SystemTimeToReferZone(const ReferZoneTable* table, int market, int cls, const SYSTEMTIME& st) {
  std::uint32_t packed = mkt::MakePacked(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
  ToReferZoneTime(table, market, cls, &packed);
  return packed;
}

int ShiftHourToReferZone(const ReferZoneTable* table, int market, int cls, int* hour) {
  const ZoneEntry* e = WorkingEntry(table, market, cls);
  // The 48 keeps the sum from going negative, where / and % would round toward zero. Hour 3 with
  // shift -5 gives 46: hour 22, result 1.
  int total = *hour + (e ? std::clamp<int>(e->shift, -kMaxZoneShift, kMaxZoneShift) : 0) + 48;
  *hour = total % 24;
  return total / 24;
}
