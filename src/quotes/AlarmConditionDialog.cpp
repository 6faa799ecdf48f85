// TModifyAlert: the five limits and the sound of one alarm.
#include <QKeyEvent>
#include <cstdlib>
#include <cstring>

#include "platform/files/FileApi.h"
#include "platform/painting/Gdi.h"
#include "platform/shell/CommonDialogs.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "quotes/AlarmWindowKit.h"
#include "quotes/AlarmWindows.h"
#include "quotes/QuoteViewHost.h"

namespace quotes {
namespace {

using alarmkit::Q;

// The order is that of AlarmLimit, because one index picks the caption, the check box, the edit
// and Record.limits.
constexpr const char* kLimitCaptions[kAlarmLimitCount] = {"价格上限", "价格下限", "现手上限", "成交量上限",
                                                          "持仓（金额）上限"};

// The size itself is dropped; being able to read it is the test for existence. An empty path
// counts as missing.
bool PathExists(const std::string& path) {
  std::uint64_t size = 0;
  return !path.empty() && platform::GetFileSizeByPath(path, &size);
}

// The GBK bytes of an edit, cut to a byte count (never inside a character).
std::string EditBytes(const QString& text, std::size_t most) {
  std::string gbk = platform::GbkFromQString(text);
  if (gbk.size() <= most) return gbk;
  // The walk goes one whole character at a time, so the cut never leaves half of a two-byte one.
  // With most = 31, sixteen Chinese characters (32 bytes) are cut to fifteen (30 bytes).
  std::size_t keep = 0;
  while (keep < gbk.size()) {
    const std::size_t step = static_cast<unsigned char>(gbk[keep]) >= 0x81 ? 2 : 1;
    if (keep + step > most) break;
    keep += step;
  }
  gbk.resize(keep);
  return gbk;
}

// The play button's face: a right-pointing triangle, all black.
void DrawPlayTriangle(HDC dc) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  SetPixel(dc, 6, 6, RGB(0, 0, 0));
  SetPixel(dc, 6, 16, RGB(0, 0, 0));
  auto line = [dc](int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
  };
  // LineTo leaves out its end point, so these rows are 3, 5, 7 and 9 pixels wide, the middle row
  // is 10, and the lower half mirrors them. The one-pixel tips at y = 6 and y = 16 come from
  // SetPixel.
  for (int i = 0; i < 4; ++i) line(6, 7 + i, 9 + 2 * i, 7 + i);
  line(6, 11, 16, 11);
  for (int i = 0; i < 4; ++i) line(6, 12 + i, 15 - 2 * i, 12 + i);
  // The old pen goes back first, since a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

// The dialog edits its own copy, Record. The caller reads it back only after ShowModal has
// returned IDOK, because OkClick may have changed parts of it before a refusal.
TModifyAlert::TModifyAlert(QWidget* owner, const AlarmData& record) : platform::TForm(owner, 0), Record(record) {
  setObjectName("TModifyAlert");
  setWindowTitle(Q("修改预警条件"));
  QFont font = this->font();
  font.setPixelSize(12);
  setFont(font);
  Label5 = new QLabel(alarmkit::TitleOf(record.instrument), this);
  QFont big = font;
  big.setPixelSize(20);
  Label5->setFont(big);
  Label5->setGeometry(16, 10, 330, 28);
  const int decimals = alarmkit::DecimalsOf(record.instrument);
  for (int i = 0; i < kAlarmLimitCount; ++i) {
    const int y = 48 + i * 28;
    Check[i] = new controls::TXPCheckBox(this);
    Check[i]->setText(Q(kLimitCaptions[i]));
    Check[i]->setGeometry(16, y + 2, 130, 17);
    Edit[i] = new controls::TXPPriceEdit(this);
    Edit[i]->setGeometry(150, y, 190, 21);
    Edit[i]->setMaxLength(31);
    controls::FilterPastedPrice(Edit[i]);
    // A limit that is off shows as an unchecked box with an empty, disabled edit. The empty text
    // matters most: OkClick goes by it and not by the check box.
    const bool on = AlarmLimitOn(record.limits[i]);
    // The first two limits are prices and take the instrument's decimals; the other three are
    // shown as volumes.
    if (on)
      Edit[i]->setText(i <= kLimitLower ? alarmkit::PriceText(record.limits[i], decimals)
                                        : alarmkit::VolumeText(record.limits[i]));
    Edit[i]->setEnabled(on);
    Check[i]->setChecked(on);
    // The clicked signal comes from the user's action and not from setChecked, so filling the
    // dialog never runs CheckClick and never clears a limit.
    connect(Check[i], &QCheckBox::clicked, this, [this, i] { CheckClick(i); });
  }
  auto* soundLabel = new QLabel(Q("预警声音（如不填则播放默认提示音）:"), this);
  soundLabel->setGeometry(16, 192, 330, 16);
  SoundEdit = new controls::TXPEdit(this);
  SoundEdit->setGeometry(16, 212, 244, 22);
  SoundEdit->setText(
      platform::QStringFromGbk(std::string_view(record.sound, strnlen(record.sound, sizeof record.sound))));
  PlayButton = new controls::TXPButton(this);
  PlayButton->OnDrawCaption = [](QObject*, HDC dc, RECT*) { DrawPlayTriangle(dc); };
  PlayButton->setGeometry(264, 212, 22, 22);
  BrowseButton = alarmkit::NewButton(this, "浏览...", 290, 211, 56);
  OkButton = alarmkit::NewButton(this, "确定", 190, 250, 75);
  OkButton->setDefault(true);
  CancelButton = alarmkit::NewButton(this, "取消", 271, 250, 75);
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseClick(); });
  connect(PlayButton, &QPushButton::clicked, this, [this] { PlayClick(); });
  setFixedSize(362, 290);
  // The controls take every key they are given, so Esc never reaches the dialog by itself.
  installEventFilter(this);
  // This has to come after all controls are created: findChildren sees only the widgets that exist
  // now, nested ones included.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

bool TModifyAlert::eventFilter(QObject* watched, QEvent* e) {
  // Only a plain Esc cancels; with a modifier held the key goes on to the normal handling.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
    done(IDCANCEL);
    return true;
  }
  return platform::TForm::eventFilter(watched, e);
}

void TModifyAlert::CheckClick(int limit) {
  // Unchecking must also empty the edit, or OkClick would still take the old text as a limit.
  if (!Check[limit]->isChecked()) Edit[limit]->clear();
  Edit[limit]->setEnabled(Check[limit]->isChecked());
}

// Rebuilds all limits and the sound from the widgets at each press, so a refused attempt leaves
// nothing behind for the next one. The dialog closes only when at least one limit is set and the
// sound question is settled.
void TModifyAlert::OkClick() {
  bool any = false;
  for (int i = 0; i < kAlarmLimitCount; ++i) {
    Record.limits[i] = AlarmLimitOff();
    const std::string text = EditBytes(Edit[i]->text().trimmed(), 31);
    if (text.empty()) continue;
    // The typed number is narrowed to float here; TAlarm::CheckQuote narrows the live price in the
    // same way before it compares.
    Record.limits[i] = static_cast<float>(std::strtod(text.c_str(), nullptr));
    any = true;
  }
  std::memset(Record.sound, 0, sizeof Record.sound);
  if (!any) {
    MessageBox(Handle(), "必须设定至少一项报警条件。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  if (!SoundEdit->text().isEmpty()) {
    // At most 259 of the 260 bytes are used, so the zero written by memset stays as the
    // terminator.
    const std::string path = EditBytes(SoundEdit->text(), sizeof Record.sound - 1);
    std::memcpy(Record.sound, path.data(), path.size());
    // The test runs on the path after the cut, the one that would be stored. Yes keeps the dialog
    // open for another choice; No empties the sound, which means the default one, and accepts the
    // alarm.
    if (!PathExists(path)) {
      const std::string text = "指定的报警声音“" + platform::GbkToUtf8(path) + "”不存在或路径太深，是否重新指定？  ";
      if (MessageBox(Handle(), text, "提示", MB_YESNO | MB_ICONWARNING | MB_TOPMOST) == IDYES) return;
      std::memset(Record.sound, 0, sizeof Record.sound);
    }
  }
  done(IDOK);
}

void TModifyAlert::BrowseClick() {
  platform::FileDialogRequest r;
  r.owner = Handle();
  r.title = "选择预警声音";
  r.folder = ".\\";
  r.fileName = SoundEdit->text().toStdString();
  r.filters = {{"声音波形文件(*.wav)", "*.wav"}};
  r.mustExist = true;
  if (std::optional<std::string> chosen = platform::ShowFileDialog(r))
    SoundEdit->setText(QString::fromStdString(*chosen));
}

void TModifyAlert::PlayClick() {
  const std::string path = EditBytes(SoundEdit->text(), 511);
  if (!path.empty() && !PathExists(path)) {
    MessageBox(Handle(), "指定的报警声音不存在。  ", "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return;
  }
  // An empty edit plays the default file from the current folder. SND_ASYNC returns at once, so
  // the dialog stays usable while the sound plays.
  PlaySoundA(path.empty() ? ".\\Alarm.wav" : path.c_str(), nullptr, SND_ASYNC | SND_FILENAME);
}

// Returns the new alarm's index, or -1 when there is no engine or instrument, the user cancels, or
// the engine takes no more alarms. The modal flag is set just around ShowModal, so both results
// clear it.
int AddAlarmFor(QWidget* owner, const STKPTR& instrument) {
  if (AlarmEngine == nullptr || instrument.IsNone()) return -1;
  AlarmData record;  // every limit off
  record.instrument = instrument;
  TModifyAlert editor(owner, record);
  QuoteHost().SetModalFlag(true);
  const int result = editor.ShowModal();
  QuoteHost().SetModalFlag(false);
  if (result != IDOK) return -1;
  const int index = AlarmEngine->Add(editor.Record);
  // The resubscription comes after Add, because the list of armed instruments must already hold
  // the new alarm when the main window asks for it.
  if (index >= 0) AlarmEngine->Resubscribe();
  if (index >= 0 && AlarmSettingsWindow != nullptr && AlarmSettingsWindow->isVisible()) AlarmSettingsWindow->FillGrid();
  return index;
}

}  // namespace quotes
