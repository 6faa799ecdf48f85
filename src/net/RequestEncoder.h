// Turns a request item into the wire type and body of its packet. One encoder
// for the queued requests and the blocking exchanges of the login and the
// start-up downloads. Numbers are little-endian; a code goes into an 8-byte
// field, NUL-terminated and zero-filled. Any thread.
#pragma once

#include <vector>

#include "net/REQITEM.h"

inline constexpr int kMaxRequestBodyBytes = 8182;
inline constexpr int kLoginInfoSize = 528;

// The body of the item, and its wire type in *type. -1 (nothing encoded) for
// a kind without a packet, a ranking column the server has no column for, or
// a body over 8182 bytes.
int EncodeRequest(const REQITEM& item, BYTE* type, std::vector<BYTE>& body);

// The server's column for a report column of a ranking, or -1.
int RankingServerColumn(int reportColumn);

// The reply type that completes a queued kind, or -1 when the kind is never
// queued. A reply of type 2 completes any kind.
int CompletingReplyType(BYTE kind);
