// The information-mine window: the information items the service attaches to
// one instrument for one item kind, newest first, and the text of the chosen
// one. One window for the run, made by the K-line view on first use and
// refreshed by the main window when its index or a text arrives; closing it
// only hides it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/XPListBox.h"
#include "market/STKPTR.h"
#include "platform/windows/TForm.h"

namespace controls {
class TXPRichEdit;
}

namespace info {

inline constexpr int kInfoMineEntry = 256;
inline constexpr int kInfoMineKept = 128;

// Reads the last (newest) kInfoMineKept entries of an index file into
// `entries`, oldest first; returns how many were read (0 for no file).
std::uint32_t ReadInfoMineEntries(const std::string& indexFile, std::vector<unsigned char>* entries);
// The list line of an entry (GBK): a date for item kind 2, else a time, the
// title cut to 63 bytes and the text's characters.
std::string InfoMineLine(const unsigned char* entry, int itemKind);

class TInfoLinkDlg : public platform::TForm {
 public:
  TInfoLinkDlg(int itemKind, QWidget* owner, std::uint32_t selectEntry, const STKPTR& instrument);

  void ShowForStock(int itemKind, std::uint32_t selectEntry, const STKPTR& instrument);
  void FillList();
  void RefreshOpenItem(int itemKind, const STKPTR& instrument);
  void ApplyDisplaySettings();
  bool Shows(const STKPTR& instrument, int itemKind) const;

  // Opens the selected line's entry (double click, Enter).
  void OpenSelected();
  std::uint32_t Count() const { return count_; }
  bool TextShown() const;

  controls::TXPListBox* ListBox1;
  controls::TXPRichEdit* RichEdit1;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReadIndex();
  void Select(std::uint32_t entry);
  void ShowList();
  void LoadItemText(std::uint32_t entry, bool request);
  void RequestItemText(std::uint32_t entry);
  STKPTR instrument_{};
  std::int8_t itemKind_ = 0;
  std::vector<unsigned char> entries_;
  std::uint32_t count_ = 0;
  DWORD lastTextPress_ = 0;
};

// The window of the run: made on first use (K-line view), then shown again
// for another instrument or item. Null until made.
TInfoLinkDlg* InfoMineWindow();
TInfoLinkDlg* ShowInfoMine(QWidget* owner, int itemKind, std::uint32_t selectEntry, const STKPTR& instrument);
void CloseInfoMineWindow();

}  // namespace info
