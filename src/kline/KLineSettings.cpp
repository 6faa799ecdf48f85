/*
 * Loads the user's K-line settings from one INI section into a single static record. The one-time
 * read takes reverseSub itself and leaves the other fields to the reread function, which can run
 * again later without touching reverseSub.
 */
#include "kline/KLineSettings.h"

#include <cstdint>

#include "kline/KLineGeometry.h"
#include "market/UtilSettings.h"
#include "platform/profile/Profile.h"

namespace {

constexpr const char* kSection = "PARAMETER";

int ReadInt(const char* key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileInt(kSection, key, defaultValue, KLineSettingsFile().c_str()));
}

}  // namespace

KLineSettings& KLineSettingsRef() {
  static KLineSettings settings;
  return settings;
}

std::string KLineSettingsFile() { return UserFile("clrfont.INI"); }

void ReadKLineSettingsOnce() {
  KLineSettings& s = KLineSettingsRef();
  if (s.read) return;
  s.reverseSub = ReadInt("ReverseSub", 1) != 0;
  RereadKLineDisplaySettings();
  // Set last, after the fields are filled; later calls then return at the test above.
  s.read = true;
}

void RereadKLineDisplaySettings() {
  KLineSettings& s = KLineSettingsRef();
  s.klineMode = ReadInt("KLineMode", 0);
  s.maOnK = ReadInt("MaOnK", 1) != 0;
  s.antiAlias = ReadInt("AntiAlias", 1) != 0;
}

int ReadInitialZoomLevel() {
  // A stored level outside the tables would index past them: clamp it.
  return ClampZoomLevel(static_cast<std::int32_t>(
      GetPrivateProfileInt(kSection, "ZoomLevel", kDefaultZoomLevel, KLineSettingsFile().c_str())));
}
