// The alarm windows headless: the condition editor's checks, the settings
// window's add, modify, delete and clear, the fired-alarm list and its
// buttons, and a picture of both windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "QuoteTestEnv.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/files/SaveFailures.h"
#include "platform/qt/QtApplication.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/WinMessages.h"
#include "quotes/AlarmEngine.h"
#include "quotes/AlarmWindows.h"
#include "quotes/InstrumentChooser.h"

namespace {

using namespace quotes;
using quotestest::QuoteEnv;

QString Q(const char* s) { return QString::fromUtf8(s); }
// Where the pictures go: the folder the tests start in.
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

class NoSound : public AlarmSoundOutput {
 public:
  void Beep(int, int) override {}
  int Play(const std::string&) override { return 0; }
  void Cancel() override {}
};

class AlarmWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    ASSERT_TRUE(env_.ok);
    AlarmEngine = new TAlarm(frame_.Handle(), std::make_unique<NoSound>());
  }
  void TearDown() override {
    CloseAlarmWindows();
    delete AlarmEngine;
    AlarmEngine = nullptr;
    AlarmHooks() = {};
    env_.env.driver.ProcessPending();
  }
  platform::ScriptedDialogs& Dialogs() { return env_.env.driver.Dialogs(); }
  std::string LastBox() {
    const auto& b = Dialogs().Boxes();
    return b.empty() ? std::string() : b.back().caption + ":" + b.back().text;
  }
  AlarmData Alarm(int market, int index, int limit, float value) {
    AlarmData a;
    a.instrument = env_.Stk(market, index);
    a.limits[limit] = value;
    return a;
  }
  // Answers the next condition editor: ticks and fills the limits given,
  // then presses 确定.
  void AnswerEditor(std::vector<std::pair<int, const char*>> limits, int result = IDOK) {
    Dialogs().AnswerDialog("TModifyAlert", result, [limits, result](const platform::ModalDialogCall& call) {
      auto* d = static_cast<TModifyAlert*>(call.dialog);
      for (auto [limit, text] : limits) {
        d->Check[limit]->setChecked(true);
        d->CheckClick(limit);
        d->Edit[limit]->setText(Q(text));
      }
      if (result == IDOK) d->OkClick();
    });
  }

  QuoteEnv env_;
  RecordingWindow frame_;
};

TEST_F(AlarmWindowsTest, TheEditorChecksItsConditionsAndSound) {
  AlarmData a = Alarm(0, 1, kLimitUpper, 12.5f);
  a.limits[kLimitVolume] = 3000.0f;
  TModifyAlert d(nullptr, a);
  EXPECT_EQ(d.windowTitle(), Q("修改预警条件"));
  EXPECT_EQ(d.Label5->text(), Q("浦发银行(600000)"));
  EXPECT_EQ(d.Edit[kLimitUpper]->text(), "12.50");
  EXPECT_EQ(d.Edit[kLimitVolume]->text(), "3000");
  EXPECT_TRUE(d.Check[kLimitUpper]->isChecked());
  EXPECT_FALSE(d.Edit[kLimitLower]->isEnabled());

  // Every box off: the error, and the editor stays open.
  for (int l : {kLimitUpper, kLimitVolume}) {
    d.Check[l]->setChecked(false);
    d.CheckClick(l);
    EXPECT_TRUE(d.Edit[l]->text().isEmpty());
    EXPECT_FALSE(d.Edit[l]->isEnabled());
  }
  d.OkClick();
  EXPECT_EQ(LastBox(), "错误:必须设定至少一项报警条件。  ");
  EXPECT_EQ(Dialogs().Boxes().back().type, UINT{MB_OK | MB_ICONERROR | MB_TOPMOST});
  EXPECT_NE(d.result(), IDOK);

  // A ticked box with an empty edit stays off; a filled one is read.
  d.Check[kLimitLower]->setChecked(true);
  d.CheckClick(kLimitLower);
  d.Check[kLimitAmount]->setChecked(true);
  d.CheckClick(kLimitAmount);
  d.Edit[kLimitAmount]->setText("  2500.5 ");
  // A sound that does not exist: Yes keeps the editor open, No drops it.
  d.SoundEdit->setText("nothere.wav");
  Dialogs().AnswerBox(IDYES);
  d.OkClick();
  EXPECT_EQ(LastBox(), "提示:指定的报警声音“nothere.wav”不存在或路径太深，是否重新指定？  ");
  EXPECT_NE(d.result(), IDOK);
  Dialogs().AnswerBox(IDNO);
  d.OkClick();
  EXPECT_EQ(d.result(), IDOK);
  EXPECT_STREQ(d.Record.sound, "");
  EXPECT_FALSE(AlarmLimitOn(d.Record.limits[kLimitLower]));
  EXPECT_FALSE(AlarmLimitOn(d.Record.limits[kLimitUpper]));
  EXPECT_EQ(d.Record.limits[kLimitAmount], 2500.5f);

  // The play button: the default sound with an empty path, a message for a
  // path that is not there.
  auto& shell = env_.env.driver.Shell();
  d.SoundEdit->clear();
  d.PlayClick();
  ASSERT_EQ(shell.Events().size(), 1u);
  EXPECT_NE(shell.Events()[0].target.find("Alarm.wav"), std::string::npos);
  d.SoundEdit->setText("nothere.wav");
  d.PlayClick();
  EXPECT_EQ(LastBox(), "提示:指定的报警声音不存在。  ");
  EXPECT_EQ(shell.Events().size(), 1u);
}

// A limit typed with decimals fires when the price equals it, from above
// and from below, and not one tick short of it (600000 counts hundredths).
TEST_F(AlarmWindowsTest, ATypedDecimalLimitFiresAtThatPrice) {
  struct Case {
    const char* typed;
    std::uint32_t at, above, below;  // the price as typed, one tick above, one below
  };
  const Case cases[] = {{"3500.2", 350020, 350021, 350019},
                        {"3500.4", 350040, 350041, 350039},
                        {"0.3", 30, 31, 29},
                        {"12.34", 1234, 1235, 1233}};
  for (const Case& c : cases) {
    for (int limit : {kLimitUpper, kLimitLower}) {
      TModifyAlert d(nullptr, Alarm(0, 1, limit, AlarmLimitOff()));
      d.Check[limit]->setChecked(true);
      d.CheckClick(limit);
      d.Edit[limit]->setText(Q(c.typed));
      d.OkClick();
      ASSERT_EQ(d.result(), IDOK) << c.typed;
      const std::uint32_t shortOf = limit == kLimitUpper ? c.below : c.above;
      const std::uint32_t beyond = limit == kLimitUpper ? c.above : c.below;
      for (auto [last, fires] : {std::pair{shortOf, false}, std::pair{c.at, true}, std::pair{beyond, true}}) {
        AlarmEngine->RemoveAll();
        AlarmEngine->Add(d.Record);
        STKREAL q{};
        q.last = last;
        AlarmEngine->CheckQuote(env_.Stk(0, 1).Value(), q);
        EXPECT_EQ(AlarmEngine->Item(0).fired != 0, fires)
            << c.typed << (limit == kLimitUpper ? " upper" : " lower") << " at " << last;
      }
    }
  }
}

// Esc cancels the editor wherever the focus is, as 取消 does.
TEST_F(AlarmWindowsTest, EscapeCancelsTheEditorFromAnyOfItsControls) {
  for (int focus = 0; focus < 4; ++focus) {
    TModifyAlert d(nullptr, Alarm(0, 1, kLimitUpper, 12.5f));
    d.show();
    QWidget* const focused[] = {d.Check[kLimitLower], d.Edit[kLimitUpper], d.OkButton, &d};
    focused[focus]->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focused[focus], &press);
    env_.env.driver.ProcessPending();
    EXPECT_FALSE(d.isVisible()) << focus;
    EXPECT_EQ(d.result(), IDCANCEL) << focus;
  }
}

TEST_F(AlarmWindowsTest, SettingsWindowAddsModifiesDeletesAndClears) {
  ShowAlarmSettings(nullptr);
  TAlartfm& w = *AlarmSettingsWindow;
  EXPECT_EQ(w.windowTitle(), Q("预警设置"));
  EXPECT_EQ(w.BaseGrid->rowCount(), 2) << "one empty row without alarms";
  EXPECT_EQ(w.BaseGrid->Cell(6, 0), Q("持仓（金额）上限"));
  EXPECT_TRUE(w.SoundCheck->isChecked());
  EXPECT_TRUE(w.PopupCheck->isHidden());

  // 添加: the chooser picks 邯郸钢铁 in market 0's stock class, the editor
  // sets its upper price.
  Dialogs().AnswerDialog("TSelStockDlg", IDOK, [](const platform::ModalDialogCall& call) {
    auto* c = static_cast<TSelStockDlg*>(call.dialog);
    c->FillList(0, 0);
    c->StockList->setCurrentRow(1);
  });
  AnswerEditor({{kLimitUpper, "8.8"}});
  w.AddClick();
  ASSERT_EQ(AlarmEngine->Count(), 1);
  EXPECT_EQ(AlarmEngine->Item(0).instrument.Value(), env_.Stk(0, 2).Value());
  EXPECT_EQ(w.BaseGrid->Cell(0, 1), "600001");
  EXPECT_EQ(w.BaseGrid->Cell(1, 1), Q("邯郸钢铁"));
  EXPECT_EQ(w.BaseGrid->Cell(2, 1), "8.80");
  EXPECT_EQ(w.BaseGrid->Cell(3, 1), "");
  EXPECT_EQ(w.BaseGrid->Cell(7, 1), " ") << "armed";
  env_.env.driver.ProcessPending();
  ASSERT_FALSE(frame_.messages.empty());
  EXPECT_EQ(frame_.messages.back().msg, UM_ALARM_RESUBSCRIBE);

  // 修改 of the first of three, cancelled: it stays where it was, still fired.
  AlarmData fired = Alarm(2, 0, kLimitVolume, 100.0f);
  fired.fired = kAlarmVolume;
  fired.firedAt.wYear = 2026;
  AlarmEngine->RemoveAll();
  AlarmEngine->Restore(fired);
  AlarmEngine->Add(Alarm(0, 1, kLimitLower, 9.0f));
  AlarmEngine->Add(Alarm(0, 2, kLimitLower, 7.0f));
  w.FillGrid();
  EXPECT_EQ(w.BaseGrid->Cell(7, 1), "  ") << "fired";
  w.BaseGrid->setCurrentCell(1, 0);
  AnswerEditor({}, IDCANCEL);
  w.ModifyClick();
  ASSERT_EQ(AlarmEngine->Count(), 3);
  EXPECT_EQ(AlarmEngine->Item(0).instrument.Value(), env_.Stk(2, 0).Value());
  EXPECT_EQ(AlarmEngine->Item(0).fired, kAlarmVolume);
  EXPECT_EQ(AlarmEngine->Item(0).firedAt.wYear, 2026);
  EXPECT_EQ(w.BaseGrid->currentRow(), 1);
  EXPECT_EQ(w.BaseGrid->Cell(0, 1), "cu1301");
  // Confirmed, it moves to the end, armed again with the new limits.
  AnswerEditor({{kLimitVolume, "250"}});
  w.ModifyClick();
  EXPECT_EQ(AlarmEngine->Item(2).instrument.Value(), env_.Stk(2, 0).Value());
  EXPECT_EQ(w.BaseGrid->currentRow(), 3);
  EXPECT_EQ(AlarmEngine->Item(2).fired, 0u);
  EXPECT_EQ(AlarmEngine->Item(2).limits[kLimitVolume], 250.0f);
  EXPECT_EQ(w.BaseGrid->Cell(5, 3), "250");

  // 删除 asks with the name; No keeps it.
  w.BaseGrid->setCurrentCell(1, 0);
  Dialogs().AnswerBox(IDNO);
  w.DeleteClick();
  EXPECT_EQ(LastBox(), "确认:删除 浦发银行 ？  ");
  EXPECT_EQ(AlarmEngine->Count(), 3);
  Dialogs().AnswerBox(IDYES);
  w.DeleteClick();
  EXPECT_EQ(AlarmEngine->Count(), 2);
  EXPECT_EQ(w.BaseGrid->Cell(0, 1), "600001");

  Dialogs().AnswerBox(IDYES);
  w.ClearClick();
  EXPECT_EQ(LastBox(), "确认:删除全部项目？  ");
  EXPECT_EQ(AlarmEngine->Count(), 0);
  EXPECT_EQ(w.BaseGrid->rowCount(), 2);
  EXPECT_EQ(w.BaseGrid->Cell(0, 1), "");

  // The hundredth alarm is the last.
  for (int i = 0; i < kMaxAlarms; ++i) AlarmEngine->Add(Alarm(0, 1, kLimitUpper, 1.0f));
  w.AddClick();
  EXPECT_EQ(LastBox(), "错误:报警项目个数已达到上限，无法添加。  ");

  // The options follow the check box at once.
  w.SoundCheck->setChecked(false);
  EXPECT_EQ(AlarmEngine->SoundOption, 0);
  w.close();
  EXPECT_FALSE(w.isVisible());
}

// Every change made in the windows reaches ALARM.SET at once, so a crash
// keeps it; a file that cannot be replaced is reported as other saves are.
TEST_F(AlarmWindowsTest, EachChangeIsSavedAtOnceAndAFailedSaveIsTold) {
  const std::string file = env_.env.user("ALARM.SET");
  const auto onDisk = [&] {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const auto records = [&] { return (onDisk().size() - 10) / 296; };
  std::vector<std::string> failed;
  platform::SetSaveFailureHandler([&](const std::string& path) { failed.push_back(path); });
  ShowAlarmSettings(nullptr);
  TAlartfm& w = *AlarmSettingsWindow;

  ASSERT_FALSE(std::filesystem::exists(file));
  AnswerEditor({{kLimitUpper, "8.8"}});
  ASSERT_EQ(AddAlarmFor(&w, env_.Stk(0, 1)), 0);
  ASSERT_TRUE(std::filesystem::exists(file)) << "added";
  EXPECT_EQ(records(), 1u);
  EXPECT_EQ(onDisk().substr(10, 16), "sh" + std::string(7, '\0') + "600000" + std::string(1, '\0'));
  AnswerEditor({{kLimitLower, "7.5"}});
  ASSERT_EQ(AddAlarmFor(&w, env_.Stk(0, 2)), 1);
  EXPECT_EQ(records(), 2u);

  w.BaseGrid->setCurrentCell(1, 0);
  AnswerEditor({{kLimitVolume, "300"}});
  w.ModifyClick();
  ASSERT_EQ(records(), 2u) << "modified";
  float volume = 0;
  std::memcpy(&volume, onDisk().data() + 10 + 296 + 16 + 4 * kLimitVolume, 4);
  EXPECT_EQ(volume, 300.0f);

  w.BaseGrid->setCurrentCell(1, 0);
  Dialogs().AnswerBox(IDYES);
  w.DeleteClick();
  EXPECT_EQ(records(), 1u) << "deleted";
  w.SoundCheck->setChecked(false);
  EXPECT_EQ(onDisk()[6] & 1, 0) << "the sound option";
  Dialogs().AnswerBox(IDYES);
  w.ClearClick();
  EXPECT_EQ(onDisk().size(), 10u) << "cleared";
  EXPECT_TRUE(failed.empty());

  namespace fs = std::filesystem;
  fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  AnswerEditor({{kLimitUpper, "9.9"}});
  AddAlarmFor(&w, env_.Stk(0, 1));
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(fs::path(failed[0]).filename(), "ALARM.SET");
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  platform::SetSaveFailureHandler({});
}

// An alarm under 修改 stays in the engine and in ALARM.SET while its editor
// is open (a crash then loses nothing); Cancel leaves the file as it was, and
// OK replaces the alarm in one save.
TEST_F(AlarmWindowsTest, AnAlarmBeingModifiedIsNeverMissingFromTheFile) {
  const std::string file = env_.env.user("ALARM.SET");
  const auto onDisk = [&] {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  AlarmEngine->Add(Alarm(0, 1, kLimitLower, 9.0f));
  AlarmEngine->Add(Alarm(0, 2, kLimitLower, 7.0f));
  const std::string before = onDisk();
  ShowAlarmSettings(nullptr);
  TAlartfm& w = *AlarmSettingsWindow;
  for (const int result : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(result == IDOK ? "OK" : "Cancel");
    w.BaseGrid->setCurrentCell(1, 0);
    int countMeanwhile = -1;
    std::string fileMeanwhile;
    Dialogs().AnswerDialog("TModifyAlert", result, [&](const platform::ModalDialogCall& call) {
      countMeanwhile = AlarmEngine->Count();
      fileMeanwhile = onDisk();
      auto* d = static_cast<TModifyAlert*>(call.dialog);
      d->Check[kLimitUpper]->setChecked(true);
      d->CheckClick(kLimitUpper);
      d->Edit[kLimitUpper]->setText(Q("9.9"));
      if (result == IDOK) d->OkClick();
    });
    w.ModifyClick();
    EXPECT_EQ(countMeanwhile, 2);
    EXPECT_EQ(fileMeanwhile, before) << "the file while the editor is open";
    ASSERT_EQ(AlarmEngine->Count(), 2);
  }
  EXPECT_EQ(AlarmEngine->Item(1).instrument.Value(), env_.Stk(0, 1).Value());
  EXPECT_EQ(AlarmEngine->Item(1).limits[kLimitUpper], 9.9f);
  EXPECT_EQ(onDisk().size(), before.size());
  EXPECT_NE(onDisk(), before);
}

// A limit pasted into the editor passes the price edit's key rule character
// by character, as typed ones do: "3,500" is 3500, never 3.
TEST_F(AlarmWindowsTest, APastedLimitPassesThePriceKeyRule) {
  TModifyAlert d(nullptr, Alarm(0, 1, kLimitUpper, 12.5f));
  struct Case {
    const char* pasted;
    const char* shown;
    float limit;
  };
  for (const Case& c : {Case{"3,500", "3500", 3500.0f}, Case{" 1.2.5 ", "1.25", 1.25f}, Case{"-7 lots", "-7", -7.0f},
                        Case{"12-3", "123", 123.0f}}) {
    SCOPED_TRACE(c.pasted);
    d.Edit[kLimitUpper]->clear();
    ASSERT_TRUE(platform::SetClipboardText(c.pasted));
    d.Edit[kLimitUpper]->paste();  // what the edit's own menu does
    EXPECT_EQ(d.Edit[kLimitUpper]->text().toStdString(), c.shown);
    d.OkClick();
    EXPECT_EQ(d.Record.limits[kLimitUpper], c.limit);
  }
  d.Edit[kLimitUpper]->setText("12.50");
  d.Edit[kLimitUpper]->setCursorPosition(2);
  ASSERT_TRUE(platform::SetClipboardText("3.4"));
  d.Edit[kLimitUpper]->paste();
  EXPECT_EQ(d.Edit[kLimitUpper]->text().toStdString(), "1234.50") << "a second point is refused";
  EXPECT_EQ(d.Edit[kLimitUpper]->cursorPosition(), 4);
}

TEST_F(AlarmWindowsTest, FiredListNewestFirstWithTrendStopAndPicture) {
  env_.Quote(0, 1).last = 1234;
  env_.Quote(2, 0).last = 57000;
  AlarmEngine->Add(Alarm(0, 1, kLimitUpper, 10.0f));
  AlarmEngine->Add(Alarm(0, 2, kLimitUpper, 10.0f));  // never fires
  AlarmEngine->Add(Alarm(2, 0, kLimitLower, 60000.0f));
  AlarmEngine->Item(0).limits[kLimitVolume] = 1.0f;
  STKREAL q = env_.Quote(0, 1);
  q.volume = 10;
  AlarmEngine->CheckQuote(env_.Stk(0, 1).Value(), q);
  AlarmEngine->CheckQuote(env_.Stk(2, 0).Value(), env_.Quote(2, 0));
  ASSERT_EQ(AlarmEngine->Item(0).fired, kAlarmPriceAbove | kAlarmVolume);

  ShowFiredAlarms();
  TAlarmWin& w = *FiredAlarmWindow;
  EXPECT_EQ(w.windowTitle(), Q("预警系统"));
  ASSERT_EQ(w.Grid->rowCount(), 3);
  EXPECT_EQ(w.Grid->Cell(0, 1), "cu1301");
  EXPECT_EQ(w.Grid->Cell(2, 1), "57000");
  EXPECT_EQ(w.Grid->Cell(3, 1), Q("低于价格下限"));
  EXPECT_EQ(w.Grid->Cell(0, 2), Q("浦发银行"));
  EXPECT_EQ(w.Grid->Cell(2, 2), "12.34");
  EXPECT_EQ(w.Grid->Cell(3, 2), Q("超过价格上限"));
  // The fake clock's local time (no zone shift configured).
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
  EXPECT_EQ(w.Grid->Cell(1, 2), when);

  // The settings window beside it shows the fired state as a red mark.
  ShowAlarmSettings(nullptr);
  TAlartfm& s = *AlarmSettingsWindow;
  s.resize(s.width(), 200);
  w.show();
  env_.env.driver.ProcessPending();
  const QImage list = w.grab().toImage();
  const QImage settings = s.grab().toImage();
  list.save(QString::fromStdString((kBuildFolder / "alarm_fired_window.png").string()));
  settings.save(QString::fromStdString((kBuildFolder / "alarm_settings_window.png").string()));
  auto count = [](const QImage& img, QRect r, auto pred) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += pred(QColor(img.pixel(x, y)));
    return n;
  };
  const QPoint g = s.BaseGrid->viewport()->mapTo(&s, QPoint(0, 0));
  const QRect firedMark = s.BaseGrid->CellRect(7, 1).translated(g);
  const QRect armedMark = s.BaseGrid->CellRect(7, 2).translated(g);
  auto red = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
  auto green = [](QColor c) { return c.green() > 130 && c.red() < 90 && c.blue() < 120; };
  EXPECT_GT(count(settings, firedMark, red), 20);
  EXPECT_EQ(count(settings, firedMark, green), 0);
  EXPECT_GT(count(settings, armedMark, green), 20);
  // The list's data rows carry dark text on the light grid.
  const QPoint lg = w.Grid->viewport()->mapTo(&w, QPoint(0, 0));
  const QRect reason = w.Grid->CellRect(3, 1).translated(lg);
  EXPECT_GT(count(list, reason, [](QColor c) { return c.lightness() < 100; }), 10);
  const QRect empty = w.Grid->CellRect(3, 1).translated(lg).translated(0, 3 * reason.height());
  EXPECT_EQ(count(list, empty, [](QColor c) { return c.lightness() < 100; }), 0);

  // 查看走势 opens the trend chart of the row and hides the list.
  STKPTR opened;
  AlarmHooks().openTrend = [&](const STKPTR& s) { opened = s; };
  w.Grid->setCurrentCell(2, 0);
  w.TrendClick();
  EXPECT_EQ(opened.Value(), env_.Stk(0, 1).Value());
  EXPECT_FALSE(w.isVisible());

  // 中止声音 empties every pending sound.
  ASSERT_FALSE(AlarmEngine->Sounds()->Empty());
  w.StopSoundClick();
  EXPECT_TRUE(AlarmEngine->Sounds()->Empty());

  // No fired alarm: one empty row.
  AlarmEngine->ClearFiredStates();
  w.FillGrid();
  EXPECT_EQ(w.Grid->rowCount(), 2);
  EXPECT_EQ(w.Grid->Cell(0, 1), "");
  EXPECT_TRUE(w.Instruments.empty());
}

}  // namespace
