// Reference time zones (..\cfg\systime.dat): per market and class a shift
// into the zone the user chose from the time-zone menu.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/windows/WinTypes.h"

#pragma pack(push, 1)
struct ZoneEntry {
  std::int8_t shift;  // hour shift, or absolute offset for reference zones
  char name[32];
};
static_assert(sizeof(ZoneEntry) == 33);
#pragma pack(pop)

inline constexpr int kZoneMarkets = 48;
inline constexpr int kZoneClasses = 15;
inline constexpr int kMaxReferZones = 32;
inline constexpr std::size_t kSystimeFileBytes = 24872;

struct ReferZoneTable {
  std::uint32_t zoneCount = 0;
  std::uint32_t chosen = 0;
  std::int8_t baseOffsets[kZoneMarkets] = {};
  ZoneEntry own[kZoneMarkets * kZoneClasses] = {};
  ZoneEntry working[kZoneMarkets * kZoneClasses] = {};
  ZoneEntry zones[kMaxReferZones] = {};
};

// The process-wide table used by the market directory and the views.
ReferZoneTable& ReferZones();

// Reads ..\cfg\systime.dat and applies the user's choice; the table is left
// unchanged when the file cannot be opened or is not whole. Offsets outside
// UTC-12..UTC+14 and shifts beyond 26 hours are corrupt and read as 0.
void LoadReferZoneTable(ReferZoneTable* table);
void SelectReferZone(ReferZoneTable* table, int zone);
void ToReferZoneTime(const ReferZoneTable* table, int market, int cls, std::uint32_t* packed);
void FromReferZoneTime(const ReferZoneTable* table, int market, int cls, std::uint32_t* packed);
std::uint32_t SystemTimeToReferZone(const ReferZoneTable* table, int market, int cls, const SYSTEMTIME& st);
// hour := (hour + shift + 48) mod 24; returns (hour + shift + 48) div 24 (2 same day, 1 day before, 3 after;
// 0 two days before, for the widest shift of -26 hours).
int ShiftHourToReferZone(const ReferZoneTable* table, int market, int cls, int* hour);
