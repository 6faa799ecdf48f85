// The login information the address server (or the single server) hands out,
// and the process-wide login state filled from it: rights, the areas other
// parts read, the login instance value and the account date. Written by the
// login (on its thread, before the GUI thread reads it), read by the whole
// program afterwards.
#pragma once

#include <cstdint>

#include "platform/windows/WinTypes.h"

// Offsets in the 528-byte login information (the content of dsinfo.dat).
inline constexpr int kLoginInfoBytes = 528;
inline constexpr int kInfoAccountDate = 0;
inline constexpr int kInfoMarketRights = 2;
inline constexpr int kInfoNewsRights = 98;
inline constexpr int kInfoAreaA = 114;
inline constexpr int kInfoAreaB = 314;
inline constexpr int kInfoRightsArea = 414;
inline constexpr int kInfoDataServer = 514;
inline constexpr int kInfoLoginInstance = 518;

struct LoginState {
  BYTE marketRights[96] = {};  // 48 markets x 16 classes, bit m*16+c, most significant bit first
  BYTE newsRights[16] = {};    // news types 1-128, bit t-1
  BYTE areaA[200] = {};
  BYTE areaB[100] = {};
  BYTE rightsArea[100] = {};
  std::uint32_t loginInstance = 0;
  std::uint32_t accountDate = 0;  // yymmdd, year counted from 2000
};

LoginState& CurrentLogin();
// Replaces the process-wide state from 528 bytes of login information.
void FillLoginState(const BYTE* info);

// False for a market above 47 or a class above 14 (or below 0).
bool HasMarketRight(int market, int cls);
// False unless 1 <= type <= 128.
bool HasNewsRight(int type);
