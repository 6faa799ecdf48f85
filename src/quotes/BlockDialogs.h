// The block dialogs: TEdtBlk lists blocks, as a chooser (a tab to add, the
// user block an instrument goes into, the quote board's block) or as the
// manager of the user blocks (new, modify, delete); TModiBk edits one user
// block's name and members, with candidates from a market found by code,
// name or pinyin initials; TMarketSelectDlg picks a market. Each is made per
// use, shown modally and deleted by its caller. Changes reach the block table
// at once and are saved to the user blocks file. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/XPButton.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPListView.h"
#include "market/TBlockGroup.h"
#include "platform/windows/TForm.h"
#include "quotes/PinyinMatch.h"

namespace quotes {

// Sent to the main window with the deleted block's id in wParam.
inline constexpr UINT kBlockDeletedMessage = 2627;

// Modes of the block list.
enum BlockListMode { kBlockListChoose = 0, kBlockListEdit = 1, kBlockListEditOrChoose = 2 };

class TEdtBlk : public platform::TForm {
 public:
  // Lists the blocks in use whose type lies in lowest..highest (never server
  // sub-blocks); in the editing modes only user blocks.
  TEdtBlk(QWidget* parent, HWND owner, TBlockGroup& blocks, int highest, int lowest, int mode);

  bool Chosen() const { return chosen_; }
  int ChosenId() const { return chosenId_; }
  // The block ids of the entries, in list order.
  const std::vector<std::uint16_t>& Ids() const { return ids_; }

  void OkClick();
  void NewClick();
  void ModifyClick();
  void DeleteClick();
  void ListDblClick();

  controls::TXPListView* List;
  controls::TXPButton* NewButton;
  controls::TXPButton* ModifyButton;
  controls::TXPButton* DeleteButton;
  controls::TXPButton* OkButton;
  controls::TXPButton* CancelButton;

 private:
  void AddEntry(const BlockRecord& b);
  const BlockRecord* SelectedBlock();

  TBlockGroup& blocks_;
  int mode_;
  std::vector<std::uint16_t> ids_;
  bool chosen_ = false;
  int chosenId_ = 0;
};

class TModiBk : public platform::TForm {
 public:
  static constexpr int kCapacity = TBlockGroup::kMaxMembers;
  static constexpr int kMaxCandidates = 8192;

  TModiBk(QWidget* parent, HWND owner, TBlockGroup& blocks);

  // A block to edit, or -1 for a new one.
  void LoadBlock(int id);
  bool Accepted() const { return accepted_; }
  // The built block: name, id and type (its members are Members()).
  const BlockRecord& Built() const { return built_; }
  const std::vector<BlockMember>& Members() const { return members_; }
  const std::vector<BlockMember>& Candidates() const { return candidates_; }

  void MarketChange(int item);
  void AddClick();
  void RemoveClick();
  void AddAllClick();
  void ClearClick();
  void UpClick();
  void DownClick();
  // The code edit's text changed / Enter pressed in it.
  void CodeChange();
  void CodeEnter();
  void OkClick();

  controls::TXPEdit* NameEdit;
  controls::TXPListView* MemberList;
  controls::TXPComboBox* MarketCombo;
  controls::TXPListView* CandidateList;
  controls::TXPEdit* CodeEdit;
  controls::TXPButton* AddButton;
  controls::TXPButton* RemoveButton;
  controls::TXPButton* AddAllButton;
  controls::TXPButton* ClearButton;
  controls::TXPButton* UpButton;
  controls::TXPButton* DownButton;
  controls::TXPButton* OkButton;
  controls::TXPButton* CancelButton;

 private:
  void AddMember(const BlockMember& m);
  void FillCandidates(const QString& typed);
  void ListMembers();
  void Move(int step);

  TBlockGroup& blocks_;
  BlockRecord built_{};
  std::vector<BlockMember> members_;
  std::vector<BlockMember> candidates_;
  std::vector<std::uint16_t> marketBlocks_;
  PinyinTable pinyin_;
  bool accepted_ = false;
};

class TMarketSelectDlg : public platform::TForm {
 public:
  TMarketSelectDlg(QWidget* parent, HWND owner);
  int Market() const { return market_; }
  void OkClick();

  controls::TXPListView* List;
  controls::TXPButton* OkButton;
  controls::TXPButton* CancelButton;

 private:
  int market_ = -1;
};

// The chooser (mode 0) over block types lowest..highest with its caption:
// the chosen block id, -1 when cancelled. The owner's modal flag is the
// caller's.
int ChooseBlockInList(HWND owner, TBlockGroup& blocks, const char* captionUtf8, int lowest, int highest);
// The editable list of user blocks ("板块设置").
void EditUserBlocks(HWND owner, TBlockGroup& blocks);
// The market picked in the market list, -1 when cancelled.
int ChooseMarket(HWND owner);

}  // namespace quotes
