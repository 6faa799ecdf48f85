/*
 * Shows a Windows-style message box through QMessageBox and returns the ID* answer of the button
 * used. The type's flags choose the icon, the buttons, the default and whether the box stays on
 * top; a fixed table gives each answer its text and role, and a map local to the call leads from
 * the clicked button back to its answer. Modal dialogs are simply run through the callback they
 * bring.
 */
#include "platform/qt/QtDialogHost.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <map>

#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowPeer.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {
namespace {

struct ButtonRow {
  int answer;
  const char* text;
  QMessageBox::ButtonRole role;
};

constexpr ButtonRow kButtons[] = {
    {IDOK, "确定", QMessageBox::AcceptRole},         {IDCANCEL, "取消", QMessageBox::RejectRole},
    {IDABORT, "中止(&A)", QMessageBox::RejectRole},  {IDRETRY, "重试(&R)", QMessageBox::AcceptRole},
    {IDIGNORE, "忽略(&I)", QMessageBox::AcceptRole}, {IDYES, "是(&Y)", QMessageBox::YesRole},
    {IDNO, "否(&N)", QMessageBox::NoRole},
};

QMessageBox::Icon iconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// Null when the owner has no record or no peer; the box then opens without a parent.
QWidget* widgetOf(HWND owner) {
  auto rec = WindowRegistry::Instance().Find(owner);
  return rec && rec->peer ? static_cast<QWidget*>(rec->peer->PeerNativeWidget()) : nullptr;
}

const ButtonRow& rowOf(int answer) {
  for (const ButtonRow& row : kButtons)
    if (row.answer == answer) return row;
  // An answer outside the table borrows the text and role of the first row, OK, but ShowMessageBox
  // still returns the answer itself.
  return kButtons[0];
}

}  // namespace

int QtDialogHost::ShowMessageBox(const MessageBoxCall& call) {
  QMessageBox box(iconOf(call.type), QString::fromUtf8(call.caption), QString::fromUtf8(call.text),
                  QMessageBox::NoButton, widgetOf(call.owner));
  if (call.type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  std::map<QAbstractButton*, int> answers;
  const std::vector<int> buttons = MessageBoxButtons(call.type);
  for (int answer : buttons) {
    const ButtonRow& row = rowOf(answer);
    QPushButton* button = box.addButton(QString::fromUtf8(row.text), row.role);
    answers[button] = answer;
    if (answer == MessageBoxDefaultAnswer(call.type)) box.setDefaultButton(button);
    // Escape answers Cancel where there is one, and OK on a box with OK alone.
    if (answer == IDCANCEL || buttons.size() == 1) box.setEscapeButton(button);
  }
  box.exec();
  // With custom buttons exec()'s own result is opaque, so the answer is looked up by button. A
  // null clickedButton() is not in the map and falls through.
  auto it = answers.find(box.clickedButton());
  if (it != answers.end()) return it->second;
  // Closed without a button: Cancel where the box has one, else its last button (No, OK).
  return std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end() ? IDCANCEL : buttons.back();
}

int QtDialogHost::RunModalDialog(const ModalDialogCall&, const std::function<int()>& show) { return show(); }

}  // namespace platform
