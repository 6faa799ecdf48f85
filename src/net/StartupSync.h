// The blocking start-up downloads, run right after the information login and
// before the connection is switched to notifications: the version check and
// updater start, the install-wide reference files, the server's block index
// and block files, and each market's name table and finance records. Every
// step is one request followed by the packets of its reply; nothing goes
// through the request queue. Login thread.
#pragma once

#include <cstdint>
#include <string>

#include "net/InfoRequestService.h"
#include "platform/windows/WinTypes.h"

class TNormalClnt;
class TMarketData;

// Sent to the progress window.
inline constexpr UINT UM_VERSION_CHECKED = 2730;  // wParam 1, lParam 1
inline constexpr UINT UM_UPDATE_STEP = 2731;      // wParam 0, lParam the step (1-8)

// Gives short codes to the name-table entries of a market from 14-byte
// records {short code, full code}; records of unknown codes are skipped.
void ApplyShortCodes(TMarketData& market, const BYTE* records, int count);

class StartupSync : public StartupDownloads {
 public:
  static constexpr int kMaxBlocksPerRequest = 10;

  explicit StartupSync(TNormalClnt& client, HWND mainWindow = 0) : client_(client), mainWindow_(mainWindow) {}

  // 0 (also when an update was started), -1 on a network failure.
  int CheckClientVersion(HWND progress);
  int SendClientVersion();
  // 0 done, -1 on a network failure (or a file that could not be stored).
  int UpdateConfigFiles(HWND progress);
  // True when the file is current or was replaced (or the server answered
  // something else); false on a network failure or when the download could
  // not be stored, the old file then kept.
  bool DownloadConfigFile(const char* name);
  // Records loaded, or -1.
  int DownloadNameTableCount(int market);
  // 0 done, -1 on a network failure.
  int DownloadFinanceRecords(int market);

  bool DownloadNameTable(int market) override { return DownloadNameTableCount(market) >= 0; }
  bool DownloadFinance(int market) override { return DownloadFinanceRecords(market) == 0; }

 private:
  // Sends the request and reads the first packet of its reply; false on a network failure.
  bool Ask(const struct REQITEM& item);
  bool ReadPacket();
  int UpdateBlocks(HWND progress);

  TNormalClnt& client_;
  HWND mainWindow_;
};
