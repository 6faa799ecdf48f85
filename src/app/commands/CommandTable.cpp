/*
 * Holds the command names and default keys as compile-time data and derives two small tables from
 * one list of ranges: row to record index, and the inverse, record index to row. Records are
 * zero-based while callers pass command numbers from 1, so lookups by number subtract 1. Nothing
 * is built at run time, so there is no initialisation order to respect.
 */
#include "app/commands/CommandTable.h"

namespace {

// Position is identity: the record of command n sits at n - 1, so a line inserted in the middle
// renumbers those after it. Texts repeat, such as "1+ENTER" at commands 2 and 16, so neither name
// nor key identifies a command.
constexpr CommandInfo kCommands[kCommandCount] = {
    {"闪电图", "0+ENTER"},
    {"1分钟线", "1+ENTER"},
    {"3分钟线", ""},
    {"5分钟线", "2+ENTER"},
    {"15分钟线", "3+ENTER"},
    {"30分钟线", "4+ENTER"},
    {"60分钟线", "5+ENTER"},
    {"120分钟线", ""},
    {"240分钟线", ""},
    {"日线", "6+ENTER"},
    {"周线", "7+ENTER"},
    {"月线", "8+ENTER"},
    {"季线", "9+ENTER"},
    {"任意分钟", "M+ENTER"},
    {"任意天", "D+ENTER"},
    {"上证Ａ股", "1+ENTER"},
    {"上证Ｂ股", "2+ENTER"},
    {"上证债券", "5+ENTER"},
    {"深证Ａ股", "3+ENTER"},
    {"深证Ｂ股", "4+ENTER"},
    {"深证债券", "6+ENTER"},
    {"上证Ａ股涨幅", "61+ENTER"},
    {"上证Ｂ股涨幅", "62+ENTER"},
    {"上证债券涨幅", "65+ENTER"},
    {"深证Ａ股涨幅", "63+ENTER"},
    {"深证Ｂ股涨幅", "64+ENTER"},
    {"深证债券涨幅", "66+ENTER"},
    {"成交明细", "F1"},
    {"成交明细", "01+ENTER"},
    {"价量分布", "F2"},
    {"价量分布", "02+ENTER"},
    {"上证领先指标", "F3"},
    {"上证领先指标", "03+ENTER"},
    {"深证领先指标", "F4"},
    {"深证领先指标", "04+ENTER"},
    {"图形切换", "F5"},
    {"图形切换", "05+ENTER"},
    {"自选品种", "F6"},
    {"自选品种", "06+ENTER"},
    {"窗口缩放", "F7"},
    {"窗口缩放", "07+ENTER"},
    {"周期循环", "F8"},
    {"周期循环", "08+ENTER"},
    {"新闻资讯", "F9"},
    {"新闻资讯", "09+ENTER"},
    {"基本面资料", "F10"},
    {"基本面资料", "10+ENTER"},
    {"网上交易", "F12"},
    {"信息地雷", "16+ENTER"},
    {"上交所公告", "71+ENTER"},
    {"深交所公告", "72+ENTER"},
    {"沪Ａ综合排名", "81+ENTER"},
    {"沪Ｂ综合排名", "82+ENTER"},
    {"沪债券综合排名", "85+ENTER"},
    {"深Ａ综合排名", "83+ENTER"},
    {"深Ｂ综合排名", "84+ENTER"},
    {"深债券综合排名", "86+ENTER"},
    {"循环报价", "-"},
    {"全屏", "CTRL+P"},
    {"关闭窗口", "CTRL+F4"},
    {"页面循环", "CTRL+S"},
    {"数据刷新", ""},
    {"添加板块", "CTRL+M"},
    {"关闭板块", "CTRL+C"},
    {"加入自选", "CTRL+Z"},
    {"信息窗口", "CTRL+L"},
    {"商品叠加", "CTRL+O"},
    {"套利分析", "CTRL+A"},
    {"画线工具", "ALT+F12"},
    {"前复权", "CTRL+V"},
    {"后复权", "CTRL+B"},
    {"指标管理", "CTRL+F"},
    {"坐标反转", "CTRL+R"},
    {"反向周期循环", "SHIFT+F8"},
    {"反向页面循环", "SHIFT+CTRL+S"},
    {"退出", "ALT+F4"},
    {"指标上翻", "/"},
    {"指标上翻", "HOME"},
    {"指标下翻", "*"},
    {"指标下翻", "END"},
    {"预警设置", ""},
    {"分时图", ""},
    {"第三方交易", "F11"},
};

// The ranges must cover each command exactly once: 1+1+42+1+4+1+14+1+12+5+1 = 83. One too many
// stops compilation, but one too few leaves a zero, which points at command 1.
constexpr std::array<std::uint8_t, kCommandCount> BuildOrderedIndices() {
  std::array<std::uint8_t, kCommandCount> out{};
  int n = 0;
  auto add = [&](int first, int last) {
    for (int c = first; c <= last; ++c) out[n++] = static_cast<std::uint8_t>(c - 1);
  };
  add(1, 1);
  add(82, 82);
  add(2, 43);
  add(74, 74);
  add(44, 47);
  add(83, 83);
  add(48, 61);
  add(75, 75);
  add(62, 73);
  add(77, 81);
  add(76, 76);
  return out;
}

constexpr std::array<std::uint8_t, kCommandCount> kOrdered = BuildOrderedIndices();

constexpr std::array<std::uint8_t, kCommandCount> BuildOrderBytes() {
  std::array<std::uint8_t, kCommandCount> out{};
  // Row 1 of kOrdered holds index 81, so out[81] becomes 1 and command 82 reports row 1.
  for (int row = 0; row < kCommandCount; ++row) out[kOrdered[row]] = static_cast<std::uint8_t>(row);
  return out;
}

constexpr std::array<std::uint8_t, kCommandCount> kOrderBytes = BuildOrderBytes();

// Indexed by command number minus 1: command 8 (120 minutes) gives period 13, command 14 gives 3.
constexpr int kPeriods[15] = {0, 1, 2, 4, 5, 6, 7, 13, 14, 8, 9, 10, 11, 3, 12};

}  // namespace

const CommandInfo& CommandAt(int code) { return kCommands[code - 1]; }

int CommandOrder(int code) { return kOrderBytes[code - 1]; }

const std::array<std::uint8_t, kCommandCount>& CommandIndicesInOrder() { return kOrdered; }

int CommandPeriod(int code) { return code >= 1 && code <= 15 ? kPeriods[code - 1] : -1; }
