/*
 * Makes up a day's news, notices and messages in the constructor and serves them from memory. News
 * items are stored with ascending ids from 1, an order headlines() relies on when it walks
 * forwards or backwards. The lookups hand out pointers into vectors that stay unchanged after
 * construction.
 */
#include "quoteserver/NewsDesk.h"

#include "quoteserver/PackedDate.h"
#include "quoteserver/SplitMix.h"

namespace quoteserver {
namespace {

std::uint32_t dateTimeWord(std::uint32_t packed, int hhmm) {
  // Month * 100 + day: 15 September at 09:30 gives 915 in the low bits and 930 above them. The 12
  // high bits are enough for the time, since 2359 is below 4096.
  const std::uint32_t mmdd = static_cast<std::uint32_t>(PackedDate::month(packed) * 100 + PackedDate::day(packed));
  return mmdd | static_cast<std::uint32_t>(hhmm) << 20;
}

}  // namespace

NewsDesk::NewsDesk(std::uint64_t seed, std::uint32_t today) {
  static const char* const kSubjects[] = {"白糖", "沪铜", "股指", "国债", "螺纹钢", "原油", "黄金", "棉花"};
  static const char* const kEvents[] = {"早盘震荡走高", "午后窄幅整理", "夜盘小幅回落",     "持仓量继续增加",
                                        "现货报价上调", "库存环比下降", "交易所调整保证金", "主力合约换月"};
  SplitMix rng(seed ^ 0x6E657773ull);
  for (std::uint32_t id = 1; id <= 40; ++id) {
    NewsItem n;
    n.id = id;
    // Types run from 1 to 4, which leaves 0 free to mean any type in headlines().
    n.type = static_cast<std::uint8_t>(1 + id % 4);
    // Items are 9 minutes apart: id 1 falls at 08:09 and id 40 at 14:00.
    const int minute = 8 * 60 + static_cast<int>(id) * 9;
    n.dateTimeWord = dateTimeWord(today, minute / 60 * 100 + minute % 60);
    n.title = std::string(kSubjects[rng.range(0, 7)]) + kEvents[rng.range(0, 7)] + "（" + std::to_string(id) + "）";
    n.text =
        n.title + "\r\n\r\n    本报讯：" + n.title + "，市场人士认为短期仍以区间波动为主，建议投资者控制仓位。\r\n";
    news_.push_back(std::move(n));
  }
  for (int e = 0; e < 5; ++e) {
    for (int k = 1; k <= 3; ++k) {
      ExchangeNotice x;
      x.exchange = static_cast<std::uint8_t>(e);
      x.name = "N" + std::to_string(e) + "_" + std::to_string(k) + ".txt";
      x.title = "关于调整交易保证金比例的通知（第" + std::to_string(k) + "号）";
      // The first two notices of an exchange are timed 10:00 and 11:00, the third 23:59.
      x.dateTimeWord = dateTimeWord(today, k == 3 ? 2359 : 900 + k * 100);
      x.text = x.title + "\r\n各会员单位：经研究决定，自下一交易日起调整部分合约的交易保证金比例。\r\n";
      notices_.push_back(std::move(x));
    }
  }
  systemMessages_ = "系统消息：今晚二十二点进行例行维护，届时行情服务短暂中断。\r\n";
  instantMessages_ = "即时消息：网络繁忙，行情可能延迟，请耐心等待。\r\n";
}

const NewsItem* NewsDesk::find(std::uint32_t id) const {
  for (const NewsItem& n : news_)
    if (n.id == id) return &n;
  return nullptr;
}

std::vector<const NewsItem*> NewsDesk::headlines(int type, std::uint32_t id, bool older, std::size_t batch) const {
  std::vector<const NewsItem*> out;
  // Both directions include the given id: from 10 with batch 3 and type 0, older gives 10, 9, 8
  // and newer gives 10, 11, 12.
  if (older) {
    for (auto it = news_.rbegin(); it != news_.rend() && out.size() < batch; ++it)
      if (it->id <= id && (type == 0 || it->type == type)) out.push_back(&*it);
  } else {
    for (const NewsItem& n : news_)
      if (n.id >= id && (type == 0 || n.type == type) && out.size() < batch) out.push_back(&n);
  }
  return out;
}

std::vector<const ExchangeNotice*> NewsDesk::notices(int exchange) const {
  std::vector<const ExchangeNotice*> out;
  for (const ExchangeNotice& n : notices_)
    if (n.exchange == exchange) out.push_back(&n);
  return out;
}

const ExchangeNotice* NewsDesk::notice(int exchange, const std::string& name) const {
  for (const ExchangeNotice& n : notices_)
    if (n.exchange == exchange && n.name == name) return &n;
  return nullptr;
}

}  // namespace quoteserver
