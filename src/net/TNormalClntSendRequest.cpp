/*
 * Encodes one request item and hands the packet to SendPacket, returning its result, or -1 when
 * the item cannot be encoded.
 */
#include <vector>

#include "net/InfoTrace.h"
#include "net/RequestEncoder.h"
#include "net/TNormalClnt.h"

int TNormalClnt::SendRequest(const REQITEM& item) {
  std::vector<BYTE> body;
  BYTE type = 0;
  const int length = EncodeRequest(item, &type, body);
  if (length < 0) {
    InfoTrace("请求无法编码 (SendRequest)");
    return -1;
  }
  const int sent = SendPacket(type, body.data(), length);
  if (sent < 0) InfoTrace("发送请求失败 (SendRequest)");
  return sent;
}
