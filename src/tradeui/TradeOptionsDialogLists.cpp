// The trading options dialog's lists, stored as soon as they change: the
// per-product default volumes and automatic stop distances, the short
// contract names, and the fast-order key slots with their clash rules.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/TradeContracts.h"
#include "tradeui/TradeOptionsDialog.h"

namespace tradeui {

using autoorder::FieldView;
using platform::GBK;
using platform::GbkToUtf8;

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

bool Write(const char* section, const char* key, const std::string& value, const std::string& ini) {
  return WritePrivateProfileString(section, key, value.c_str(), ini.c_str()) != 0;
}

}  // namespace

// Groups neighbouring contracts with the same product code into index ranges, both ends inclusive.
// Contracts whose codes read A, A, B, A give the runs 0-1, 2-2 and 3-3: a product that comes back
// later in the table gets a second run. An empty table gives an empty list.
std::vector<ProductRun> ProductRuns(const std::vector<CContractInfo>& table) {
  std::vector<ProductRun> runs;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string product = ProductCodeOf(FieldView(table[i].InstrumentID));
    if (!runs.empty() && runs.back().product == product && runs.back().last + 1 == static_cast<int>(i)) {
      runs.back().last = static_cast<int>(i);
      continue;
    }
    runs.push_back(ProductRun{static_cast<int>(i), static_cast<int>(i), product});
  }
  return runs;
}

// Returns the message to show, or an empty string when the key is free for the slot. The slots
// form three groups, 0-1, 2-4 and 5-14, and a key clashes only within its own group, so the same
// letter may serve in slot 0 and slot 7. Key 0 is a cleared slot and clashes with nothing. Letters
// are compared as they stand, so the caller has to pass upper case, as KeyEdited does.
std::string KeyClash(const std::array<char, 15>& keys, int slot, char key) {
  if (key == 0) return {};
  if (slot >= 5) {
    for (int i = 5; i < 15; ++i) {
      if (i != slot && keys[std::size_t(i)] == key) return "指定的快捷键与其它快捷键冲突，请重新指定。  ";
    }
    return {};
  }
  // 1 - slot is the other one of the pair: 0 looks at 1, and 1 at 0.
  if (slot <= 1) return keys[std::size_t(1 - slot)] == key ? "买入、卖出快捷键冲突。  " : "";
  static const char* const words[3] = {"指定的快捷键与开仓快捷键有冲突。  ", "指定的快捷键与平仓快捷键有冲突。  ",
                                       "指定的快捷键与平今快捷键有冲突。  "};
  // The message names the slot that already holds the key, not the one being edited: i = 3 picks
  // words[1].
  for (int i = 2; i <= 4; ++i) {
    if (i != slot && keys[std::size_t(i)] == key) return words[i - 2];
  }
  return {};
}

// ---- The lists, stored at once.

void TradeOptionsDialog::RefillProducts() {
  // Rebuilt before either list is filled, because ModifyVolumeOrShortName uses the row of the
  // volume list as an index into runs_.
  runs_ = ProductRuns(ctx_.model.contracts);
  char text[160];
  // Tab 3's list: four rows per product.
  autoStops->clear();
  // Each run takes a buy row, a sell row and two blank ones, so the row number modulo 2 is the
  // side. The third product's sell row is 4 * 2 + 1 = 9, and 9 % 2 = 1.
  for (const ProductRun& r : runs_) {
    // The first contract stands for its whole run, since the changes made below are copied to all
    // contracts of the run.
    const CContractInfo& c = ctx_.model.contracts[std::size_t(r.first)];
    for (int side = 0; side < 2; ++side) {
      std::snprintf(text, sizeof text, " %2s    %s: 损%4u     盈%4u     浮%4u", GbkToUtf8(r.product).c_str(),
                    side == 0 ? "买  " : "  卖", unsigned(c.StopLossTicks[side]), unsigned(c.TakeProfitTicks[side]),
                    unsigned(c.TrailTicks[side]));
      auto* item = new QListWidgetItem(Q(text), autoStops);
      // Stored plus one, so that 0 is left to mean a row without a contract; the blank rows carry
      // no data and read as 0.
      item->setData(Qt::UserRole, r.first + 1);
      // The trailing distance needs no test of its own: ModifyAutoStop refuses one without a stop
      // distance.
      const bool set = c.StopLossTicks[side] != 0 || c.TakeProfitTicks[side] != 0;
      item->setBackground(set ? QColor(185, 218, 255) : QColor(255, 255, 255));
    }
    for (int i = 0; i < 2; ++i) new QListWidgetItem(autoStops);
  }
  products->clear();
  const int tab = Tab();
  volumeField->setVisible(tab != 6);
  shortName->setVisible(tab == 6);
  shortContract->setVisible(tab == 6);
  remove->setVisible(tab == 6);
  modify->move(tab == 6 ? 262 : 192, 6);
  // On tab 6 the same list widget shows the short names, so its rows then count through
  // model.shortNames and not through runs_.
  if (tab == 6) {
    refillShortNames();
    return;
  }
  modify->setText(Q("修改"));
  // An opening volume starts at 1; a closing volume may be 0, the value ResetAll puts back.
  volumeField->setMinimum(tab == 4 ? 1 : 0);
  for (const ProductRun& r : runs_) {
    const CContractInfo& c = ctx_.model.contracts[std::size_t(r.first)];
    std::snprintf(text, sizeof text, "%2s : %i", GbkToUtf8(r.product).c_str(),
                  tab == 4 ? c.DefaultOpenVolume : c.DefaultCloseVolume);
    products->addItem(Q(text));
  }
}

void TradeOptionsDialog::refillShortNames() {
  products->clear();
  for (const ShortContractName& s : ctx_.model.shortNames) {
    products->addItem(
        Q(GbkToUtf8(std::string(FieldView(s.Name))) + " = " + GbkToUtf8(std::string(FieldView(s.Contract)))));
  }
}

// Stores what the entry fields hold, at once: on tab 6 a short name with its contract, otherwise
// the default volume of the selected product. The ini file and the model in memory are changed
// together, then the list is refilled from the model.
void TradeOptionsDialog::ModifyVolumeOrShortName() {
  auto& table = ctx_.model.contracts;
  if (Tab() == 6) {
    // Converted to GBK first, because the records are compared and cut in GBK bytes; the limit of
    // 7 below counts bytes, not characters.
    const std::string name = GBK(shortName->text().toStdString());
    const std::string contract = GBK(shortContract->text().toStdString());
    if (name.empty()) {
      ::MessageBox(0, "请输入快捷键。  ", "确认", MB_ICONINFORMATION | MB_TOPMOST);
      return;
    }
    if (contract.empty()) {
      ::MessageBox(0, "请输入被代表的字符串。  ", "确认", MB_ICONINFORMATION | MB_TOPMOST);
      return;
    }
    auto& names = ctx_.model.shortNames;
    auto it = std::find_if(names.begin(), names.end(), [&](const ShortContractName& s) {
      return autoorder::EqualsNoCase(FieldView(s.Name), name);
    });
    // A name that is already there, in whatever case, gets the new contract and keeps its place;
    // otherwise a record is added and the entry fields are cleared for the next one.
    if (it != names.end()) {
      autoorder::SetField(it->Contract, std::string_view(contract).substr(0, 7));
    } else {
      ShortContractName s{};
      autoorder::SetField(s.Name, std::string_view(name).substr(0, 7));
      autoorder::SetField(s.Contract, std::string_view(contract).substr(0, 7));
      names.push_back(s);
      shortName->clear();
      shortContract->clear();
    }
    SaveShortContractNames(ctx_.accountIni, names);
    refillShortNames();
    return;
  }
  const int value = volumeField->value();
  const int row = products->currentRow();
  // currentRow is -1 when nothing is selected.
  if (row < 0 || row >= static_cast<int>(runs_.size())) return;
  const ProductRun& run = runs_[std::size_t(row)];
  const bool open = Tab() == 4;
  CContractInfo& first = table[std::size_t(run.first)];
  if ((open ? first.DefaultOpenVolume : first.DefaultCloseVolume) == value) return;
  // The ini keeps one value under the product code while the table keeps one per contract, hence
  // the copy over the whole run that follows.
  Write(open ? "DefVol" : "DefCloseVol", run.product.c_str(), std::to_string(value), ctx_.accountIni);
  for (int i = run.first; i <= run.last; ++i)
    (open ? table[std::size_t(i)].DefaultOpenVolume : table[std::size_t(i)].DefaultCloseVolume) = value;
  RefillProducts();
  // Refilling cleared the list and its selection; the row is chosen again so the trader can go on
  // from it.
  products->setCurrentRow(row);
}

// Applies the three distance fields to the selected product and side. With quiet set the same
// checks refuse the input, only without a message.
void TradeOptionsDialog::ModifyAutoStop(bool quiet) {
  QListWidgetItem* item = autoStops->currentItem();
  const int data = item ? item->data(Qt::UserRole).toInt() : 0;
  if (data == 0) {
    if (!quiet) ::MessageBox(0, "请先选择合约。  ", "提示", MB_ICONINFORMATION | MB_TOPMOST);
    return;
  }
  const int row = autoStops->currentRow();
  const int side = row % 2;
  const int stop = stopFields[0]->value(), take = stopFields[1]->value(), trail = stopFields[2]->value();
  if (stop == 0 && trail != 0) {
    if (!quiet) ::MessageBox(0, "浮动止损必须与止损配合使用，请填写止损数值。  ", "错误", MB_ICONERROR | MB_TOPMOST);
    return;
  }
  auto& table = ctx_.model.contracts;
  CContractInfo& c = table[std::size_t(data - 1)];
  if (c.StopLossTicks[side] == stop && c.TakeProfitTicks[side] == take && c.TrailTicks[side] == trail) return;
  const std::string product = ProductCodeOf(FieldView(c.InstrumentID));
  char text[64];
  // The ini value is stop, take profit, trail in that order: 20, 40 and 10 give "20,40,10".
  std::snprintf(text, sizeof text, "%u,%u,%u", unsigned(stop), unsigned(take), unsigned(trail));
  Write(side == 0 ? "AutoBuyStop" : "AutoSellStop", product.c_str(), text, ctx_.accountIni);
  // Starts at the run's first contract and stops where the product code changes, which covers the
  // same contracts as the ProductRun behind the row.
  for (std::size_t i = std::size_t(data - 1);
       i < table.size() && ProductCodeOf(FieldView(table[i].InstrumentID)) == product; ++i) {
    table[i].StopLossTicks[side] = stop;
    table[i].TakeProfitTicks[side] = take;
    table[i].TrailTicks[side] = trail;
  }
  RefillProducts();
  autoStops->setCurrentRow(row);
}

void TradeOptionsDialog::ResetAll() {
  const int tab = Tab();
  auto& table = ctx_.model.contracts;
  if (tab == 3) {
    if (::MessageBox(0, "删除所有品种的自动止损止盈设置，是否确认？  ", "确认",
                     MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES)
      return;
    // Goes by contract, not by product, so a product's keys are written again with the same zeros
    // for each of its contracts. The keys stay in the ini as "0,0,0" and are not removed.
    for (CContractInfo& c : table) {
      for (int side = 0; side < 2; ++side) c.StopLossTicks[side] = c.TakeProfitTicks[side] = c.TrailTicks[side] = 0;
      const std::string product = ProductCodeOf(FieldView(c.InstrumentID));
      Write("AutoBuyStop", product.c_str(), "0,0,0", ctx_.accountIni);
      Write("AutoSellStop", product.c_str(), "0,0,0", ctx_.accountIni);
    }
  } else if (tab == 4 || tab == 5) {
    const bool open = tab == 4;
    if (::MessageBox(
            0,
            open ? "将所有品种的默认开仓手数恢复为 1，是否确认？  " : "将所有品种的默认平仓手数恢复为 0，是否确认？  ",
            "确认", MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES)
      return;
    for (CContractInfo& c : table) {
      (open ? c.DefaultOpenVolume : c.DefaultCloseVolume) = open ? 1 : 0;
      Write(open ? "DefVol" : "DefCloseVol", ProductCodeOf(FieldView(c.InstrumentID)).c_str(), open ? "1" : "0",
            ctx_.accountIni);
    }
  } else {
    return;
  }
  RefillProducts();
}

void TradeOptionsDialog::DeleteShortName() {
  const int row = products->currentRow();
  auto& names = ctx_.model.shortNames;
  if (Tab() != 6 || row < 0 || row >= static_cast<int>(names.size())) return;
  if (::MessageBox(0, "删除选中的快捷键?  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  // Empties the entry fields if they show the name about to go. This has to come before the erase,
  // which puts another record, or none, at this index.
  if (GbkToUtf8(std::string(FieldView(names[std::size_t(row)].Name))) == shortName->text().toStdString()) {
    shortName->clear();
    shortContract->clear();
  }
  names.erase(names.begin() + row);
  SaveShortContractNames(ctx_.accountIni, names);
  refillShortNames();
}

// Reduces the field's text to one upper-case letter or digit and stores it in keys_. An emptied
// field clears the slot, a wrong character brings the previous key back, and a clash clears the
// slot, so that keys_ and the field agree on every way out.
void TradeOptionsDialog::KeyEdited(int slot, const QString& text) {
  QLineEdit* field = keyFields[std::size_t(slot)];
  const char previous = keys_[std::size_t(slot)];
  QString chosen = text;
  if (chosen.size() > 1) {
    // Keep the character typed now: the one that is not the accepted one.
    chosen = chosen.at(0) == QChar(previous) ? chosen.mid(1, 1) : chosen.left(1);
  }
  auto put = [field](const QString& t) {
    // With the field's signals blocked, putting the text back is not reported as another edit.
    QSignalBlocker block(field);
    field->setText(t);
  };
  if (chosen.isEmpty()) {
    keys_[std::size_t(slot)] = 0;
    put({});
    return;
  }
  const QChar c = chosen.at(0);
  // The range test comes first because toLatin1 is meaningful here only for a character known to
  // be ASCII.
  if (c.unicode() > 127 || !std::isalnum(static_cast<unsigned char>(c.toLatin1()))) {
    ::MessageBox(0, "快捷键只能为字母或数字。  ", "提示", MB_ICONINFORMATION | MB_TOPMOST);
    put(previous ? QString(QChar(previous)) : QString());
    return;
  }
  const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(c.toLatin1())));
  const std::string clash = KeyClash(keys_, slot, key);
  if (!clash.empty()) {
    ::MessageBox(0, clash, "提示", MB_ICONINFORMATION | MB_TOPMOST);
    keys_[std::size_t(slot)] = 0;
    put({});
    return;
  }
  keys_[std::size_t(slot)] = key;
  put(QString(QChar(key)));
}

}  // namespace tradeui
