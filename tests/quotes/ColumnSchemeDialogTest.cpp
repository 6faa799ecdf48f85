// The column scheme dialog: its editing steps on a scheme, and the dialog
// opened from a quote list, scripted, changing the list's columns on OK and
// nothing on Cancel.
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <numeric>

#include "ReportViewFixture.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"
#include "quotes/AdjTitle.h"
#include "quotes/ReportColumns.h"

namespace quotestest {
namespace {

// Runs the column editing steps on a bare scheme, then drives the dialog itself against the shared
// scheme table. SchemeOf starts with each slot at -1 and appends the ids, and Ids reads back only
// the slots in use. The dialog test queues a scripted answer, lets N10Click open the dialog, and
// then compares the table, the list's attributes and the settings file. The Cancel round runs
// first, so the OK round starts from an untouched scheme.
AdjScheme SchemeOf(std::initializer_list<int> ids) {
  AdjScheme s;
  std::fill(std::begin(s.ids), std::end(s.ids), -1);
  std::fill(std::begin(s.widths), std::end(s.widths), -1);
  for (int id : ids) adjtitle::Append(s, id);
  return s;
}

std::vector<int> Ids(const AdjScheme& s) { return std::vector<int>(s.ids, s.ids + s.count); }

TEST(ColumnSchemeStepsTest, AppendRemoveAndMoveKeepIdsAndWidthsTogether) {
  AdjScheme s = SchemeOf({0, 1, 6, 7, 8});
  s.widths[2] = 12;
  adjtitle::Remove(s, 1);
  EXPECT_EQ(Ids(s), (std::vector<int>{0, 6, 7, 8}));
  // Id 6 slid from slot 2 to slot 1 and its width 12 must slide with it; the slot freed at the end
  // goes back to -1 in both arrays.
  EXPECT_EQ(s.widths[1], 12);
  EXPECT_EQ(s.ids[4], -1);
  EXPECT_EQ(s.widths[4], -1);

  struct Case {
    bool up;
    std::vector<bool> selected;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {true, {false, true, false, true}, {6, 0, 8, 7}},   // each past its unselected neighbour
      {true, {true, true, false, false}, {0, 6, 7, 8}},   // a block at the top stays
      {false, {true, false, true, false}, {6, 0, 8, 7}},  // downwards
      {false, {false, false, true, true}, {0, 6, 7, 8}},  // a block at the bottom stays
  };
  for (const Case& c : cases) {
    AdjScheme m = s;
    bool selected[kMaxSchemeColumns] = {};
    std::copy(c.selected.begin(), c.selected.end(), selected);
    c.up ? adjtitle::MoveUp(m, selected) : adjtitle::MoveDown(m, selected);
    EXPECT_EQ(Ids(m), c.ids);
    // Id 6 is the only column with a width of its own, so its new place shows whether ids, widths
    // and selection moved together. In the first case it goes from slot 1 to slot 0.
    const int at6 = static_cast<int>(std::find(m.ids, m.ids + m.count, 6) - m.ids);
    EXPECT_EQ(m.widths[at6], 12) << "the width moves with its column";
    EXPECT_TRUE(selected[at6] == c.selected[1]) << "and the selection too";
  }

  AdjScheme full = SchemeOf({});
  // The modulo keeps the ids valid once the loop passes the last column; they then start again at
  // 0, so Append has to accept an id the scheme already holds.
  for (int i = 0; i < kMaxSchemeColumns; ++i) ASSERT_TRUE(adjtitle::Append(full, i % kReportColumnCount));
  EXPECT_FALSE(adjtitle::Append(full, 3)) << "a 65th column is refused";
  EXPECT_EQ(full.count, kMaxSchemeColumns);
}

class ColumnSchemeDialogTest : public ReportViewTest {};

TEST_F(ColumnSchemeDialogTest, EditedSchemeReachesTheListOnOkOnly) {
  TReport& r = Open(kFutures);
  // A copy, because OK changes the table's own scheme and the checks below need the old ids.
  const ColumnScheme before = ColumnSchemes()->schemes[0];
  auto& dialogs = e.env.driver.Dialogs();

  // Cancel: nothing changes.
  dialogs.AnswerDialog("TAdjTitle", IDCANCEL, [](const platform::ModalDialogCall& call) {
    auto* d = static_cast<TAdjTitle*>(call.dialog);
    d->Available->setCurrentRow(0);
    d->AddClick();
  });
  // The answer must be queued before this click, which opens the dialog and runs the callback.
  r.N10Click();
  EXPECT_EQ(ColumnSchemes()->schemes[0].count, before.count);

  int added = -1;
  dialogs.AnswerDialog("TAdjTitle", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* d = static_cast<TAdjTitle*>(call.dialog);
    EXPECT_EQ(d->Scheme(), 0) << "the futures block's scheme";
    EXPECT_EQ(d->Chosen->count(), before.count);
    EXPECT_EQ(d->Available->count(), kReportColumnCount - before.count);
    EXPECT_EQ(d->Chosen->item(0)->text(), QString::fromUtf8(DialogColumnTitle(before.ids[0], 0)));
    // The right list: ascending ids the scheme lacks.
    std::vector<int> right;
    for (int i = 0; i < d->Available->count(); ++i) right.push_back(d->Available->item(i)->data(Qt::UserRole).toInt());
    EXPECT_TRUE(std::is_sorted(right.begin(), right.end()));
    added = right.front();
    d->Available->setCurrentRow(0);
    d->AddClick();
    // Rows count from 0, so the item appended after before.count others sits at row before.count.
    EXPECT_EQ(d->Chosen->currentRow(), before.count) << "the added item is selected";
    d->Chosen->setCurrentRow(1);
    d->UpClick();
    // The old second column is now first, and the width typed next belongs to it: the checks below
    // expect 12 in widths[0].
    d->Chosen->setCurrentRow(0);
    d->WidthEdit->setText("12");
    d->NameEdit->setText(QString::fromUtf8("期货栏"));
  });
  r.N10Click();
  const ColumnScheme& after = ColumnSchemes()->schemes[0];
  ASSERT_EQ(after.count, before.count + 1);
  EXPECT_EQ(after.ids[after.count - 1], added);
  EXPECT_EQ(after.widths[after.count - 1], 8);
  EXPECT_EQ(after.ids[0], before.ids[1]);
  EXPECT_EQ(after.ids[1], before.ids[0]);
  EXPECT_EQ(after.widths[0], 12);
  EXPECT_EQ(r.m_Attr.columnCount, static_cast<uint32_t>(after.count)) << "the list took the new columns";
  EXPECT_EQ(r.m_Attr.columns[0], before.ids[1]);
  // Sections count from 1, so scheme 0 is stored under TableDef1, with its name in GBK.
  EXPECT_EQ(mkt::ProfileString(UserFile("SETTING.INI"), "TableDef1", "Name", "", 15), platform::GBK("期货栏"));
}

}  // namespace
}  // namespace quotestest
