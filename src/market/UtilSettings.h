// Process-wide settings of the settings module: folders, the current
// date-time, colours, fonts, the period cycle order and the bar buffer.
// Set at start-up by TUtilData on the GUI thread; tests may set them directly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/WinTypes.h"

#pragma pack(push, 1)
// One font slot: style bits (1 bold, 2 italic, 4 underline, 8 strike-out),
// face name of up to 14 bytes and a NUL, size as the character height in pixels.
struct FontRecord {
  std::uint8_t style;
  char face[15];
  std::int32_t size;
};
static_assert(sizeof(FontRecord) == 20);
#pragma pack(pop)

inline constexpr int kColorSlots = 64;
inline constexpr int kFontSlots = 16;
inline constexpr int kPeriodCount = 15;

struct UtilSettings {
  std::string userFolder = "..\\cfg\\user\\";  // always ends in "\"
  std::string dataRoot = "..\\";
  std::uint32_t currentTime = 0;  // packed, UTC
  COLORREF colors[kColorSlots] = {};
  FontRecord fonts[kFontSlots] = {};
  int scheme = 0;
  std::uint8_t cycleOrder[kPeriodCount] = {};
  std::uint8_t cycleFlags[kPeriodCount] = {};
  int maxDataRecords = 15000;
  int f10Mode = 0;
  int onlineSrvMode = 0;
  int grabPriceMode = 0;
  std::uint8_t resortTrade = 1;
  int beginMinute = 1200;
};

UtilSettings& Settings();
// Per-user file name: the user data folder followed by name.
std::string UserFile(const std::string& name);
// The shared bar buffer, MaxDataRecords x 40 + 100 bytes, allocated on first use; null when that fails.
void* GetBarBuffer();
std::size_t BarBufferBytes();
void FreeBarBuffer();

// ---- operations of the settings module (GUI thread)
void LoadColorScheme(int scheme);
void LoadFontScheme(int scheme);
// Side-panel item lists: 32 bytes, item numbers up to the first 0.
void LoadDetailItems(int market, std::uint8_t out[32]);
void LoadDetailItemsOfKind(int list, std::uint8_t out[32]);
void SaveDetailItems(int market, const std::uint8_t items[32]);
void SaveDetailItemsOfKind(int list, const std::uint8_t items[32]);
int DetailListOfMarketType(int marketType);
void LoadCycleOrder();
void SaveCycleOrder();
// Colour slot (19, 20 or 21) of a price against its reference.
int UpDownColorIndex(std::uint32_t value, std::uint32_t reference);
void InitCurrentTime();
void LoadUserSettings();
