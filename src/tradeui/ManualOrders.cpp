/*
 * Turns the entry of an order panel into an order for the trade library. PlaceManualOrder looks up
 * the contract, prices and checks the entry, asks for confirmation unless an option or the panel
 * waives it, and sends the order. A refusal that says the market is not open yet can end in
 * keepForOpen, which stores the order in the session model instead. PlaceAutoOffsetOrder splits
 * one volume into closing and opening parts and passes each through PlaceManualOrder. Texts for
 * boxes are UTF-8, while log lines and library replies are GBK, so strings are converted where the
 * two meet.
 */
#include "tradeui/ManualOrders.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "controls/PlainNumbers.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeBridgeApi.h"
#include "trade/TradeEventHandler.h"
#include "trade/TraderDll.h"

namespace tradeui {

using platform::GBK;

namespace {

const char* OffsetName(char offset) { return offset == '0' ? "开仓" : offset == '3' ? "平今" : "平仓"; }
const char* HedgeName(char hedge) { return hedge == '2' ? "套利" : hedge == '3' ? "保值" : "投机"; }

// The text is GBK bytes, so each phrase is converted before the search; the UTF-8 form would not
// match.
bool HasAny(const std::string& gbk, std::initializer_list<const char*> utf8) {
  for (const char* s : utf8) {
    if (gbk.find(GBK(s)) != std::string::npos) return true;
  }
  return false;
}

constexpr const char* kCloseAdvice =
    "\r\n\r\n\r\n解决方法：\r\n1. 如持仓数量显示不正确，请在持仓列表中点击鼠标右键，选择“刷新”；\r\n2. "
    "对于上海期货交易所合约，今仓请使用“平今”，昨仓请使用“平仓”；\r\n3. 登录交易时，电信用户请选择电信站点，"
    "联通用户请选择联通站点。";

}  // namespace

// The comparison stops at the field's width, so a code that fills the field without a terminator
// is still read within bounds. The size test refuses a longer code that agrees only in its first
// bytes. The result points into the table and is good only while the table stays unchanged.
const CContractInfo* FindContract(const std::vector<CContractInfo>& table, const std::string& code) {
  if (code.empty()) return nullptr;
  for (const CContractInfo& c : table) {
    if (strncasecmp(c.InstrumentID, code.c_str(), sizeof c.InstrumentID) == 0 && code.size() <= sizeof c.InstrumentID)
      return &c;
  }
  return nullptr;
}

// Today's lots go first, then older ones, and what is left opens. Volume 10 with today 3 and older
// 4 gives ('3', 3), ('1', 4), ('0', 3); volume 2 gives only ('3', 2). A count of zero or below is
// skipped, so every order in the result has at least one lot.
std::vector<std::pair<char, int>> AutoOffsetSplit(int volume, int today, int older) {
  std::vector<std::pair<char, int>> out;
  int v = volume;
  if (today > 0 && v > 0) {
    out.emplace_back('3', std::min(today, v));
    v -= std::min(today, v);
  }
  if (older > 0 && v > 0) {
    out.emplace_back('1', std::min(older, v));
    v -= std::min(older, v);
  }
  if (v > 0) out.emplace_back('0', v);
  return out;
}

ManualOrders::ManualOrders(TradeSessionModel& model, const TradeEventLog& log, OpeningOrders& opening,
                           const TradeOptions& options, OrderPanelAccess& panel, HWND owner)
    : model_(model), log_(log), opening_(opening), options_(options), panel_(panel), owner_(owner) {}

int ManualOrders::box(const std::string& text, const char* caption, UINT type) {
  return ::MessageBox(owner_, text, caption, type | MB_TOPMOST);
}

int ManualOrders::PlaceManualOrder(bool buy, char offset, int volume) {
  const OrderEntry entry = panel_.Entry();
  const CContractInfo* found = FindContract(model_.contracts, entry.contract);
  if (found == nullptr) return 0;
  const CContractInfo contract = *found;  // the table may change under a box
  // The record's text fields may be full without a terminator, hence the bounded length.
  const std::string code(contract.InstrumentID, strnlen(contract.InstrumentID, sizeof contract.InstrumentID));
  const std::string exchange(contract.ExchangeID, strnlen(contract.ExchangeID, sizeof contract.ExchangeID));

  int decimals = 2;
  const OrderQuote quote = panel_.QuoteOf(contract.Item, &decimals);
  PricingInput in;
  in.text = entry.priceText;
  in.market = entry.market;
  in.buy = buy;
  in.tick = contract.PriceTick;
  in.decimals = decimals;
  in.useLastClose = options_.useLastClose;
  in.manualOffset = options_.manualOffset;
  in.autoAdjustPrice = options_.autoAdjustPrice;
  const PricingResult priced = ResolveOrderPrice(in, quote);
  if (!priced.ok) {
    box(priced.message, "下单出错", MB_ICONWARNING);
    panel_.Refocus();
    return 0;
  }
  const double price = priced.price;
  if (options_.expressOrder) panel_.ShowExpressWarning();

  // A volume outside the up-down's range is refused, never turned into
  // another number of lots: an empty field is no order of one lot, and 99999
  // no order of 32767.
  int panelVolume = 0;
  const bool plain = controls::ParsePlainCount(entry.volumeText, &panelVolume);
  // A volume passed by the caller wins over the panel's, but must fit the same range.
  const int sent = volume != 0 ? volume : panelVolume;
  if ((volume == 0 && !plain) || sent < entry.volumeMin || sent > entry.volumeMax) {
    char text[96];
    std::snprintf(text, sizeof text, "下单数量应在 %i 到 %i 手之间。  ", entry.volumeMin, entry.volumeMax);
    box(text, "下单出错", MB_ICONWARNING);
    panel_.Refocus();
    return 0;
  }
  // Writes back the panel's own number, not the lots sent, so the parts of a split order don't
  // overwrite the total the user typed.
  if (plain && panelVolume >= entry.volumeMin && panelVolume <= entry.volumeMax) panel_.SetVolume(panelVolume);
  const char hedge = entry.hedge;
  const char direction = buy ? '0' : '1';

  // Logged before the offset is adjusted and before the user confirms, so a 3011 line shows what
  // was asked for, not that an order went out.
  log_.TradeLog(3011,
                FormatLogText(GBK("%s|%c|%c|%c|%.3f|%i|手动"), code.c_str(), direction, offset, hedge, price, sent));
  // From here on '1' replaces '3' for such an exchange: in the question, the library call and a
  // kept order alike.
  if (offset == '3' && !panel_.ExchangeUsesCloseToday(exchange)) {
    log_.TradeLog(0, FormatLogText(GBK("0|市场%s无需使用平今，以平仓代替"), exchange.c_str()));
    offset = '1';
  }
  if (!options_.expressOrder && !entry.oneClick) {
    char text[512];
    // A negative price stands for a market order.
    if (price < 0) {
      std::snprintf(text, sizeof text, "%s %s %s %i手 价格: 市价（任意价），%s，确认吗？  ", code.c_str(),
                    buy ? "买入" : "卖出", OffsetName(offset), sent, HedgeName(hedge));
    } else {
      std::snprintf(text, sizeof text, "%s %s %s %i手 价格: %.3f，%s，确认吗？  ", code.c_str(), buy ? "买入" : "卖出",
                    OffsetName(offset), sent, price, HedgeName(hedge));
    }
    const int answer = box(text, "确认", MB_YESNO | MB_ICONQUESTION);
    panel_.Refocus();
    if (answer != IDYES) {
      log_.TradeLog(0, GBK("0|用户放弃下单"));
      return 0;
    }
  }

  char ref[kOrderRefSize] = {};
  char reply[kOrderTextSize] = {};
  const std::string preset = GBK("手工下单");
  // The reply starts with a preset text, so the error box has something to say when the library
  // function is absent or writes nothing. The copy leaves room for the terminator.
  std::memcpy(reply, preset.data(), std::min(preset.size(), sizeof reply - 1));
  auto& dll = TraderDll();
  const int r = dll.OrderInsert == nullptr ? -1
                                           : dll.OrderInsert(code.c_str(), exchange.c_str(), price, sent, direction,
                                                             offset, hedge, ref, sizeof ref, reply, sizeof reply);
  // Terminated here in case the library filled a buffer to its last byte.
  ref[sizeof ref - 1] = '\0';
  reply[sizeof reply - 1] = '\0';
  if (r == 0) {
    NoteOrderAccepted(model_, ref);
    log_.TradeLogPair(3012, "0|", ref);
    return 1;
  }
  std::string text = CutServerMessage(reply);
  log_.TradeLogPair(3012, "1||", text);
  // The advice on closing is added only to closing orders whose refusal speaks of too many lots.
  if ((offset == '1' || offset == '3') &&
      HasAny(text, {"过平仓", "超过可平仓数量", "超过可平今数量", "大于可平仓数量", "超过可平数量"}))
    text += GBK(kCloseAdvice);
  int result = 0;
  // autopending1 decides what follows a not-open-yet refusal: 2 just shows the error, 1 keeps the
  // order without asking, and other values ask first. The result stays 0 unless keepForOpen stores
  // the order.
  if (options_.autopending1 == 2 || !IsNotOpenYetText(text)) {
    box(platform::GbkToUtf8(text), "错误", MB_ICONWARNING);
  } else {
    text += GBK("\r\n\r\n是否将该委托保存，待开盘后自动发出？");
    if (options_.autopending1 == 1 || box(platform::GbkToUtf8(text), "下单出错", MB_YESNO | MB_ICONQUESTION) == IDYES) {
      // keepForOpen marks a market order by price 0, so the negative price is converted here.
      result = keepForOpen(contract, buy, offset, hedge, price < 0 ? 0 : price, sent);
    }
  }
  panel_.RefocusTradePanel();
  return result;
}

int ManualOrders::keepForOpen(const CContractInfo& c, bool buy, char offset, char hedge, double price, int volume) {
  // Zeroed first, so the shorter texts copied in below end in a terminator.
  CKaloOrderField o{};
  std::memcpy(o.ExchangeID, c.ExchangeID, sizeof o.ExchangeID);
  std::memcpy(o.InstrumentID, c.InstrumentID, sizeof o.InstrumentID);
  const std::string note = GBK("开盘后自动申报");
  std::memcpy(o.Note, note.data(), std::min(note.size(), sizeof o.Note - 1));
  const unsigned number = opening_.NextOpeningOrderNumber();
  std::snprintf(o.OrderRef, sizeof o.OrderRef, "%u", number);
  o.Direction = buy ? '0' : '1';
  o.OffsetFlag = offset;
  o.HedgeFlag = hedge;
  o.SubStatus = '0';
  o.Status = 'p';
  // Price 0 is stored as kind '1', a market order, and other prices as kind '2'.
  o.PriceKind = price != 0 ? '2' : '1';
  o.Price = price;
  o.Volume = volume;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::snprintf(o.InsertTime, sizeof o.InsertTime, "%02u:%02u:%02u", unsigned(local.tm_hour), unsigned(local.tm_min),
                unsigned(local.tm_sec));
  try {
    // If memory runs out, push_back leaves the list as it was, so the order is reported as not
    // kept and nothing is saved.
    model_.orders.push_back(o);
  } catch (const std::bad_alloc&) {
    log_.TradeLog(0, GBK("2|内存不足，添加开盘触发单失败"));
    box("内存不足，保存委托失败。  ", "错误", MB_ICONERROR);
    return 0;
  }
  log_.TradeLog(3008, FormatLogText(GBK("0|手动|%s|%s|%.3f|%c|%c|%c|%i"), o.OrderRef, o.InstrumentID, price,
                                    o.Direction, offset, hedge, volume));
  // Sorted before saving and before the panel is told, so both work from the final order of the
  // list. Entries that compare equal keep their places.
  std::stable_sort(model_.orders.begin(), model_.orders.end(), OrderRefLess);
  opening_.SaveOpeningOrders();
  panel_.OrdersChanged();
  return 1;
}

void ManualOrders::PlaceAutoOffsetOrder(bool buy, const std::vector<InvestorPosition_Lite>& positions) {
  const OrderEntry entry = panel_.Entry();
  // The split orders carry their own lots: a volume that is not a plain count
  // is refused here, as the single order refuses it.
  int volume = 0;
  if (!controls::ParsePlainCount(entry.volumeText, &volume) || volume < entry.volumeMin || volume > entry.volumeMax) {
    char text[96];
    std::snprintf(text, sizeof text, "下单数量应在 %i 到 %i 手之间。  ", entry.volumeMin, entry.volumeMax);
    box(text, "下单出错", MB_ICONWARNING);
    panel_.Refocus();
    return;
  }
  // Buying closes positions of direction '3', selling those of direction '2'.
  const char opposite = buy ? '3' : '2';
  int today = 0, older = 0;
  for (const InvestorPosition_Lite& p : positions) {
    if (p.direction != opposite || std::strncmp(p.contract, entry.contract.c_str(), sizeof p.contract) != 0 ||
        entry.contract.size() > sizeof p.contract)
      continue;
    // Of several entries of one kind the last one in the book counts.
    (p.kind == positionkind::kToday ? today : older) = p.volume - p.frozenVolume;
  }
  // The split is worked out once from the positions passed in. Each part is priced, confirmed and
  // sent by itself; the first that returns 0 stops the rest, but parts already sent stay sent.
  // Where the exchange does not use close-today, the '3' part still goes out as its own order,
  // with offset '1'.
  for (const auto& [offset, lots] : AutoOffsetSplit(volume, today, older)) {
    if (PlaceManualOrder(buy, offset, lots) == 0) return;
  }
}

}  // namespace tradeui
