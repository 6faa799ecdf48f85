/*
 * Keeps orders that an exchange refused as not yet open, and sends them once it opens. The order
 * book and Pending.dat hold the same set: LoadOpeningOrders fills the book from the file after
 * checking each record, and SaveOpeningOrders writes the book's kept orders back after a change.
 * SendOpeningOrders takes an order out of both before it calls the library, and puts it back when
 * the refusal says the exchange is still closed. Kept orders share model_.orders with the
 * account's other orders, so an insertion has to respect the OrderRefLess sorting of that vector.
 */
#include "trade/OpeningOrders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/OrderRecordText.h"
#include "trade/TradeEventHandler.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"

using autoorder::FieldView;
using autoorder::GbkFormat;

namespace {

bool isKept(const CKaloOrderField& o) { return o.Status == tradecode::kOpeningTrigger; }

// A record of Pending.dat becomes a live order at the next open: only a kept
// order with a contract, known codes, a volume above 0 and a sound price may.
bool isSaneKeptOrder(const CKaloOrderField& o) {
  // strnlen returns the full width when a field has no terminating zero, so n < width refuses such
  // a field before later code reads it as a string.
  const auto terminated = [](const char* field, std::size_t width) {
    const std::size_t n = strnlen(field, width);
    return n > 0 && n < width;
  };
  const char direction = tradecode::DirectionOf(o.Direction);
  // A market or best-price order may carry price 0, but a limit order needs more than 0.0001.
  // Volumes 1 and 100000 pass, 0 and 100001 are refused.
  return isKept(o) && terminated(o.InstrumentID, sizeof o.InstrumentID) &&
         terminated(o.ExchangeID, sizeof o.ExchangeID) && terminated(o.OrderRef, sizeof o.OrderRef) &&
         (direction == tradecode::kBuy || direction == tradecode::kSell) && o.OffsetFlag >= '0' &&
         o.OffsetFlag <= '4' &&
         (o.PriceKind == tradecode::kMarketPrice || o.PriceKind == tradecode::kLimitPrice ||
          o.PriceKind == tradecode::kBestPrice) &&
         o.Volume >= 1 && o.Volume <= kMaxKeptVolume && std::isfinite(o.Price) && o.Price >= 0 && o.Price <= 1e9 &&
         (o.PriceKind != tradecode::kLimitPrice || o.Price > 0.0001);
}

void warn(const char* utf8) { MessageBox(TradeMessageOwner(), utf8, "错误", MB_OK | MB_ICONWARNING); }

// Appending to the book; false when memory runs out (the book is left as it was).
bool append(std::vector<CKaloOrderField>& book, const CKaloOrderField& order) {
  try {
    book.push_back(order);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool IsNotOpenYetText(std::string_view gbkText) {
  return autoorder::ContainsText(gbkText, "未处于开盘状态") || autoorder::ContainsText(gbkText, "不是交易时间");
}

// "closed Server message: x" gives "closed " with its blank, and a text without the marker comes
// back whole.
std::string CutServerMessage(std::string_view text) {
  const auto at = text.find("Server message:");
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

OpeningOrders::OpeningOrders(TradeSessionModel& model, const TradeEventLog& log, AutoOrderPanel& panel,
                             std::string dataPrefix)
    : model_(model), log_(log), panel_(panel), dataPrefix_(std::move(dataPrefix)) {}

std::string OpeningOrders::accountFile(const char* name) const {
  return AccountFilePath(dataPrefix_, model_.investorId, name);
}

std::string OpeningOrders::PendingPath() const { return accountFile("Pending.dat"); }

bool OpeningOrders::HasOpeningOrders() const { return std::any_of(model_.orders.begin(), model_.orders.end(), isKept); }

void OpeningOrders::LoadOpeningOrders() {
  auto& book = model_.orders;
  // The old kept orders go before the path is tested, so an account without a file ends up with
  // none instead of those loaded earlier.
  book.erase(std::remove_if(book.begin(), book.end(), isKept), book.end());
  const std::string path = PendingPath();
  if (path.empty()) return;
  const auto fd = platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return;
  char magic[kPendingMagicSize] = {};
  // A file shorter than the magic counts as another version, just like one with different first
  // bytes.
  const bool current = platform::ReadAll(fd, magic, sizeof magic) == sizeof magic &&
                       std::memcmp(magic, kPendingMagic, kPendingMagicSize) == 0;
  int refused = 0;
  if (current) {
    CKaloOrderField record{};
    // A record cut short at the end of the file gives a short read and ends the loop, so half a
    // record is not used.
    while (platform::ReadAll(fd, &record, sizeof record) == sizeof record) {
      // Records of any other state (or damaged ones) never join the book as live orders.
      if (!isSaneKeptOrder(record)) {
        ++refused;
        continue;
      }
      if (!append(book, record)) {
        log_.TradeLog(0, platform::GBK("2|内存不足，部分开盘触发单未能读入"));
        warn("内存不足，部分开盘触发单未能读入。  ");
        break;
      }
    }
  }
  // The handle is closed before the branch below deletes and rewrites the same path.
  platform::CloseFileHandle(fd);
  if (refused > 0) log_.TradeLog(0, GbkFormat("2|开盘触发单文件有%i条无效记录，未读入", refused));
  // The records were appended at the end of the book, so it is sorted again by reference.
  std::stable_sort(book.begin(), book.end(), OrderRefLess);
  // No record was read in this case and the old kept orders are gone, so the save writes the magic
  // alone.
  if (!current) {
    platform::DeleteFilePath(path);
    SaveOpeningOrders();
  }
}

// The result is true only after the magic, every kept order and the commit have succeeded. An
// empty path gives false without a message, and the snapshot and the chart notice follow in every
// case.
bool OpeningOrders::SaveOpeningOrders() {
  const std::string path = PendingPath();
  bool saved = false;
  if (!path.empty()) {
    platform::SaveFile file(path);
    if (!file.open()) {
      // The trader must know: a kept order that cannot be written off may be sent again.
      log_.TradeLog(0, platform::GBK("2|写文件失败，开盘触发单无法保存"));
      warn("写文件失败，开盘触发单无法保存。  ");
    } else {
      bool ok = file.write(kPendingMagic, kPendingMagicSize);
      if (!ok) {
        log_.TradeLog(0, platform::GBK("2|写文件失败，开盘触发单无法保存"));
        warn("写文件失败，开盘触发单无法保存。  ");
      } else {
        for (const auto& o : model_.orders) {
          if (isKept(o) && !file.write(&o, sizeof o)) {
            ok = false;
            break;
          }
        }
        // A failed write skips the commit, so an incomplete set of orders is not put in place of
        // the old file.
        if (ok && !file.commit()) ok = false;
        if (!ok) {
          log_.TradeLog(0, platform::GBK("2|写文件失败，开盘触发单未能全部保存"));
          warn("写文件失败，开盘触发单未能全部保存。  ");
        }
        saved = ok;
      }
    }
  }
  LogSnapshot();
  panel_.TradeMarksChanged();
  return saved;
}

void OpeningOrders::LogSnapshot() const {
  LogOpeningOrders(log_, model_.orders.data(), static_cast<int>(model_.orders.size()));
}

void OpeningOrders::DropCancelledOpeningOrders() {
  auto& book = model_.orders;
  bool removed = false;
  // The index moves on only when nothing was erased, because an erase brings the next record to
  // the same index.
  for (std::size_t i = 0; i < book.size();) {
    const CKaloOrderField& o = book[i];
    if (!isKept(o) || o.SubStatus != '1') {
      ++i;
      continue;
    }
    // The line is logged before the erase, since o refers to the record that is about to go.
    log_.TradeLog(3008, GbkFormat("2||%s|%s|%.3f|%c|%c|%c|%i", std::string(FieldView(o.OrderRef)).c_str(),
                                  std::string(FieldView(o.InstrumentID)).c_str(), o.Price,
                                  tradecode::DirectionOf(o.Direction), o.OffsetFlag, o.HedgeFlag, o.Volume));
    book.erase(book.begin() + static_cast<long>(i));
    removed = true;
  }
  if (removed) {
    panel_.OrdersChanged();
    SaveOpeningOrders();
  }
}

void OpeningOrders::SendOpeningOrders(std::string_view exchange) {
  if (!model_.automationActive) return;
  auto& dll = TraderDll();
  if (dll.OrderInsert == nullptr) return;
  auto& book = model_.orders;
  bool removed = false;
  bool otherError = false;
  // A failed save shows a box whose loop lets pushes move the book: the
  // orders to send are taken first and each is found again before it goes.
  std::vector<CKaloOrderField> toSend;
  for (const CKaloOrderField& o : book) {
    if (isKept(o) && (exchange.empty() || autoorder::EqualsNoCase(FieldView(o.ExchangeID), exchange)))
      toSend.push_back(o);
  }
  // Puts an order back before the first record that sorts after it, so the book stays sorted
  // without a full sort.
  auto keepAgain = [&book](const CKaloOrderField& o) {
    const auto at =
        std::find_if(book.begin(), book.end(), [&o](const CKaloOrderField& b) { return OrderRefLess(o, b); });
    book.insert(at, o);
  };
  for (const CKaloOrderField& o : toSend) {
    const int i = FindBookOrder(book, o);
    if (i < 0) continue;  // deleted meanwhile
    // The order leaves Pending.dat before it is sent: when the file cannot
    // be written, it stays kept and unsent, or the next login would send it
    // a second time. The save has told the trader.
    book.erase(book.begin() + i);
    if (!SaveOpeningOrders()) {
      keepAgain(o);  // the file still holds it
      // The orders after this one stay kept as well, since their removal could not be written
      // either. Those sent earlier in the loop stay sent.
      break;
    }
    removed = true;
    const std::string ref(FieldView(o.OrderRef));
    const std::string contract(FieldView(o.InstrumentID));
    const std::string exchangeId(FieldView(o.ExchangeID));
    const char direction = tradecode::DirectionOf(o.Direction);
    log_.TradeLog(3008,
                  GbkFormat("7|%s|%s|%s|%.3f|%c|%c|%c|%i", platform::GBK(exchange.empty() ? "登录后" : "自动").c_str(),
                            ref.c_str(), contract.c_str(), o.Price, direction, o.OffsetFlag, o.HedgeFlag, o.Volume));
    char text[kOrderTextSize] = {};
    const std::string request = GbkFormat("%s|%c|%c|%c|%.3f|%i|自动", contract.c_str(), direction, o.OffsetFlag,
                                          o.HedgeFlag, o.Price, o.Volume);
    log_.TradeLog(3011, request);
    platform::GbkCopyToField(request, text, sizeof text);
    // The library is told kOrderRefSize, three bytes less than the array holds, and the last byte
    // is set to zero before the text is read.
    char newRef[kOrderRefSize + 3] = {};
    // The text buffer works both ways: the request goes in, and after a nonzero result the error
    // text is read from it.
    const int result = dll.OrderInsert(contract.c_str(), exchangeId.c_str(), o.Price, o.Volume, direction, o.OffsetFlag,
                                       o.HedgeFlag, newRef, kOrderRefSize, text, sizeof text);
    if (result != 0) {
      text[sizeof text - 1] = 0;
      const std::string error = CutServerMessage(text);
      log_.TradeLogPair(3012, "1||", error);
      if (IsNotOpenYetText(error)) {
        log_.TradeLog(0, platform::GBK("0|开盘触发单下单出错，席位仍未开盘"));
        // Still not open: kept for the next open, in the book and the file again.
        keepAgain(o);
        SaveOpeningOrders();
        continue;
      }
      // Any other refusal leaves the order out of the book and the file. One box after the loop
      // reports such errors together, so the remaining orders are tried first.
      otherError = true;
    } else {
      newRef[sizeof newRef - 1] = 0;
      log_.TradeLogPair(3012, "0|", newRef);
      NoteOrderAccepted(model_, newRef);
    }
  }
  if (removed) panel_.OrdersChanged();
  if (otherError) warn("开盘触发执行完毕但有错误发生，请至“事件日志”中查看原因。  ");
}

// Returns the stored number and writes back the next one: the first call gives 10000001 and stores
// 10000002. Without an account path nothing is stored and each call gives 10000001.
unsigned OpeningOrders::NextOpeningOrderNumber() {
  const std::string consign = accountFile("Consign.ini");
  const unsigned number =
      consign.empty() ? 10000001u : GetPrivateProfileInt("Config", "Pending", 10000001, consign.c_str());
  if (!consign.empty())
    WritePrivateProfileString("Config", "Pending", std::to_string(number + 1u).c_str(), consign.c_str());
  return number;
}
