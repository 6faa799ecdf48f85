/*
 * Runs the dialogs for choosing and editing blocks of instruments and for picking a market. The
 * block list opens the member editor, which works on copies and reports through Built, Members and
 * Accepted. Only after an accepted OK does the list dialog write the result into the block table,
 * save it and tell the main program. Lists and vectors are kept in step, row k belonging to entry
 * k, and much of the code relies on that. The functions at the end wrap the dialogs for callers
 * and turn a cancelled choice into -1.
 */
#include "quotes/BlockDialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <algorithm>
#include <cstring>
#include <string>

#include "market/TDataIO.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/text/GbkText.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteViewHost.h"

namespace quotes {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// A field filled to its full width has no terminating zero, so the length is bounded by the width.
std::string FieldText(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

std::string BlockName(const BlockRecord& b) { return FieldText(b.name, sizeof b.name); }

// A leading "^" marks a server block's tab caption; lists never show it.
QString ShownName(const BlockRecord& b) {
  std::string name = BlockName(b);
  // Only the displayed text loses the mark. BlockName keeps it, and the duplicate check in
  // TModiBk::OkClick compares those unshortened names.
  if (!name.empty() && name[0] == '^') name.erase(0, 1);
  return platform::QStringFromGbk(name);
}

QString TypeText(int type) {
  switch (type) {
    case kBlockMarket:
      return Q("市场");
    case kBlockClass:
      return Q("分类");
    case kBlockServer:
      return Q("服务器");
    case kBlockSystem:
      return Q("系统");
    default:
      return Q("自选");
  }
}

controls::TXPButton* Button(QWidget* parent, const char* text, int x, int y, int w = 75) {
  auto* b = new controls::TXPButton(parent);
  b->setText(Q(text));
  b->setGeometry(x, y, w, 25);
  return b;
}

controls::TXPListView* ListView(QWidget* parent, const std::vector<const char*>& titles, bool multi) {
  auto* l = new controls::TXPListView(parent);
  l->setRootIsDecorated(false);
  l->setColumnCount(static_cast<int>(titles.size()));
  QStringList header;
  for (const char* t : titles) header << Q(t);
  l->setHeaderLabels(header);
  l->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  return l;
}

// The result may be null. FillCandidates and AddMember skip such a member, while ListMembers gives
// it a blank row.
const STKNAME* NameOf(const BlockMember& m) { return TDataIO::GetNameRecord(STKPTR(m.market, m.cls, m.index).Value()); }

QStringList MemberTexts(const STKNAME& n) {
  return {platform::QStringFromGbk(CodeOf(n)), platform::QStringFromGbk(FieldText(n.name, sizeof n.name))};
}

// The class is not compared: two members with the same market and index count as one instrument.
bool SameInstrument(const BlockMember& a, const BlockMember& b) { return a.market == b.market && a.index == b.index; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Case is ignored only where both bytes are below 0x80; other bytes must match exactly. "Abc"
    // equals "aBC", and differing lengths have already failed.
    if (x < 0x80 && y < 0x80 ? std::toupper(x) != std::toupper(y) : x != y) return false;
  }
  return true;
}

}  // namespace

// ---- TEdtBlk

TEdtBlk::TEdtBlk(QWidget* parent, HWND owner, TBlockGroup& blocks, int highest, int lowest, int mode)
    : platform::TForm(parent, owner), blocks_(blocks), mode_(mode) {
  setObjectName("TEdtBlk");
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  // Outside choose mode the range passed in is overridden, so only the user's own blocks can be
  // edited.
  if (mode != kBlockListChoose) highest = lowest = kBlockUser;
  setWindowTitle(Q(mode == kBlockListChoose ? "选择板块" : "编辑板块"));
  List = ListView(this, {"板块名称", "类型", "商品数", "编号"}, false);
  List->setGeometry(8, 8, 300, 300);
  List->setColumnWidth(0, 120);
  List->setColumnWidth(1, 60);
  List->setColumnWidth(2, 60);
  NewButton = Button(this, "新建", 316, 8);
  ModifyButton = Button(this, "修改", 316, 40);
  DeleteButton = Button(this, "删除", 316, 72);
  OkButton = Button(this, "确定", 316, 251);
  CancelButton = Button(this, "取消", 316, 283);
  const bool editing = mode != kBlockListChoose;
  NewButton->setVisible(editing);
  ModifyButton->setVisible(editing);
  DeleteButton->setVisible(editing);
  setFixedSize(400, 316);
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  connect(NewButton, &QPushButton::clicked, this, [this] { NewClick(); });
  connect(ModifyButton, &QPushButton::clicked, this, [this] { ModifyClick(); });
  connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(List, &QTreeWidget::itemDoubleClicked, this, [this] { ListDblClick(); });
  for (int id = 0; id < blocks_.BlockCount(); ++id) {
    const BlockRecord& b = blocks_.Block(id);
    // Server blocks are left out even when the requested range includes their type.
    if (b.inUse && b.type != kBlockServer && b.type >= lowest && b.type <= highest) AddEntry(b);
  }
  if (List->topLevelItemCount() > 0) List->setCurrentItem(List->topLevelItem(0));
}

// The id and the row are appended together, because SelectedBlock, OkClick and DeleteClick use the
// row number as the index into ids_. Sorting the list on its own would break this.
void TEdtBlk::AddEntry(const BlockRecord& b) {
  ids_.push_back(b.id);
  new QTreeWidgetItem(List, {ShownName(b), TypeText(b.type), QString::number(b.memberCount), QString::number(b.id)});
}

const BlockRecord* TEdtBlk::SelectedBlock() {
  // Without a current item the index is -1, which the range test below turns into a null result.
  const int at = List->indexOfTopLevelItem(List->currentItem());
  if (at < 0 || at >= static_cast<int>(ids_.size())) return nullptr;
  return blocks_.FindBlockById(ids_[static_cast<std::size_t>(at)]);
}

void TEdtBlk::OkClick() {
  const int at = List->indexOfTopLevelItem(List->currentItem());
  // OK closes the dialog even when nothing is selected. chosen_ records the difference, and
  // ChooseBlockInList then returns -1.
  chosen_ = at >= 0 && at < static_cast<int>(ids_.size());
  chosenId_ = chosen_ ? ids_[static_cast<std::size_t>(at)] : 0;
  done(IDOK);
}

void TEdtBlk::ListDblClick() {
  if (mode_ == kBlockListEdit)
    ModifyClick();
  else
    OkClick();
}

void TEdtBlk::NewClick() {
  if (blocks_.BlockCount() >= TBlockGroup::kMaxBlocks) {
    ::MessageBox(Handle(), "自定义板块个数达到上限，无法添加。   ", "错误", MB_ICONERROR | MB_TOPMOST);
    return;
  }
  // The user group is looked up before the editor opens, so nobody fills in a block that has no
  // group to go into.
  BlockGroupRecord* group = blocks_.FindUserBlockGroup();
  if (group == nullptr) return;
  TModiBk editor(this, Handle(), blocks_);
  editor.LoadBlock(-1);
  // The table is not touched until the editor has been accepted, so Cancel uses up no block slot.
  if (editor.ShowModal() != IDOK || !editor.Accepted()) return;
  // The group's list has room for every block slot; a full one takes no more.
  BlockRecord* b = group->blockCount < TBlockGroup::kMaxBlocks ? blocks_.AllocBlock() : nullptr;
  if (b == nullptr) return;
  const BlockRecord& built = editor.Built();
  // The id from AllocBlock is kept; the one in the editor's record is only provisional.
  std::memcpy(b->name, built.name, sizeof b->name);
  b->type = kBlockUser;
  b->memberCount = static_cast<std::uint16_t>(editor.Members().size());
  // The members are copied into the block's own storage, because the editor's vector is gone when
  // this method returns.
  std::copy(editor.Members().begin(), editor.Members().end(), b->members);
  b->groupIndex = group->groupIndex;
  // The position is read before the count goes up. In a group of 3 the new block gets position 3,
  // its id goes into blockIds[3], and the count becomes 4.
  b->position = group->blockCount;
  group->blockIds[group->blockCount++] = b->id;
  blocks_.SaveUserBlocks();
  AddEntry(*b);
  List->setCurrentItem(List->topLevelItem(List->topLevelItemCount() - 1));
  QuoteHost().RebuildUserBlockMenu();
}

void TEdtBlk::ModifyClick() {
  const BlockRecord* selected = SelectedBlock();
  if (selected == nullptr || selected->type != kBlockUser) return;
  // The second lookup gives a pointer that may be written through; SelectedBlock returns a const
  // one.
  BlockRecord* b = blocks_.FindBlockById(selected->id);
  TModiBk editor(this, Handle(), blocks_);
  editor.LoadBlock(b->id);
  if (editor.ShowModal() != IDOK || !editor.Accepted()) return;
  // The block is changed in place, so its id and its place in the group stay the same and only the
  // name and members are replaced.
  std::memcpy(b->name, editor.Built().name, sizeof b->name);
  b->memberCount = static_cast<std::uint16_t>(editor.Members().size());
  std::copy(editor.Members().begin(), editor.Members().end(), b->members);
  blocks_.SaveUserBlocks();
  QTreeWidgetItem* item = List->currentItem();
  // Only the name and count columns are refreshed, as an edit changes neither type nor id.
  item->setText(0, ShownName(*b));
  item->setText(2, QString::number(b->memberCount));
  QuoteHost().NotifyViews(10, STKPTR(0, 0, 0), b->id, 0);
}

void TEdtBlk::DeleteClick() {
  const BlockRecord* selected = SelectedBlock();
  if (selected == nullptr || selected->type != kBlockUser) return;
  if (::MessageBox(Handle(), "确实要删除选中的板块吗？  ", "确认", MB_ICONWARNING | MB_YESNO | MB_TOPMOST) != IDYES)
    return;
  // The id is copied now because the block is still named by it after its row and its record are
  // given up.
  const int id = selected->id;
  const int at = List->indexOfTopLevelItem(List->currentItem());
  // takeTopLevelItem only detaches the row, so it is deleted here. The same index is then erased
  // from ids_ to keep both in step.
  delete List->takeTopLevelItem(at);
  ids_.erase(ids_.begin() + at);
  if (List->topLevelItemCount() > 0) List->setCurrentItem(List->topLevelItem(0));
  blocks_.Block(id).inUse = 0;
  if (BlockGroupRecord* group = blocks_.FindUserBlockGroup()) {
    // The group record is packed: its list is walked by index, never by pointer.
    int slot = 0;
    while (slot < group->blockCount && group->blockIds[slot] != id) ++slot;
    if (slot < group->blockCount) {
      // Later ids move down one place to close the gap: deleting 7 from 4, 7, 9 leaves 4, 9 with a
      // count of 2. If the id is not in the group, nothing is moved or saved.
      for (int i = slot + 1; i < group->blockCount; ++i) group->blockIds[i - 1] = group->blockIds[i];
      --group->blockCount;
      blocks_.SaveUserBlocks();
    }
  }
  QuoteHost().RebuildUserBlockMenu();
  // The main window drops the block from its quote board and every quote list.
  if (const HWND main = QuoteHost().MainWindow()) ::SendMessage(main, kBlockDeletedMessage, static_cast<WPARAM>(id), 0);
}

// ---- TModiBk

TModiBk::TModiBk(QWidget* parent, HWND owner, TBlockGroup& blocks) : platform::TForm(parent, owner), blocks_(blocks) {
  setObjectName("TModiBk");
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  setWindowTitle(Q("编辑板块股"));
  auto* label = new QLabel(Q("板块名称:"), this);
  label->setGeometry(8, 12, 64, 18);
  NameEdit = new controls::TXPEdit(this);
  // The limit counts characters, but a Chinese character takes two bytes in GBK. OkClick therefore
  // still has to fit the name into its field.
  NameEdit->setMaxLength(15);
  NameEdit->setGeometry(74, 8, 150, 22);
  MemberList = ListView(this, {"代码", "名称"}, true);
  MemberList->setToolTip(Q("已选商品"));
  MemberList->setGeometry(8, 38, 216, 300);
  MemberList->setColumnWidth(0, 80);
  MarketCombo = new controls::TXPComboBox(this);
  MarketCombo->setGeometry(320, 8, 220, 22);
  CandidateList = ListView(this, {"代码", "名称", "市场"}, true);
  CandidateList->setToolTip(Q("待选商品"));
  CandidateList->setGeometry(320, 38, 220, 270);
  CandidateList->setColumnWidth(0, 70);
  CandidateList->setColumnWidth(1, 80);
  CodeEdit = new controls::TXPEdit(this);
  CodeEdit->setToolTip(Q("键入代码"));
  CodeEdit->setMaxLength(6);
  CodeEdit->setGeometry(320, 316, 220, 22);
  AddButton = Button(this, "添加 <-", 232, 38, 80);
  RemoveButton = Button(this, "删除 ->", 232, 70, 80);
  AddAllButton = Button(this, "全选 <-", 232, 110, 80);
  ClearButton = Button(this, "全清 ->", 232, 142, 80);
  UpButton = Button(this, "上移", 232, 182, 80);
  DownButton = Button(this, "下移", 232, 214, 80);
  OkButton = Button(this, "确定", 384, 348);
  CancelButton = Button(this, "取消", 465, 348);
  setFixedSize(548, 382);
  connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveClick(); });
  connect(AddAllButton, &QPushButton::clicked, this, [this] { AddAllClick(); });
  connect(ClearButton, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(UpButton, &QPushButton::clicked, this, [this] { UpClick(); });
  connect(DownButton, &QPushButton::clicked, this, [this] { DownClick(); });
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  connect(CandidateList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    const int at = CandidateList->indexOfTopLevelItem(item);
    if (at >= 0 && at < static_cast<int>(candidates_.size())) AddMember(candidates_[static_cast<std::size_t>(at)]);
  });
  connect(MemberList, &QTreeWidget::itemDoubleClicked, this, [this] { RemoveClick(); });
  // textEdited is emitted for the user's typing but not for clear() or setText(). That is why
  // MarketChange and CodeEnter call FillCandidates themselves after clearing the box.
  connect(CodeEdit, &QLineEdit::textEdited, this, [this] { CodeChange(); });
  connect(CodeEdit, &QLineEdit::returnPressed, this, [this] { CodeEnter(); });
  members_.reserve(kCapacity);
  candidates_.reserve(kMaxCandidates);
  // One market block per market: the first blocks of the table.
  for (int id = 0; id < blocks_.BlockCount(); ++id) {
    const BlockRecord& b = blocks_.Block(id);
    if (!b.inUse || b.type != kBlockMarket) continue;
    // Entry k of marketBlocks_ belongs to item k of the combo box, which lets FillCandidates turn
    // the current item into a block id.
    marketBlocks_.push_back(b.id);
    MarketCombo->addItem(ShownName(b));
  }
  // The signal is connected only after the combo is filled, since adding the first item already
  // changes the current index. The first market is therefore loaded by the explicit call below.
  connect(MarketCombo, &QComboBox::currentIndexChanged, this, [this](int item) { MarketChange(item); });
  pinyin_ = LoadPinyinTable("..\\CFG\\SETTING.INI");
  if (!marketBlocks_.empty()) MarketChange(0);
  CodeEdit->setFocus();
}

// Fills the working copy for an existing block, or for a new one when the id is negative or not
// found. Nothing in the block table changes here; the caller copies the result after an accepted
// OK.
void TModiBk::LoadBlock(int id) {
  members_.clear();
  built_ = BlockRecord{};
  const BlockRecord* b = id >= 0 ? blocks_.FindBlockById(id) : nullptr;
  if (b == nullptr) {
    platform::GbkCopyToField(platform::GBK("新板块"), built_.name, sizeof built_.name);
    built_.type = kBlockUser;
    // This is one past the last table index and only a placeholder. NewClick does not copy it into
    // the block it allocates.
    built_.id = static_cast<std::uint16_t>(blocks_.BlockCount());
  } else {
    std::memcpy(built_.name, b->name, sizeof built_.name);
    built_.id = b->id;
    built_.type = b->type;
    // The count is capped at kCapacity, the same bound AddMember keeps.
    if (b->members != nullptr) members_.assign(b->members, b->members + std::min<int>(b->memberCount, kCapacity));
  }
  NameEdit->setText(ShownName(built_));
  ListMembers();
}

void TModiBk::ListMembers() {
  MemberList->clear();
  for (const BlockMember& m : members_) {
    const STKNAME* n = NameOf(m);
    // A member without a name record still gets a row, though a blank one. Leaving it out would
    // shift the later rows against members_, and RemoveClick and Move would then hit the wrong
    // members.
    new QTreeWidgetItem(MemberList, n != nullptr ? MemberTexts(*n) : QStringList{});
  }
}

void TModiBk::MarketChange(int item) {
  if (item < 0 || item >= static_cast<int>(marketBlocks_.size())) return;
  CodeEdit->clear();
  FillCandidates(QString());
}

// Rebuilds the candidate rows and candidates_ together from the selected market. Any early return
// leaves both empty, never one without the other.
void TModiBk::FillCandidates(const QString& typed) {
  candidates_.clear();
  CandidateList->clear();
  const int item = MarketCombo->currentIndex();
  if (item < 0 || item >= static_cast<int>(marketBlocks_.size())) return;
  const BlockRecord* market = blocks_.FindBlockById(marketBlocks_[static_cast<std::size_t>(item)]);
  if (market == nullptr || market->members == nullptr) return;
  const std::string text = platform::GbkFromQString(typed);
  const QString marketName = ShownName(*market);
  // The cap counts accepted candidates, not members looked at. Typing a narrower text can
  // therefore bring up instruments further on that did not fit before.
  for (int i = 0; i < market->memberCount && static_cast<int>(candidates_.size()) < kMaxCandidates; ++i) {
    const BlockMember& m = market->members[i];
    const STKNAME* n = NameOf(m);
    if (n == nullptr) continue;
    // An empty text skips the match and accepts each instrument that has a name record.
    if (!text.empty() && !CandidateMatches(CodeOf(*n), FieldText(n->name, sizeof n->name), text, pinyin_)) continue;
    candidates_.push_back(m);
    new QTreeWidgetItem(CandidateList, MemberTexts(*n) << marketName);
  }
}

// Appends one instrument to the vector and the list. A full block, an instrument already present
// or one without a name record is ignored silently, so the callers can pass whatever is selected.
void TModiBk::AddMember(const BlockMember& m) {
  if (static_cast<int>(members_.size()) >= kCapacity) return;
  for (const BlockMember& have : members_)
    if (SameInstrument(have, m)) return;
  const STKNAME* n = NameOf(m);
  if (n == nullptr) return;
  // Only the three identifying fields are taken over, and the rest of the record starts at zero.
  BlockMember added{};
  added.market = m.market;
  added.cls = m.cls;
  added.index = m.index;
  added.position = static_cast<std::uint16_t>(members_.size());
  members_.push_back(added);
  new QTreeWidgetItem(MemberList, MemberTexts(*n));
}

void TModiBk::AddClick() {
  for (int i = 0; i < CandidateList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = CandidateList->topLevelItem(i);
    if (!item->isSelected()) continue;
    // Adding a member does not change the candidate list, so row i still matches candidates_[i]
    // throughout the loop.
    AddMember(candidates_[static_cast<std::size_t>(i)]);
    item->setSelected(false);
  }
}

void TModiBk::AddAllClick() {
  // This adds what is listed now, so a typed code limits it to the matches shown.
  for (const BlockMember& m : candidates_) AddMember(m);
}

void TModiBk::RemoveClick() {
  // The loop runs from the bottom up because a removal shifts only the rows below it. With rows 1
  // and 3 selected, row 3 goes first and row 1 is still the right one.
  for (int i = MemberList->topLevelItemCount() - 1; i >= 0; --i) {
    if (!MemberList->topLevelItem(i)->isSelected()) continue;
    members_.erase(members_.begin() + i);
    delete MemberList->takeTopLevelItem(i);
  }
}

void TModiBk::ClearClick() {
  members_.clear();
  MemberList->clear();
}

// Selected members move one place as a block: a member moves only when its
// neighbour that way is not selected itself.
void TModiBk::Move(int step) {
  const int count = static_cast<int>(members_.size());
  auto selected = [this](int i) { return MemberList->topLevelItem(i)->isSelected(); };
  std::vector<char> marks(static_cast<std::size_t>(count));
  // The selection is copied before anything moves, because ListMembers clears the list and the
  // selection with it.
  for (int i = 0; i < count; ++i) marks[static_cast<std::size_t>(i)] = selected(i);
  const int first = step < 0 ? 1 : count - 2;
  // The walk starts next to the edge the members move towards and goes away from it. Moving B and
  // C up in A B C D first gives B A C D, then B C A D. With A and B selected nothing moves, since
  // A is at the edge and blocks B. Lists of fewer than two members never enter the loop.
  for (int i = first; i >= 0 && i < count; i -= step) {
    const auto at = static_cast<std::size_t>(i), to = static_cast<std::size_t>(i + step);
    if (!marks[at] || marks[to]) continue;
    std::swap(members_[at], members_[to]);
    // The marks move with the members, so the next step tests the new order and the selection can
    // be restored below.
    std::swap(marks[at], marks[to]);
  }
  ListMembers();
  for (int i = 0; i < count; ++i) MemberList->topLevelItem(i)->setSelected(marks[static_cast<std::size_t>(i)] != 0);
}

void TModiBk::UpClick() { Move(-1); }
void TModiBk::DownClick() { Move(1); }

void TModiBk::CodeChange() {
  FillCandidates(CodeEdit->text());
  if (candidates_.empty()) CodeEdit->setFocus();
}

void TModiBk::CodeEnter() {
  // Enter adds an instrument only when the typed text leaves exactly one candidate, so it never
  // guesses between several.
  if (candidates_.size() != 1) return;
  AddMember(candidates_[0]);
  CodeEdit->clear();
  FillCandidates(QString());
}

void TModiBk::OkClick() {
  if (members_.empty()) {
    ::MessageBox(Handle(), "请先选择商品。  ", "警告", MB_ICONWARNING | MB_TOPMOST);
    return;
  }
  std::string name = platform::GbkFromQString(NameEdit->text());
  std::memset(built_.name, 0, sizeof built_.name);
  platform::GbkCopyToField(name, built_.name, 16);
  // The name is read back from the field, so the duplicate check compares it as it will be stored,
  // after any shortening.
  name = BlockName(built_);
  // Removals and moves leave old position values behind, so they are renumbered from 0 in the
  // final order.
  for (std::size_t i = 0; i < members_.size(); ++i) members_[i].position = static_cast<std::uint16_t>(i);
  for (int id = 0; id < blocks_.BlockCount(); ++id) {
    const BlockRecord& b = blocks_.Block(id);
    // The block being edited is skipped so that it can keep its own name. Blocks of all types in
    // use are compared, not only the user's own.
    if (!b.inUse || b.id == built_.id || !EqualIgnoringCase(BlockName(b), name)) continue;
    const std::string text = "板块“" + platform::GbkToUtf8(name) + "”已存在，请使用其它的板块名称。  ";
    ::MessageBox(Handle(), text.c_str(), "警告", MB_ICONWARNING | MB_TOPMOST);
    return;
  }
  built_.memberCount = static_cast<std::uint16_t>(members_.size());
  // The callers test this flag as well as IDOK before they copy anything. It is set only once the
  // member and name checks have passed.
  accepted_ = true;
  done(IDOK);
}

// ---- TMarketSelectDlg

TMarketSelectDlg::TMarketSelectDlg(QWidget* parent, HWND owner) : platform::TForm(parent, owner) {
  setObjectName("TMarketSelectDlg");
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  setWindowTitle(Q("市场选择"));
  List = ListView(this, {"序号", "名称", "类型", "状态"}, false);
  List->setHeaderHidden(true);
  List->setGeometry(8, 8, 304, 200);
  OkButton = Button(this, "确定", 156, 216);
  CancelButton = Button(this, "取消", 237, 216);
  setFixedSize(320, 250);
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  for (int m = 0; m < TDataIO::MarketCount(); ++m) {
    // Market numbers may have gaps, and a missing market gets no row.
    if (TDataIO::Market(m) == nullptr) continue;
    const MKINFO& info = TDataIO::MarketRecord(m);
    const char* kind = "未知";
    switch (info.type) {
      case 1:
        kind = "国内股票";
        break;
      case 2:
        kind = "国内期货";
        break;
      case 3:
        kind = "外汇";
        break;
      case 4:
        kind = "全球指数";
        break;
      case 6:
        kind = "香港股票";
        break;
      case 7:
        kind = "国外期货";
        break;
      case 8:
        kind = "现货电子交易";
        break;
      default:
        break;
    }
    auto* item = new QTreeWidgetItem(
        List,
        {QString::number(m), platform::QStringFromGbk(FieldText(info.name, sizeof info.name)), Q(kind), Q("未知")});
    // The market number is stored with the row because the row number can differ: if only markets
    // 0 and 2 exist, row 1 is market 2.
    item->setData(0, Qt::UserRole, m);
  }
}

void TMarketSelectDlg::OkClick() {
  const QTreeWidgetItem* item = List->currentItem();
  // The current item may be unselected, so both are required. Otherwise the dialog stays open.
  if (item == nullptr || !item->isSelected()) return;
  market_ = item->data(0, Qt::UserRole).toInt();
  done(IDOK);
}

// ---- callers

int ChooseBlockInList(HWND owner, TBlockGroup& blocks, const char* captionUtf8, int lowest, int highest) {
  // The constructor takes the highest type before the lowest, the reverse of this function's own
  // parameters.
  TEdtBlk dialog(nullptr, owner, blocks, highest, lowest, kBlockListChoose);
  // This replaces the title set by the constructor, so it has to come after it.
  dialog.setWindowTitle(Q(captionUtf8));
  if (dialog.ShowModal() != IDOK || !dialog.Chosen()) return -1;
  return dialog.ChosenId();
}

void EditUserBlocks(HWND owner, TBlockGroup& blocks) {
  TEdtBlk dialog(nullptr, owner, blocks, kBlockUser, kBlockUser, kBlockListEdit);
  // The result is not needed, because new, modified and deleted blocks are handled inside the
  // dialog as each command is confirmed.
  dialog.ShowModal();
}

int ChooseMarket(HWND owner) {
  TMarketSelectDlg dialog(nullptr, owner);
  return dialog.ShowModal() == IDOK ? dialog.Market() : -1;
}

}  // namespace quotes
