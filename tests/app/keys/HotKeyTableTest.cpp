// Hot-key texts, the HotKey.ini file and matching key presses to commands.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/commands/CommandTable.h"
#include "app/keys/HotKeyTable.h"
#include "market/MarketTestEnv.h"
#include "market/ProfileAccess.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/WinMessages.h"

namespace {

// One typed text with the entry it must parse to and that entry's two renderings. They differ only
// for typed codes: "61+ENTER" is stored in full but shown as "61".
struct ParseCase {
  // A std::string, not a char pointer, so that the cases with a NUL byte inside reach the parser
  // at their full length.
  std::string text;
  std::uint32_t flags;
  const char* keyText;
  const char* stored;  // FormatHotkey
  const char* shown;   // HotkeyText
};

TEST(HotKeyText, ParseNormaliseAndFormat) {
  // The function keys have consecutive flag bits starting at kHkF1, so F10 is kHkF1 shifted by 9
  // and F8 by 7.
  const ParseCase kCases[] = {
      {"ctrl+p", kHkCtrl, "P", "CTRL+P", "CTRL+P"},
      {"ctrl + p", kHkCtrl, "P", "CTRL+P", "CTRL+P"},
      {"SHIFT+CTRL+S", kHkCtrl | kHkShift, "S", "CTRL+SHIFT+S", "CTRL+SHIFT+S"},
      {"ALT+F12", kHkAlt | kHkF12, "", "ALT+F12", "ALT+F12"},
      {"F10", kHkF1 << 9, "", "F10", "F10"},
      {"F1", kHkF1, "", "F1", "F1"},
      {"SHIFT+F8", kHkShift | (kHkF1 << 7), "", "SHIFT+F8", "SHIFT+F8"},
      {"PAGEUP", kHkPageUp, "", "PAGEUP", "PAGEUP"},
      {"HOME", kHkHome, "", "HOME", "HOME"},
      {"ESC", kHkEsc, "", "ESC", "ESC"},
      {"ctrl+esc", kHkCtrl | kHkEsc, "", "CTRL+ESC", "CTRL+ESC"},
      {"-", 0, "-", "-", "-"},
      {"/", 0, "/", "/", "/"},
      {"61+ENTER", kHkEnter, "61", "61+ENTER", "61"},
      {"m+enter", kHkEnter, "M", "M+ENTER", "M"},
      // Modifiers alone, or with ENTER, are no hot key.
      {"CTRL+", 0, "", "", ""},
      {"CTRL+ENTER", 0, "", "", ""},
      {"SHIFT+ENTER", 0, "", "", ""},
      {"+ENTER", 0, "", "", ""},
      {"", 0, "", "", ""},
      // A bare word that names no key is cut to its first letter.
      {"ENTER", 0, "E", "E", "E"},
      {"ALT", 0, "A", "A", "A"},
      {"AB", 0, "A", "A", "A"},
      {"AF1", kHkF1, "", "F1", "F1"},
      // A typed code with a modifier is a key press of its first character.
      {"CTRL+61+ENTER", kHkCtrl, "6", "CTRL+6", "CTRL+6"},
      // Typed codes hold at most 15 characters: a longer one is refused whole.
      {"ABCDEFGHIJKLMNO+ENTER", kHkEnter, "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO+ENTER", "ABCDEFGHIJKLMNO"},
      {"ABCDEFGHIJKLMNOPQRS+ENTER", 0, "", "", ""},
      {"RRRRRRRRRRRRALTX+ENTER", 0, "", "", ""},
      // NUL bytes are no hot-key characters.
      {std::string("ALT+\0", 5), 0, "", "", ""},
      {std::string("ALT+\0Q", 6), kHkAlt, "Q", "ALT+Q", "ALT+Q"},
      // Characters a hot key cannot hold are dropped, GBK text among them.
      {platform::GBK("页"), 0, "", "", ""},
      {"ctrl+" + platform::GBK("页") + "q", kHkCtrl, "Q", "CTRL+Q", "CTRL+Q"},
  };
  for (const ParseCase& c : kCases) {
    HotKeyEntry e{};
    // ParseHotkey rewrites the text it is given, so it gets a copy and the case's own text stays
    // intact for the failure messages.
    std::string text = c.text;
    ParseHotkey(&e, text);
    EXPECT_EQ(e.flags, c.flags) << c.text;
    EXPECT_STREQ(e.keyText, c.keyText) << c.text;
    EXPECT_EQ(FormatHotkey(e), c.stored) << c.text;
    EXPECT_EQ(HotkeyText(e), c.shown) << c.text;
    // What is stored loads back as the same hot key.
    HotKeyEntry again{};
    std::string stored = FormatHotkey(e);
    // The stored form has to be the one parsed again. The shown form of "61+ENTER" is just "61",
    // which has lost the ENTER that marks a typed code.
    ParseHotkey(&again, stored);
    EXPECT_EQ(again.flags, e.flags) << c.text;
    EXPECT_STREQ(again.keyText, e.keyText) << c.text;
  }
}

// The caller's string is changed in place: the blank goes and the letters turn upper case, but the
// prefixes keep their typed order. Only FormatHotkey puts CTRL before SHIFT.
TEST(HotKeyText, ParseUpperCasesTheCallersText) {
  HotKeyEntry e{};
  std::string text = "shift+ctrl+ s";
  ParseHotkey(&e, text);
  EXPECT_EQ(text, "SHIFT+CTRL+S");
}

// The flags are set by hand because the parser turns a text such as "CTRL+ENTER" into an empty
// entry. The low bits are 1 for CTRL, 2 for SHIFT, 4 for ALT and 8 for ENTER, so 13 = 8 + 4 + 1
// formats as "CTRL+ALT+ENTER".
TEST(HotKeyText, EnterWithModifiersAndNoKeyFormatsAlone) {
  const struct {
    std::uint32_t flags;
    const char* text;
  } kCases[] = {
      {15, "CTRL+ALT+SHIFT+ENTER"}, {13, "CTRL+ALT+ENTER"}, {11, "CTRL+SHIFT+ENTER"},
      {14, "ALT+SHIFT+ENTER"},      {9, "CTRL+ENTER"},      {12, "ALT+ENTER"},
      {10, "SHIFT+ENTER"},          {8, "ENTER"},
  };
  for (const auto& c : kCases) {
    HotKeyEntry e{};
    e.flags = c.flags;
    EXPECT_EQ(FormatHotkey(e), c.text) << c.flags;
  }
}

class HotKeyFileTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the whole body is in the file
  // before a following Load. Binary mode keeps the \r\n line ends exactly as written.
  void WriteIni(const std::string& body) { std::ofstream(HotKeyFile(), std::ios::binary | std::ios::trunc) << body; }
  // The "?" default tells a key that is absent from the file from one stored as empty, which reads
  // back as "".
  std::string Stored(int code) { return mkt::ProfileString(HotKeyFile(), "HotKey", "h" + std::to_string(code), "?"); }
  MarketTestEnv env;
  HotKeyTable table;
};

TEST_F(HotKeyFileTest, MissingFileGivesTheDefaultKeys) {
  table.Load(HotKeyFile());
  for (int code = 1; code <= kCommandCount; ++code) {
    const HotKeyEntry& e = table.OfCommand(code);
    EXPECT_EQ(e.command, code);
    EXPECT_EQ(e.order, CommandOrder(code));
    // The stored form puts the prefixes in one order: "SHIFT+CTRL+S" saves as "CTRL+SHIFT+S".
    const std::string wanted = code == 75 ? "CTRL+SHIFT+S" : CommandAt(code).defaultKey;
    EXPECT_EQ(FormatHotkey(e), wanted) << code;
    // The entry holds its name in GBK, so the command table's name is converted before the two are
    // compared.
    EXPECT_STREQ(e.name, platform::GBK(CommandAt(code).name).c_str()) << code;
  }
  // Command codes start at 1 and slots at 0, so the commands fill slots 0 to kCommandCount - 1 and
  // a 0 command marks an unused slot.
  for (int i = kCommandCount; i < HotKeyTable::kSlots; ++i) EXPECT_EQ(table.Slot(i).command, 0);
}

TEST_F(HotKeyFileTest, RoundTripThroughTheFile) {
  WriteIni(
      "[HotKey]\r\n"
      "h59=ctrl+p\r\n"
      "h75=SHIFT+CTRL+S\r\n"
      "h42=ESC\r\n"
      "h46=CTRL+ENTER\r\n"
      "h3=alt+x\r\n"
      "h22=61+ENTER\r\n");
  table.Load(HotKeyFile());
  EXPECT_EQ(table.OfCommand(59).flags, kHkCtrl);
  EXPECT_STREQ(table.OfCommand(59).keyText, "P");
  EXPECT_EQ(table.OfCommand(42).flags, kHkEsc) << "a stored ESC loads back as Esc";

  // With the old file gone, whatever is read back below must come from Save. That includes
  // commands the file never named, such as 1 and 83, which are written with their default keys.
  std::filesystem::remove(HotKeyFile());
  table.Save(HotKeyFile());
  EXPECT_EQ(Stored(59), "CTRL+P");
  EXPECT_EQ(Stored(75), "CTRL+SHIFT+S");
  EXPECT_EQ(Stored(42), "ESC");
  EXPECT_EQ(Stored(46), "") << "an unparsable key is saved as none, not as the default";
  EXPECT_EQ(Stored(3), "ALT+X");
  EXPECT_EQ(Stored(22), "61+ENTER");
  EXPECT_EQ(Stored(1), "0+ENTER");
  EXPECT_EQ(Stored(83), "F11");
  EXPECT_EQ(Stored(84), "?");

  HotKeyTable again;
  again.Load(HotKeyFile());
  for (int i = 0; i < HotKeyTable::kSlots; ++i) {
    // This compares raw bytes slot by slot, so the position of each entry and any unused bytes in
    // it must match too, not just the hot keys.
    EXPECT_EQ(std::memcmp(&again.Slot(i), &table.Slot(i), sizeof(HotKeyEntry)), 0) << i;
  }
}

// A key press with the modifiers held and the NumLock state during it. A command of 0 means that
// no hot key matches.
struct Press {
  const char* name;
  int vk;
  std::vector<int> held;
  bool numLock;
  int command;
};

TEST_F(HotKeyFileTest, KeyPressesMatchInDisplayOrderWithExactModifiers) {
  // Commands not named here keep their default keys. UP and 8 go to different commands so that
  // keypad 8 shows which meaning it took: 66 without NumLock, 67 with it.
  WriteIni("[HotKey]\r\nh66=UP\r\nh67=8\r\nh81=ESC\r\nh62=ctrl+\\\r\n");
  table.Load(HotKeyFile());
  const Press kPresses[] = {
      {"F1", VK_F1, {}, false, 28},
      {"F11", VK_F11, {}, false, 83},
      {"F12", VK_F12, {}, false, 48},
      {"F8", VK_F8, {}, false, 42},
      {"Shift+F8", VK_F8, {VK_SHIFT}, false, 74},
      {"Ctrl+F8 is no hot key", VK_F8, {VK_CONTROL}, false, 0},
      {"Ctrl+P", 'P', {VK_CONTROL}, false, 59},
      {"P alone", 'P', {}, false, 0},
      {"Ctrl+Shift+P", 'P', {VK_CONTROL, VK_SHIFT}, false, 0},
      {"Ctrl+Alt+P", 'P', {VK_CONTROL, VK_MENU}, false, 0},
      {"Ctrl+S", 'S', {VK_CONTROL}, false, 61},
      {"Ctrl+Shift+S", 'S', {VK_CONTROL, VK_SHIFT}, false, 75},
      {"Alt+F4", VK_F4, {VK_MENU}, false, 76},
      {"Ctrl+F4", VK_F4, {VK_CONTROL}, false, 60},
      {"main-row slash", VK_OEM_2, {}, false, 77},
      {"keypad divide", VK_DIVIDE, {}, false, 77},
      {"keypad multiply", VK_MULTIPLY, {}, false, 79},
      {"main-row minus", VK_OEM_MINUS, {}, false, 58},
      {"keypad minus", VK_SUBTRACT, {}, false, 58},
      {"Ctrl+backslash", VK_OEM_5, {VK_CONTROL}, false, 62},
      {"Home", VK_HOME, {}, false, 78},
      {"Esc", VK_ESCAPE, {}, false, 81},
      {"keypad 7 without NumLock is Home", VK_NUMPAD7, {}, false, 78},
      {"keypad 1 without NumLock is End", VK_NUMPAD1, {}, false, 80},
      {"keypad 8 without NumLock is Up", VK_NUMPAD8, {}, false, 66},
      {"keypad 5 without NumLock is nothing", VK_NUMPAD5, {}, false, 0},
      {"keypad 8 with NumLock is the digit", VK_NUMPAD8, {}, true, 67},
      {"main-row 8", '8', {}, false, 67},
      {"typed codes are no key presses", '1', {}, false, 0},
      {"Enter", VK_RETURN, {}, false, 0},
      {"a key no hot key can name", VK_PAUSE, {}, false, 0},
  };
  auto& keys = platform::KeyboardState::Instance();
  for (const Press& p : kPresses) {
    // FindCommand is given only the key and takes modifiers and NumLock from this shared keyboard
    // state. Without the reset, a Ctrl held for one case would still be down in the next and spoil
    // its exact match.
    keys.Reset();
    keys.SetToggled(VK_NUMLOCK, p.numLock);
    for (int vk : p.held) keys.SetDown(vk, true);
    EXPECT_EQ(table.FindCommand(p.vk), p.command) << p.name;
  }
  // The keyboard state is a single instance that outlives this test, so it is left with nothing
  // held for the tests that run after it.
  keys.Reset();
}

}  // namespace
