// Pushed 120-byte records laid out by hand, and a main window that keeps a
// copy of every quote event it is sent.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "market/LiveQuotes.h"
#include "net/NetMessages.h"
#include "net/TRealDataClnt.h"
#include "platform/windows/Window.h"

namespace realtest {

// Builds a record by offset, starting from 120 zero bytes, so fields left unset read as zero. The
// setters return the record for chaining. They do not check offsets, so a field has to end at or
// before byte 120.
class Record {
 public:
  Record() : bytes_(120, '\0') {}
  Record& u8(int at, unsigned v) {
    bytes_[at] = static_cast<char>(v);
    return *this;
  }
  // Low byte first: 10000 is 0x2710 and is stored as 10 27. Bits above the lowest 16 are lost.
  Record& u16(int at, unsigned v) {
    bytes_[at] = static_cast<char>(v & 0xFF);
    bytes_[at + 1] = static_cast<char>(v >> 8);
    return *this;
  }
  Record& u32(int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(v >> (8 * i));
    return *this;
  }
  Record& f32(int at, float v) {
    // Copies the float as it lies in memory, so the layout is that of the machine running the
    // test.
    std::memcpy(&bytes_[at], &v, 4);
    return *this;
  }
  Record& text(int at, const std::string& s) {
    // Writes no closing zero. A shorter text is ended by the zero fill, while one that fills its
    // field runs straight into the next.
    std::memcpy(&bytes_[at], s.data(), s.size());
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

struct Book {
  std::uint32_t bid[5] = {};
  float bidVol[5] = {};
  std::uint32_t ask[5] = {};
  float askVol[5] = {};
};

struct Full {
  std::uint32_t high = 0, low = 0, last = 0;
  float volume = 0, amount = 0, current = 0;
  Book book;
  std::uint32_t tail = 0;
};

// +0 market, +4 high/low/last/volume/amount/current, +28 bids then asks, +108 code, +116 tail.
inline std::string FullQuote(int market, const std::string& code, const Full& f) {
  Record r;
  r.u16(0, market).u32(4, f.high).u32(8, f.low).u32(12, f.last).f32(16, f.volume).f32(20, f.amount).f32(24, f.current);
  for (int i = 0; i < 5; ++i) {
    // Five price and volume pairs of 8 bytes a side: bids fill 28 to 67 and asks 68 to 107, so the
    // last ask volume ends where the code begins at 108.
    r.u32(28 + i * 8, f.book.bid[i]).f32(32 + i * 8, f.book.bidVol[i]);
    r.u32(68 + i * 8, f.book.ask[i]).f32(72 + i * 8, f.book.askVol[i]);
  }
  r.text(108, code).u32(116, f.tail);
  return r.bytes();
}

// +0 N+5, +2 market, +6 high/low/last/volume/amount/current, +36 three u16, +56 code.
inline std::string PartialUpdate(int markets, int market, const std::string& code, std::uint32_t last, float volume,
                                 float current) {
  Record r;
  // The one price serves as high, low and last, and the amount at +22 stays zero. Codes above the
  // market count N mark the other record kinds: with 4 markets a partial update is 9, a patch 7, a
  // notice 6 and a flash 5.
  r.u16(0, markets + 5).u16(2, market).u32(6, last).u32(10, last).u32(14, last).f32(18, volume).f32(26, current);
  r.u16(36, 11).u16(38, 22).u16(40, 33).text(56, code);
  return r.bytes();
}

// +0 N+3, +2 market, +4 the 32-byte static block, +36 code.
inline std::string QuotePatch(int markets, int market, const std::string& code, std::uint32_t prevClose,
                              std::uint32_t prevSettle) {
  Record r;
  // The 777 at +20 is a fixed mark inside the static block.
  r.u16(0, markets + 3).u16(2, market).u32(4, prevClose).u32(8, prevSettle).u32(20, 777).text(36, code);
  return r.bytes();
}

// The first field stays zero and the minute follows: 10:00 is minute 600, stored as 58 02.
inline std::string ServerClockRecord(unsigned minuteOfDay) { return Record().u16(2, minuteOfDay).bytes(); }

// +0 N+1, +1 type, +2 id, +6 packed time, +10 title.
inline std::string NewsFlash(int markets, int type, std::uint32_t id, std::uint32_t time, const std::string& title) {
  Record r;
  // The title starts at 10 and may take the remaining 110 bytes. At full length no zero follows it
  // inside the record.
  r.u8(0, markets + 1).u8(1, type).u32(2, id).u32(6, time).text(10, title.substr(0, 110));
  return r.bytes();
}

inline std::string MessageNotice(int markets) { return Record().u16(0, markets + 2).bytes(); }

// +0 market byte, +2 10000 + code index, +6 the 108-byte advice record.
inline std::string Advice(int market, int codeIndex, std::uint32_t key) {
  // Only the first 8 bytes of the advice record matter less than its size: key at 6, text from 10,
  // and it ends at 114.
  return Record().u8(0, market).u16(2, 10000 + codeIndex).u32(6, key).text(10, "advice").bytes();
}

struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  RealEvent event;   // copied when the message carries a ring entry
  std::string text;  // the session record's text, the headline's title
};

// Copies message data while the message is being handled, because what the pointers refer to may
// be reused or freed afterwards. The handle is destroyed in this class's destructor, while its own
// WndProc can still take messages.
class MainWindow : public platform::Window {
 public:
  MainWindow() { CreateHandle(platform::WindowParams{}); }
  ~MainWindow() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_REALTIME_EVENT || msg == UM_SERVER_DISCONNECTED || msg == UM_NEWS_HEADLINE || msg == UM_SERVER_DATA) {
      Seen s{msg, wParam, lParam, RealEvent{}, {}};
      // The clock event is left out because its lParam is not used as a pointer to an event.
      if (msg == UM_REALTIME_EVENT && wParam != kRealEventClock) s.event = *reinterpret_cast<RealEvent*>(lParam);
      if (msg == UM_SERVER_DISCONNECTED && wParam == kDisconnectKicked && lParam) {
        // The text begins 20 bytes into the session record and must be copied before the record is
        // freed on the next line. The receiver of this message owns the record.
        s.text = reinterpret_cast<const char*>(lParam) + 20;
        FreeSessionRecord(lParam);
      }
      if (msg == UM_NEWS_HEADLINE) s.text = reinterpret_cast<const char*>(lParam) + 12;
      seen.push_back(s);
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  // Matches both values exactly and gives copies in order of arrival, so a test can check counts
  // as well as sequence.
  std::vector<Seen> Of(UINT msg, WPARAM wParam) const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.msg == msg && s.wParam == wParam) out.push_back(s);
    return out;
  }
  std::vector<Seen> seen;
};

}  // namespace realtest
