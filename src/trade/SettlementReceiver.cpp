#include "trade/SettlementReceiver.h"

#include "platform/text/GbkCodec.h"

namespace {
SettlementReceiver* g_receiver = nullptr;
}

void SetSettlementReceiver(SettlementReceiver* receiver) { g_receiver = receiver; }
SettlementReceiver* CurrentSettlementReceiver() { return g_receiver; }

bool IsStatementMissingText(const std::string& gbk) {
  static const std::string unpublished = platform::GBK("未发布"), ungenerated = platform::GBK("未生成");
  return gbk.find(unpublished) != std::string::npos || gbk.find(ungenerated) != std::string::npos;
}
