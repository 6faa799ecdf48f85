/*
 * Puts the current hot keys into menu captions. A fixed table pairs caption formats with commands;
 * an update replaces each "%s" with the command's key text and hands format and finished text to
 * the command target and to the registered holders. Holders register themselves for as long as
 * they live. The two helpers at the end work the other way, recognising a filled caption by the
 * text of its format.
 */
#include "app/keys/HotkeyCaptions.h"

#include <algorithm>
#include <string_view>

#include "app/commands/CommandTarget.h"
#include "app/keys/HotKeyTable.h"

// A command may appear several times with different wording or spacing, as 44 does. The format
// string, not the command, tells the captions apart.
const std::vector<HotkeyCaption>& HotkeyCaptionTable() {
  static const std::vector<HotkeyCaption> kCaptions = {
      {"全屏显示      %s", 59}, {"退出系统      %s", 76}, {"关闭窗口      %s", 60}, {"商品叠加      %s", 67},
      {"套利分析      %s", 68}, {"启用          %s", 73}, {"日线      %s", 10},     {"周线      %s", 11},
      {"月线      %s", 12},     {"季线      %s", 13},     {"任意天    %s", 15},     {"任意分    %s", 14},
      {"1分钟     %s", 2},      {"3分钟     %s", 3},      {"5分钟     %s", 4},      {"15分钟    %s", 5},
      {"30分钟    %s", 6},      {"60分钟    %s", 7},      {"120分钟   %s", 8},      {"240分钟   %s", 9},
      {"前复权      %s", 70},   {"后复权      %s", 71},   {"画线工具      %s", 69}, {"指标管理      %s", 72},
      {"即时新闻      %s", 44}, {"背景资料      %s", 46}, {"信息地雷      %s", 49}, {"上证信息      %s", 50},
      {"深证信息      %s", 51}, {"卡洛星盘交易  %s", 48}, {"循环报价      %s", 58}, {"新闻 %s", 44},
      {"背景资料 %s", 46},      {"数据刷新 %s", 62},      {"数据刷新      %s", 62}, {"页面循环 %s", 61},
      {"画线工具 %s", 69},      {"交易 %s", 48},          {"预警设置 %s", 81},      {"预警设置    %s", 81},
  };
  return kCaptions;
}

// The format must contain "%s", as both cuts are made from its position. With F5 as the key, "新闻
// %s" becomes "新闻 F5"; a command without a hot key leaves just the text and its blanks.
std::string HotkeyCaptionText(const HotkeyCaption& caption, const HotKeyTable& keys) {
  const std::string_view format = caption.format;
  const std::size_t at = format.find("%s");
  std::string text(format.substr(0, at));
  text += HotkeyText(keys.OfCommand(caption.command));
  text += format.substr(at + 2);
  return text;
}

namespace {

// A local static is built on first use, so the list exists even for a holder constructed during
// static initialisation.
std::vector<HotkeyCaptionHolder*>& Holders() {
  static std::vector<HotkeyCaptionHolder*> holders;
  return holders;
}

}  // namespace

HotkeyCaptionHolder::HotkeyCaptionHolder() { Holders().push_back(this); }

HotkeyCaptionHolder::~HotkeyCaptionHolder() { std::erase(Holders(), this); }

void HotkeyCaptionHolder::Relabel(const HotKeyTable& keys) {
  for (const HotkeyCaption& caption : HotkeyCaptionTable())
    SetHotkeyCaption(caption.format, HotkeyCaptionText(caption, keys));
}

void UpdateHotkeyCaptions(CommandTarget& target, const HotKeyTable& keys) {
  for (const HotkeyCaption& caption : HotkeyCaptionTable()) {
    target.SetHotkeyCaption(caption.format, HotkeyCaptionText(caption, keys));
  }
  // Over a copy: a holder made or gone while another relabels is no harm.
  const std::vector<HotkeyCaptionHolder*> holders = Holders();
  for (HotkeyCaptionHolder* holder : holders) holder->Relabel(keys);
  // Comes last, when the target has its new text for every format.
  target.ApplyViewHotkeyCaptions();
}

HotkeyFormatParts SplitHotkeyFormat(const char* format) {
  const std::string_view f = format;
  const std::size_t at = f.find("%s");
  const std::string_view head = f.substr(0, at);
  // "新闻 %s" gives the text "新闻" and 1 blank. A head of nothing but blanks gives an empty text,
  // with all of them counted.
  const std::size_t end = head.find_last_not_of(' ');
  HotkeyFormatParts parts;
  parts.text = std::string(head.substr(0, end == std::string_view::npos ? 0 : end + 1));
  parts.blanks = head.size() - parts.text.size();
  return parts;
}

bool CaptionShowsFormat(const std::string& caption, const HotkeyFormatParts& format) {
  // An empty text would be the start of every caption, so it matches none.
  if (format.text.empty() || caption.compare(0, format.text.size(), format.text) != 0) return false;
  // The text must end where the blanks start: "1分钟" is not "15分钟".
  return caption.size() == format.text.size() || caption[format.text.size()] == ' ';
}
