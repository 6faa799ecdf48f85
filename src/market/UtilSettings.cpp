/*
 * Holds the process-wide settings and converts them to and from ini text: colours, fonts, detail
 * item lists and the order of chart periods. The user folder must be set before user files are
 * read, since UserFile only puts it in front of the name. LoadUserSettings reads the scheme number
 * first because the colour and font sections are named after it. It also sets the record limit
 * from which the shared bar buffer is sized on first use.
 */
#include "market/UtilSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "market/IStartupHooks.h"
#include "market/PackedDate.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "platform/clock/Clock.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"

namespace {

UtilSettings g_settings;
void* g_barBuffer = nullptr;
std::size_t g_barBufferBytes = 0;
IStartupHooks* g_hooks = nullptr;

struct PeriodCode {
  std::uint8_t number;
  const char* code;
};
// Each entry sits at the index equal to its number; SaveCycleOrder relies on this when it looks up
// a code.
constexpr PeriodCode kPeriodCodes[kPeriodCount] = {
    {0, "T"}, {1, "1"}, {2, "3"},  {3, "Y"},  {4, "5"},  {5, "15"},   {6, "30"},   {7, "60"},
    {8, "D"}, {9, "W"}, {10, "M"}, {11, "S"}, {12, "X"}, {13, "120"}, {14, "240"},
};
constexpr const char* kDefaultCycleOrder = "0T,11,13,15,115,130,160,1120,1240,0Y,1D,1W,1M,1S,0X";
constexpr const char* kDefaultDetailItems = "31,30,29,28,27,17,18,19,20,21,1,2,3,4,5,6,7,8,9,10,37,38,11,12,13,14";

std::string DetailKey(int list) { return "DetailItem3" + std::to_string(list); }

// "%d,%d,%s": style bits, size, face (up to the first blank, as a scanf %s).
FontRecord ParseFont(const std::string& text) {
  FontRecord f{};
  int style = 0, size = 0, used = 0;
  // %n stores the characters consumed and is not counted in the result. "0,12,Arial" gives used =
  // 5, where the face starts; "0,12" never reaches %n, so used stays 0 and the face stays empty.
  if (std::sscanf(text.c_str(), "%d,%d,%n", &style, &size, &used) >= 2 && used > 0) {
    std::string face = text.substr(static_cast<std::size_t>(used));
    face = face.substr(0, face.find_first_of(" \t"));
    // The face field holds 14 bytes and a NUL; a longer name is cut, never half a character.
    platform::GbkCopyToField(face, f.face, sizeof f.face);
  }
  f.style = static_cast<std::uint8_t>(style);
  f.size = size;
  return f;
}

}  // namespace

UtilSettings& Settings() { return g_settings; }

std::string UserFile(const std::string& name) { return g_settings.userFolder + name; }

IStartupHooks* StartupHooks() { return g_hooks; }
void SetStartupHooks(IStartupHooks* hooks) { g_hooks = hooks; }

void* GetBarBuffer() {
  // The size is fixed at the first successful call: 15000 records give 15000 * 40 + 100 = 600100
  // bytes. A later change of maxDataRecords has no effect until FreeBarBuffer is called. A failed
  // allocation returns null and is tried again on the next call.
  if (!g_barBuffer) {
    int records = g_settings.maxDataRecords > 0 ? g_settings.maxDataRecords : 0;
    std::size_t bytes = static_cast<std::size_t>(records) * 40 + 100;
    g_barBuffer = std::calloc(1, bytes);
    g_barBufferBytes = g_barBuffer ? bytes : 0;
  }
  return g_barBuffer;
}

std::size_t BarBufferBytes() { return g_barBufferBytes; }

void FreeBarBuffer() {
  std::free(g_barBuffer);
  g_barBuffer = nullptr;
  g_barBufferBytes = 0;
}

void LoadColorScheme(int scheme) {
  std::string section = "Color" + std::to_string(scheme);
  std::string file = UserFile("clrfont.ini");
  char key[16];
  for (int i = 1; i <= kColorSlots; ++i) {
    std::snprintf(key, sizeof key, "COLOR%02d", i);
    g_settings.colors[i - 1] = static_cast<COLORREF>(mkt::ProfileInt(file, section, key, 0));
  }
}

void LoadFontScheme(int scheme) {
  std::string section = "Font" + std::to_string(scheme);
  std::string file = UserFile("clrfont.ini");
  // The default goes through ParseFont like stored text, so a missing key gives style 0 and size
  // 12 with this face, already in GBK.
  std::string def = "0,12," + platform::GBK("宋体");
  char key[16];
  for (int i = 1; i <= kFontSlots; ++i) {
    std::snprintf(key, sizeof key, "FONT%02d", i);
    g_settings.fonts[i - 1] = ParseFont(mkt::ProfileString(file, section, key, def, 31));
  }
}

int DetailListOfMarketType(int marketType) {
  switch (marketType) {
    case kMarketStocks:
      return 1;
    case kMarketForex:
      return 2;
    case kMarketGlobalIndex:
      return 3;
    case kMarketHongKong:
      return 4;
    case kMarketForeignFutures:
      return 5;
    case kMarketSpot:
      return 6;
    default:
      return 0;
  }
}

namespace {
int ListOfMarket(int market) {
  TMarketData* m = TDataIO::Market(market);
  // A market that is not found is treated as type 0.
  return DetailListOfMarketType(m ? m->Info().type : 0);
}
}  // namespace

void LoadDetailItemsOfKind(int list, std::uint8_t out[32]) {
  std::memset(out, 0, 32);
  std::string key = DetailKey(list);
  // The program's own file supplies the default for the user's file, and the built-in list applies
  // only when both lack the key.
  std::string def = mkt::ProfileString("..\\cfg\\defui.ini", "UI", key, kDefaultDetailItems, 255);
  std::string text = mkt::ProfileString(UserFile("defui.ini"), "UI", key, def, 255);
  int stored = 0;
  for (std::size_t at = 0; at < text.size() && stored < 32;) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    // An empty or non-numeric item becomes 0, and SaveDetailItemsOfKind treats the first 0 as the
    // end of the list: "3,,5" loads as 3, 0, 5 but would be saved as "3".
    out[stored++] = static_cast<std::uint8_t>(std::strtol(text.substr(at, comma - at).c_str(), nullptr, 10));
    at = comma + 1;
  }
}

void LoadDetailItems(int market, std::uint8_t out[32]) { LoadDetailItemsOfKind(ListOfMarket(market), out); }

void SaveDetailItemsOfKind(int list, const std::uint8_t items[32]) {
  std::string text;
  for (int i = 0; i < 32 && items[i] != 0; ++i) text += std::to_string(items[i]) + ",";
  if (!text.empty()) text.pop_back();
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", DetailKey(list), text);
}

void SaveDetailItems(int market, const std::uint8_t items[32]) { SaveDetailItemsOfKind(ListOfMarket(market), items); }

void LoadCycleOrder() {
  std::string text = mkt::ProfileString(UserFile("SETTING.INI"), "Parameter", "CycleOrder", kDefaultCycleOrder, 63);
  text.push_back('\0');  // the second terminating NUL the scan may step onto
  int stored = 0;
  auto have = [&](std::uint8_t number) {
    for (int i = 0; i < stored; ++i) {
      if (g_settings.cycleOrder[i] == number) return true;
    }
    return false;
  };
  std::size_t p = 0;
  while (p < text.size() && text[p] != '\0' && stored < kPeriodCount) {
    // An entry is one flag character followed by a period code: "1120" is flag 1 with code "120".
    std::uint8_t flag = text[p] != '0' ? 1 : 0;
    const PeriodCode* match = nullptr;
    for (const PeriodCode& pc : kPeriodCodes) {
      std::size_t len = std::strlen(pc.code);
      char after = p + 1 + len < text.size() ? text[p + 1 + len] : '\0';
      // The code must be followed by a comma or the end, otherwise code "1" would match the start
      // of "120".
      if (text.compare(p + 1, len, pc.code) == 0 && (after == ',' || after == '\0')) {
        match = &pc;
        break;
      }
    }
    if (!match) {
      p += 2;
      continue;
    }
    // A repeated period keeps its first position and flag.
    if (!have(match->number)) {
      g_settings.cycleOrder[stored] = match->number;
      g_settings.cycleFlags[stored] = flag;
      ++stored;
    }
    // Steps over flag, code and comma: 1 + 3 + 1 = 5 characters for "1120,".
    p += 1 + std::strlen(match->code) + 1;
  }
  // Periods the text did not name are appended in number order with flag 0, so the order ends up
  // holding each period once.
  for (std::uint8_t n = 0; n < kPeriodCount && stored < kPeriodCount; ++n) {
    if (have(n)) continue;
    g_settings.cycleOrder[stored] = n;
    g_settings.cycleFlags[stored] = 0;
    ++stored;
  }
}

void SaveCycleOrder() {
  std::string text;
  for (int i = 0; i < kPeriodCount; ++i) {
    std::uint8_t n = g_settings.cycleOrder[i];
    // Numbers above 14 have no entry in the code table, so they are skipped.
    if (n > 14) continue;
    text += std::to_string(g_settings.cycleFlags[i] ? 1 : 0) + kPeriodCodes[n].code + ",";
  }
  if (!text.empty()) text.pop_back();
  mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "CycleOrder", text);
}

int UpDownColorIndex(std::uint32_t value, std::uint32_t reference) {
  // A value of 0 counts as unchanged rather than as a fall: 0 against 100 gives 20, while 99 gives
  // 19 and 101 gives 21.
  if (value == 0 || value == reference) return 20;
  return value > reference ? 21 : 19;
}

// The stored time is UTC; TMarketData::InitClock prefers it to the live clock when it is nonzero
// and adds each market's hour offset.
void InitCurrentTime() { g_settings.currentTime = mkt::PackedFromUtcMs(platform::UtcNowMs()); }

void LoadUserSettings() {
  g_settings.scheme = mkt::ProfileInt(UserFile("setting.ini"), "Parameter", "LastTheme", 0);
  // The limit comes from the installed settings, not the user's, and has to be read before the
  // first GetBarBuffer call, which sizes the buffer from it.
  g_settings.maxDataRecords = mkt::ProfileInt("..\\CFG\\SETTING.INI", "Parameter", "MaxDataRecords", 15000);
  LoadColorScheme(g_settings.scheme);
  LoadFontScheme(g_settings.scheme);
  LoadCycleOrder();
}
