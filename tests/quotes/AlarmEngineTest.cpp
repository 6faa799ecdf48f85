// The alarm engine: its file in both layouts and hostile forms, the firing
// rules per limit, the sound queues, and the sound thread over the
// platform's recording sound host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "QuoteTestEnv.h"
#include "core/EAutoLock.h"
#include "platform/shell/ShellHost.h"
#include "platform/windows/WinMessages.h"
#include "quotes/AlarmEngine.h"
#include "quotes/AlarmFile.h"

namespace {

using namespace quotes;
using quotestest::QuoteEnv;

// Gives the four bytes as they lie in memory, which is how the file stores its numbers.
std::string U32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string F32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// Works both ways: short text is filled up with zero bytes, longer text is cut to the width.
std::string Padded(const std::string& text, std::size_t width) {
  std::string out = text;
  out.resize(width, '\0');
  return out;
}
// One record laid by hand: folder (9), code (7), five limits, and for
// version 4 the sound path (260).
std::string Record(const std::string& folder, const std::string& code, const float (&limits)[5],
                   const std::string* sound) {
  // The sizes used throughout follow from this: 9 + 7 + 5 x 4 = 36 bytes for version 3, and 36 +
  // 260 = 296 for version 4.
  std::string r = Padded(folder, 9) + Padded(code, 7);
  for (float f : limits) r += F32(f);
  if (sound != nullptr) r += Padded(*sound, 260);
  return r;
}
// A limit that is off is stored as NaN. It equals nothing, not even itself, so tests must ask with
// isnan or compare raw bytes.
const float kOff = AlarmLimitOff();

// ---------------------------------------------------------------- the file codec

TEST(AlarmFile, WritesVersionFourByteForByte) {
  AlarmFileRecord a;
  a.folder = "sh";
  a.code = "600000";
  const float limits[5] = {3500.0f, kOff, kOff, 1000.0f, kOff};
  std::memcpy(a.limits, limits, sizeof limits);
  a.sound = "C:\\ding.wav";
  AlarmFileRecord b;
  // Nine bytes hold eight characters and the terminator, so "toolongf" is what remains.
  b.folder = "toolongfolder";  // cut to its field, still terminated
  b.code = "cu13010";          // fills the field: kept whole, no terminator
  std::memcpy(b.limits, limits, sizeof limits);
  const std::string bytes = EncodeAlarmFile(kAlarmSoundOption | kAlarmPopupOption, {a, b});
  const std::string sound = "C:\\ding.wav";
  // The flags are 3 because both options are passed. The second alarm has no sound, so its path is
  // laid as 260 zero bytes; the record must keep its full length even then.
  const std::string expected = "VXAS04" + U32(3) + Record("sh", "600000", limits, &sound) +
                               Record("toolongf", "cu13010", limits, nullptr) + std::string(260, '\0');
  EXPECT_EQ(bytes, expected);
  // Save and reload keep the whole code, so the alarm stays on its instrument.
  EXPECT_EQ(DecodeAlarmFile(bytes)->records[1].code, "cu13010");
  b.code = "cu130100";  // longer than the field: cut to its width
  EXPECT_EQ(DecodeAlarmFile(EncodeAlarmFile(0, {b}))->records[0].code, "cu13010");
}

TEST(AlarmFile, ReadsBothLayoutsAndRefusesHostileFiles) {
  const float limits[5] = {1.5f, 0.5f, kOff, kOff, 7.0f};
  const std::string s = "x.wav";
  const std::string v3 =
      "VXAS03" + U32(1) + Record("sh", "600000", limits, nullptr) + Record("sf", "cu1301", limits, nullptr);
  const std::string v4 = "VXAS04" + U32(2) + Record("sh", "600000", limits, &s);
  struct Case {
    const char* what;
    std::string bytes;
    bool read;
    int version;
    bool hasFlags;
    std::uint32_t flags;
    std::size_t records;
  };
  // A version 4 record of 296 bytes without a single zero, so no text field finds its end inside
  // the record.
  std::string unterminated = "VXAS04" + U32(3) + std::string(296, 'A');
  std::string many = "VXAS03" + U32(3);
  for (int i = 0; i < 150; ++i) many += Record("sh", "600000", limits, nullptr);
  // Reading separates a refused file from an empty one: a wrong or short magic gives nothing at
  // all, while a good magic without records gives an empty list. Flags count just when at least
  // one whole record follows, which is why ten bytes of header alone report none. The 295 extra
  // bytes are one short of a record and are ignored, and of 150 records the first 100 are kept.
  const Case cases[] = {
      {"version 3", v3, true, 3, true, 1, 2},
      {"version 4", v4, true, 4, true, 2, 1},
      {"another magic", "VXAS05" + U32(3) + Record("sh", "600000", limits, &s), false, 0, false, 0, 0},
      {"shorter than the magic", "VXAS", false, 0, false, 0, 0},
      {"the magic alone", "VXAS04", true, 4, false, 0, 0},
      {"the header alone", "VXAS04" + U32(0), true, 4, false, 0, 0},
      {"an incomplete record", v4 + std::string(295, 'x'), true, 4, true, 2, 1},
      {"more than 100 records", many, true, 3, true, 3, 100},
      {"fields without a terminator", unterminated, true, 4, true, 3, 1},
  };
  for (const Case& c : cases) {
    const std::optional<AlarmFileContent> got = DecodeAlarmFile(c.bytes);
    ASSERT_EQ(got.has_value(), c.read) << c.what;
    // A refused file has no content to compare, so the case ends here.
    if (!got) continue;
    EXPECT_EQ(got->version, c.version) << c.what;
    EXPECT_EQ(got->hasFlags, c.hasFlags) << c.what;
    EXPECT_EQ(got->flags, c.flags) << c.what;
    EXPECT_EQ(got->records.size(), c.records) << c.what;
  }
  const AlarmFileContent got4 = *DecodeAlarmFile(v4);
  EXPECT_EQ(got4.records[0].folder, "sh");
  EXPECT_EQ(got4.records[0].code, "600000");
  EXPECT_EQ(got4.records[0].sound, "x.wav");
  EXPECT_EQ(got4.records[0].limits[4], 7.0f);
  EXPECT_TRUE(std::isnan(got4.records[0].limits[2]));
  EXPECT_EQ(DecodeAlarmFile(v3)->records[1].sound, "");
  const AlarmFileContent bad = *DecodeAlarmFile(unterminated);
  EXPECT_EQ(bad.records[0].folder, std::string(8, 'A')) << "a terminated field holds one character less";
  // The code is the exception: it may use all seven bytes, while the folder and the sound path
  // each give up their last byte for the terminator.
  EXPECT_EQ(bad.records[0].code, std::string(7, 'A'));
  EXPECT_EQ(bad.records[0].sound.size(), 259u);
}

// A field that lacks its terminator reads as the writer would write it, so a
// file written back from what was read reads the same again.
TEST(AlarmFile, FieldsWithoutATerminatorReadAsTheyAreWritten) {
  const float limits[5] = {3000, 2000, kOff, kOff, kOff};
  const std::string sound(260, 's');
  // The nine bytes of the first folder include one outside ASCII. The files cover both versions,
  // with overlong folder, sound and, in the last, every text field.
  const std::string files[] = {
      "VXAS03" + U32(1) + Record("xxxx03\xffxx", "IF2603", limits, nullptr),
      "VXAS04" + U32(0) + Record("sh", "600000", limits, &sound),
      "VXAS04" + U32(2) + std::string(296, 'A'),
  };
  for (const std::string& file : files) {
    const AlarmFileContent read = *DecodeAlarmFile(file);
    // Writing produces version 4, so the first file also changes its layout on the way, and its
    // names must survive that.
    const AlarmFileContent again = *DecodeAlarmFile(EncodeAlarmFile(read.flags, read.records));
    ASSERT_EQ(again.records.size(), read.records.size());
    for (std::size_t i = 0; i < read.records.size(); ++i) {
      EXPECT_EQ(again.records[i].folder, read.records[i].folder);
      EXPECT_EQ(again.records[i].code, read.records[i].code);
      EXPECT_EQ(again.records[i].sound, read.records[i].sound);
    }
  }
}

// ---------------------------------------------------------------- the engine

// Records what the sound thread would sound, in order; the record outlives
// the engine that owns the output.
class ListOutput : public AlarmSoundOutput {
 public:
  // Shared by the sound thread, which adds entries, and the test thread, which reads them, hence
  // the lock beside the list.
  struct Record {
    std::mutex lock;
    std::vector<std::string> played;
  };
  void Beep(int hz, int ms) override { Note("beep " + std::to_string(hz) + " " + std::to_string(ms)); }
  int Play(const std::string& path) override {
    // The result stands for the playing time in milliseconds. Zero lets the sound thread go on at
    // once, and a large value keeps it busy.
    Note("play " + path);
    return playMs;
  }
  void Cancel() override { Note("cancel"); }
  // Returns a copy made under the lock, so the caller can compare it while the sound thread goes
  // on adding.
  std::vector<std::string> Played() {
    std::lock_guard<std::mutex> hold(record->lock);
    return record->played;
  }
  int playMs = 0;
  // Held by shared pointer so that a test can keep the record after the engine has destroyed the
  // output, and still see what happened during shutdown.
  std::shared_ptr<Record> record = std::make_shared<Record>();

 private:
  void Note(const std::string& s) {
    std::lock_guard<std::mutex> hold(record->lock);
    record->played.push_back(s);
  }
};

class AlarmEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env_.ok);
    // Four bytes are enough, since the engine tests just need the file to exist. No test creates
    // missing.wav or gone.wav, which stand for lost sounds.
    std::ofstream(env_.env.tree.path("bin/ding.wav"), std::ios::binary) << "RIFF";
  }
  // A new engine reads ALARM.SET while it is built and saves it when it is destroyed. A test that
  // wants certain content must write the file first, and one that wants an empty list must clear
  // it.
  std::unique_ptr<TAlarm> Engine() {
    auto out = std::make_unique<ListOutput>();
    output_ = out.get();
    return std::make_unique<TAlarm>(frame_.Handle(), std::move(out));
  }
  // The stream is a temporary, so it is closed at the end of the statement and the bytes are in
  // the file before an engine reads it.
  void WriteFile(const std::string& bytes) { std::ofstream(env_.env.user("ALARM.SET"), std::ios::binary) << bytes; }
  std::string ReadFile() {
    std::ifstream f(env_.env.user("ALARM.SET"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Sets a single limit and leaves the others as a new AlarmData has them, so just one rule can
  // fire.
  static AlarmData Alarm(const STKPTR& s, int limit, float value, const char* sound = "") {
    AlarmData a;
    a.instrument = s;
    a.limits[limit] = value;
    std::strncpy(a.sound, sound, sizeof a.sound - 1);
    return a;
  }
  // The quote of 600000 (market 0, index 1; prices in hundredths).
  STKREAL& Quote() { return env_.Quote(0, 1); }
  std::uint32_t Handle() { return env_.Stk(0, 1).Value(); }
  std::vector<std::string> Drain(TAlarm& engine) {
    std::vector<std::string> out;
    std::string path;
    // Keeps the sound thread away from the queues while they are emptied. One test already holds
    // this lock when it calls here, so the lock must let the same thread enter twice.
    EAutoLock hold(&engine.SoundLock());
    while (engine.Sounds()->Take(&path)) out.push_back(path);
    return out;
  }

  QuoteEnv env_;
  RecordingWindow frame_;
  ListOutput* output_ = nullptr;
};

TEST_F(AlarmEngineTest, EachLimitFiresAtItsBoundAndOnlyOnce) {
  struct Case {
    const char* what;
    int limit;
    float value;
    std::uint32_t last;
    float lastVolume, volume, amount;
    std::uint32_t fired;
  };
  // Limits are in whole price units but quotes in hundredths: the limit 3500.0 meets a last price
  // of 350000, and 349999 is just short of it. Reaching the bound exactly is enough for prices,
  // last trade volume and amount.
  const Case cases[] = {
      {"upper at equality", kLimitUpper, 3500.0f, 350000, 0, 0, 0, kAlarmPriceAbove},
      {"upper not reached", kLimitUpper, 3500.0f, 349999, 0, 0, 0, 0},
      {"lower at equality", kLimitLower, 12.5f, 1250, 0, 0, 0, kAlarmPriceBelow},
      {"lower not reached", kLimitLower, 12.5f, 1251, 0, 0, 0, 0},
      {"last trade volume", kLimitLastVolume, 300.0f, 1000, 300, 0, 0, kAlarmLastVolume},
      {"volume", kLimitVolume, 5000.0f, 1000, 0, 5001, 0, kAlarmVolume},
      {"amount", kLimitAmount, 1e6f, 1000, 0, 0, 1e6f, kAlarmAmount},
      {"volume only ignores the price", kLimitVolume, 5000.0f, 999999, 0, 10, 0, 0},
  };
  for (const Case& c : cases) {
    auto engine = Engine();
    engine->RemoveAll();  // what the last case's close saved
    engine->Add(Alarm(env_.Stk(0, 1), c.limit, c.value));
    // Has the same limit on a different instrument, so firing it would show that the instrument
    // was not compared.
    engine->Add(Alarm(env_.Stk(0, 2), c.limit, c.value));  // another instrument
    STKREAL q{};
    q.last = c.last;
    q.currentVolume = c.lastVolume;
    q.volume = c.volume;
    q.amount = c.amount;
    // The result is 2 even in the rows where nothing fires, so it does not count the alarms that
    // fired.
    EXPECT_EQ(engine->CheckQuote(Handle(), q), 2) << c.what;
    EXPECT_EQ(engine->Item(0).fired, c.fired) << c.what;
    EXPECT_EQ(engine->Item(1).fired, 0u) << c.what;
    // The year serves as the mark of a set time: it stays 0 until the alarm fires.
    EXPECT_EQ(engine->Item(0).firedAt.wYear != 0, c.fired != 0) << c.what;
    // Fired stays fired: a later quote tests it no more.
    if (c.fired == 0) continue;
    // The price drops to 0.01, far below the upper limit. The reason must neither vanish nor gain
    // another bit.
    q.last = 1;
    engine->CheckQuote(Handle(), q);
    EXPECT_EQ(engine->Item(0).fired, c.fired) << c.what;
  }
}

TEST_F(AlarmEngineTest, FiringQueuesSoundsTellsTheFrameAndArmedAlarmsAreSubscribed) {
  auto engine = Engine();
  // Two limits on one alarm, so a single quote can give it two reasons at once.
  AlarmData both = Alarm(env_.Stk(0, 1), kLimitUpper, 10.0f, "ding.wav");
  both.limits[kLimitVolume] = 1.0f;
  engine->Add(both);
  engine->Add(Alarm(env_.Stk(0, 1), kLimitLower, 100.0f, "missing.wav"));
  engine->Add(Alarm(env_.Stk(0, 3), kLimitLower, 100.0f));
  STKREAL q{};
  // A quote without a last price is not tested at all. Otherwise its zero would lie below the
  // lower limit of 100 and set off that alarm falsely.
  EXPECT_EQ(engine->CheckQuote(Handle(), q), 0) << "no last price";
  EXPECT_TRUE(frame_.messages.empty());
  q.last = 5000;  // 50.00
  q.volume = 2;
  // Holding the engine's lock keeps the sound thread from taking any entry
  // before the queues are read.
  EAutoLock hold(&engine->SoundLock());
  engine->CheckQuote(Handle(), q);
  // The price 50.00 is above 10 and the volume 2 above 1, so both bits are set. The text then
  // names the price limit.
  EXPECT_EQ(engine->Item(0).fired, kAlarmPriceAbove | kAlarmVolume);
  EXPECT_STREQ(AlarmReasonText(engine->Item(0).fired), "超过价格上限");
  EXPECT_EQ(engine->Item(1).fired, kAlarmPriceBelow);
  // Its own sound, the beep, then the default sound for the missing file;
  // each in all three queues.
  const std::vector<std::string> one = {"ding.wav", kAlarmBeep, kAlarmDefaultSound};
  // The expected list is the whole sequence repeated, not each sound three times in a row: three
  // sounds in three queues make nine entries.
  std::vector<std::string> three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
  env_.env.driver.ProcessPending();
  EXPECT_EQ(Drain(*engine), three);
  // Two alarms fired on this quote, but the frame gets one message about firing and one to renew
  // the subscription.
  ASSERT_EQ(frame_.messages.size(), 2u);
  EXPECT_EQ(frame_.messages[0].msg, UM_ALARM_FIRED);
  EXPECT_EQ(frame_.messages[1].msg, UM_ALARM_RESUBSCRIBE);
  const std::vector<STKMS> armed = engine->ArmedInstruments();
  // Both alarms on the first instrument have fired and need no more quotes, so the third
  // instrument alone is left.
  ASSERT_EQ(armed.size(), 1u);
  EXPECT_EQ(int{armed[0].index}, 3);

  // Sound off: only the beep, whatever fires; pop-up off: no 2530.
  frame_.messages.clear();
  engine->SoundOption = 0;
  engine->PopupOption = 0;
  // Without arming the alarms again, the same quote would find them fired and queue nothing.
  engine->ClearFiredStates();
  EXPECT_EQ(engine->Item(0).fired, 0u);
  engine->CheckQuote(Handle(), q);
  env_.env.driver.ProcessPending();
  EXPECT_EQ(Drain(*engine), (std::vector<std::string>(3, kAlarmBeep)));
  ASSERT_EQ(frame_.messages.size(), 1u);
  // The subscription message does not depend on the pop-up option, because the set of armed
  // instruments changed all the same.
  EXPECT_EQ(frame_.messages[0].msg, UM_ALARM_RESUBSCRIBE);
}

TEST_F(AlarmEngineTest, AtMostOneHundredAlarmsAndAddArmsWhileRestoreKeepsTheState) {
  auto engine = Engine();
  AlarmData fired = Alarm(env_.Stk(0, 1), kLimitUpper, 1.0f);
  fired.fired = kAlarmPriceAbove;
  fired.firedAt.wYear = 2026;
  // Adding returns the position of the new alarm. The reason and time it brings along are wiped,
  // so it can fire, whereas Restore keeps both.
  EXPECT_EQ(engine->Add(fired), 0);
  EXPECT_EQ(engine->Item(0).fired, 0u);
  EXPECT_EQ(engine->Item(0).firedAt.wYear, 0);
  EXPECT_EQ(engine->Restore(fired), 1);
  EXPECT_EQ(engine->Item(1).fired, kAlarmPriceAbove);
  EXPECT_EQ(engine->Item(1).firedAt.wYear, 2026);
  // Positions 0 and 1 are taken, so this fills 2 to 99 and the list is full at one hundred. Both
  // ways of adding then answer -1.
  for (int i = 2; i < 100; ++i) EXPECT_EQ(engine->Add(fired), i);
  EXPECT_EQ(engine->Add(fired), -1);
  EXPECT_EQ(engine->Restore(fired), -1);
  EXPECT_FALSE(engine->Remove(100));
  EXPECT_FALSE(engine->Remove(-1));
  EXPECT_FALSE(engine->Remove(0, 1));
  EXPECT_TRUE(engine->Remove(0));
  // One of the hundred was removed; the refused calls before it took nothing away.
  EXPECT_EQ(engine->Count(), 99);
}

TEST_F(AlarmEngineTest, TheFileSurvivesARestartAndUnknownInstrumentsAreSkipped) {
  const float limits[5] = {3500.0f, kOff, kOff, kOff, kOff};
  const std::string ding = "ding.wav", gone = "gone.wav";
  // The second record names a code the market does not have.
  WriteFile("VXAS04" + U32(2) + Record("SH", "600000", limits, &ding) + Record("sh", "999999", limits, &ding) +
            Record("sf", "CU1302", limits, &gone));
  {
    auto engine = Engine();
    ASSERT_EQ(engine->Count(), 2);
    // The file's flags are 2, which turns the pop-up on and the sound off.
    EXPECT_EQ(engine->SoundOption, 0);
    EXPECT_EQ(engine->PopupOption, 1);
    EXPECT_EQ(engine->Item(0).instrument.Value(), Handle());
    EXPECT_STREQ(engine->Item(0).sound, "ding.wav");
    EXPECT_EQ(engine->Item(1).instrument.Value(), env_.Stk(2, 1).Value()) << "case is ignored";
    EXPECT_STREQ(engine->Item(1).sound, "") << "a sound that is gone is cleared";
    EXPECT_EQ(engine->Item(0).limits[0], 3500.0f);
    // Set to show that a fired state is not carried over: after the restart below the alarm is
    // armed again.
    engine->Item(0).fired = kAlarmPriceAbove;
    engine->SoundOption = 1;
  }  // the close saves
  const std::string saved = ReadFile();
  // Ten bytes of header and two records of 296 make 602. The skipped record is not written back.
  ASSERT_EQ(saved.size(), 10u + 2 * 296);
  EXPECT_EQ(saved.substr(0, 10), "VXAS04" + U32(3));
  // The file had "SH", but the saved record has "sh": names are written as the market spells them,
  // not as they were read.
  EXPECT_EQ(saved.substr(10, 16), Padded("sh", 9) + Padded("600000", 7));
  auto engine = Engine();
  ASSERT_EQ(engine->Count(), 2);
  EXPECT_EQ(engine->Item(0).fired, 0u) << "loaded alarms are armed";
  EXPECT_EQ(engine->SoundOption, 1);

  // Version 3: the flags set the options, no sound; a file with the header
  // alone leaves the options on.
  WriteFile("VXAS03" + U32(0) + Record("sh", "600000", limits, nullptr));
  engine->Load();
  // Loading replaces the list. The engine held two alarms before, and adding to them would give
  // three.
  EXPECT_EQ(engine->Count(), 1);
  EXPECT_EQ(engine->SoundOption, 0);
  EXPECT_EQ(engine->PopupOption, 0);
  WriteFile("VXAS04" + U32(0));
  auto fresh = Engine();
  EXPECT_EQ(fresh->Count(), 0);
  // The flags in the file are 0, yet both options are on. Without a record the flags are not taken
  // over, and a new engine starts with both options set.
  EXPECT_EQ(fresh->SoundOption, 1);
  EXPECT_EQ(fresh->PopupOption, 1);
  WriteFile("garbage!" + U32(3) + Record("sh", "600000", limits, &ding));
  fresh->Load();
  // A file with an unknown magic leaves the engine without alarms, although a well-formed record
  // follows it.
  EXPECT_EQ(fresh->Count(), 0);
}

// ---------------------------------------------------------------- sounds

TEST(AlarmSoundTable, EverySoundThreeTimesOncePerPassAndFullTablesDrop) {
  AlarmSoundTable t;
  EXPECT_TRUE(t.Empty());
  // One call puts the sound in all three queues, and Take empties the first queue before it goes
  // on to the next. That gives a, b three times over and not a three times, then b.
  EXPECT_TRUE(t.Queue("a"));
  EXPECT_TRUE(t.Queue("b"));
  std::vector<std::string> order;
  std::string p;
  while (t.Take(&p)) order.push_back(p);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "b", "a", "b"}));
  // Twenty slots (the first two free again): the 21st pending sound is dropped.
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(std::to_string(i));
  for (const std::string& s : twenty) EXPECT_TRUE(t.Queue(s.c_str()));
  // The table is full, and the refusal must leave no trace in any queue, which the comparison
  // below confirms.
  EXPECT_FALSE(t.Queue("dropped"));
  t.Take(&p);
  EXPECT_EQ(p, "0");
  EXPECT_FALSE(t.Queue("still no slot")) << "slot 0 plays twice more";
  // Each of the three queues holds the twenty and nothing dropped.
  order.clear();
  while (t.Take(&p)) order.push_back(p);
  // One sound was already taken, so 19 remain of the first pass and 20 in each of the other two,
  // 59 in all.
  std::vector<std::string> rest(twenty.begin() + 1, twenty.end());
  for (int pass = 0; pass < 2; ++pass) rest.insert(rest.end(), twenty.begin(), twenty.end());
  EXPECT_EQ(order, rest);
  // Cleared with sounds pending: nothing is left and every slot is free.
  for (const std::string& s : twenty) EXPECT_TRUE(t.Queue(s.c_str()));
  t.Clear();
  EXPECT_TRUE(t.Empty());
  EXPECT_FALSE(t.Take(&p));
  // Accepting twenty sounds again proves that clearing released the slots too and did not just
  // empty the queues.
  for (const std::string& s : twenty) EXPECT_TRUE(t.Queue(s.c_str())) << s;
}

TEST_F(AlarmEngineTest, TheSoundThreadPlaysThroughThePlatformAndStopsAtOnce) {
  // The platform's sound service, recorded by the test driver.
  auto engine = std::make_unique<TAlarm>(frame_.Handle());
  ASSERT_TRUE(engine->SoundThreadRunning());
  engine->Add(Alarm(env_.Stk(0, 1), kLimitUpper, 1.0f));
  STKREAL q{};
  q.last = 500;
  engine->CheckQuote(Handle(), q);
  auto& shell = env_.env.driver.Shell();
  // Counts beeps and sounds and leaves out started processes, which the same recorder keeps.
  auto sounds = [&] {
    int n = 0;
    for (const auto& e : shell.Events()) n += e.kind != platform::ShellRecorder::Kind::kProcess;
    return n;
  };
  // The sound thread runs at its own pace, so the test pumps and looks again until two sounds are
  // recorded. The limit turns a thread that never plays into a failure instead of a hang; the
  // second wait below shares it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sounds() < 2 && std::chrono::steady_clock::now() < deadline) {
    env_.env.driver.WaitForWork(200);
    env_.env.driver.ProcessPending();
  }
  ASSERT_GE(shell.Events().size(), 2u);
  EXPECT_EQ(shell.Events()[0].kind, platform::ShellRecorder::Kind::kBeep);
  EXPECT_EQ(shell.Events()[0].flags, 597u);
  EXPECT_EQ(shell.Events()[1].kind, platform::ShellRecorder::Kind::kSound);
  EXPECT_NE(shell.Events()[1].target.find("alarm.wav"), std::string::npos);
  // The sound has to play in the background, since a call that blocked until the end could not be
  // interrupted.
  EXPECT_TRUE(shell.Events()[1].flags & SND_ASYNC);

  // Stopping while a long wave file plays: the thread ends at once and the
  // sound is cancelled.
  auto out = std::make_unique<ListOutput>();
  ListOutput* list = out.get();
  list->playMs = 60'000;
  // Resetting the engine destroys the output and makes its pointer invalid, so the record is taken
  // hold of beforehand.
  std::shared_ptr<ListOutput::Record> record = list->record;
  auto busy = std::make_unique<TAlarm>(frame_.Handle(), std::move(out));
  busy->Add(Alarm(env_.Stk(0, 1), kLimitUpper, 1.0f, "ding.wav"));
  busy->CheckQuote(Handle(), q);
  while (list->Played().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The queue holds more than this one sound, but the thread is still waiting out the 60 seconds,
  // so exactly one entry can be there.
  ASSERT_EQ(list->Played(), (std::vector<std::string>{"play ding.wav"}));
  const auto before = std::chrono::steady_clock::now();
  busy.reset();
  // Two seconds leave room for a slow machine but are far below the 60 the sound would last, so a
  // thread that slept to the end would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(record->played.back(), "cancel");
  engine.reset();
}

}  // namespace
