// Clipboard, the file, colour and font dialogs.
#include <gtest/gtest.h>

#include "platform/clipboard/Clipboard.h"
#include "platform/shell/CommonDialogs.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"

namespace {

using platform::GBK;

// The rows share one clipboard, so each row also proves that a new text replaces the one before.
// The empty row comes last: an empty string still counts as text on the clipboard.
TEST(Clipboard, GbkTextSurvivesARoundTripThroughTheSystemClipboard) {
  platform::TestDriver driver;
  struct Row {
    const char* name;
    std::string gbk;
  };
  const Row rows[] = {
      {"Chinese", GBK("上期所 铜 cu2501")},
      {"trail byte 0x5C", GBK("乗俓")},  // 0x81 0x5C: not a path separator
      {"CRLF lines", GBK("第一行\r\n第二行")},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(platform::SetClipboardText(row.gbk));
    EXPECT_TRUE(platform::ClipboardHasText()) << row.name;
    EXPECT_EQ(platform::ClipboardText(), row.gbk) << row.name;
  }
  // Emptying differs from setting "": the last row had text and read back as an empty string,
  // while now there is no text and the result holds no value.
  platform::EmptyClipboardText();
  EXPECT_FALSE(platform::ClipboardHasText());
  EXPECT_FALSE(platform::ClipboardText().has_value());
}

TEST(CommonDialogs, AnsweredByScriptAndRecorded) {
  platform::TestDriver driver;
  auto& script = driver.CommonDialogs();
  platform::FileDialogRequest open;
  open.title = "选择预警声音";
  open.folder = "./";
  open.filters = {{"声音波形文件(*.wav)", "*.wav"}};
  open.mustExist = true;
  // Answers are queued before any dialog is shown and are used up in order, one for each call.
  script.AnswerFile(std::string("./alarm.wav"));
  script.AnswerFile(std::nullopt);  // the user cancels the second time
  EXPECT_EQ(platform::ShowFileDialog(open), std::optional<std::string>("./alarm.wav"));
  EXPECT_EQ(platform::ShowFileDialog(open), std::nullopt);
  ASSERT_EQ(script.FileRequests().size(), 2u);
  EXPECT_EQ(script.FileRequests()[0].title, "选择预警声音");
  EXPECT_EQ(script.FileRequests()[0].filters[0].second, "*.wav");

  script.AnswerColour(RGB(1, 2, 3));
  EXPECT_EQ(platform::ShowColourDialog(0, 0xFF123456), std::optional<COLORREF>(RGB(1, 2, 3)));
  EXPECT_EQ(script.ColourRequests().back(), 0x00123456u);  // the flag byte never reaches the dialog

  platform::FontChoice font;
  // A negative height asks for a character height, a positive one for a cell height.
  font.font.lfHeight = -12;
  platform::FontChoice bold = font;
  bold.font.lfWeight = FW_BOLD;
  script.AnswerFont(bold);
  const auto chosen = platform::ShowFontDialog(0, font);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->font.lfWeight, FW_BOLD);
  EXPECT_EQ(platform::ShowFontDialog(0, font), std::nullopt);  // unscripted: cancelled
  // Just the font dialog shown without an answer counts here. The file dialog cancelled by a
  // scripted nullopt was answered, so the count is 1 and not 2.
  EXPECT_EQ(script.Unanswered(), 1);
}

}  // namespace
