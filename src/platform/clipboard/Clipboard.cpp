/*
 * Moves text between GBK bytes and Qt's clipboard; each call gets the clipboard through one helper
 * that checks the thread and readies Qt first.
 */
#include "platform/clipboard/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/qt/QtApplication.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/MessageLoop.h"

namespace platform {
namespace {

QClipboard* clipboard() {
  AssertGuiThread("clipboard");
  // QGuiApplication::clipboard needs an application object, so this comes first.
  EnsureQtApplication();
  return QGuiApplication::clipboard();
}

}  // namespace

bool SetClipboardText(std::string_view gbk) {
  QClipboard* c = clipboard();
  if (!c) return false;
  c->setText(QStringFromGbk(gbk));
  return true;
}

std::optional<std::string> ClipboardText() {
  QClipboard* c = clipboard();
  const QMimeData* data = c ? c->mimeData() : nullptr;
  // nullopt covers both no clipboard and content without text, such as an image.
  if (!data || !data->hasText()) return std::nullopt;
  return GbkFromQString(data->text());
}

bool ClipboardHasText() {
  QClipboard* c = clipboard();
  const QMimeData* data = c ? c->mimeData() : nullptr;
  return data && data->hasText();
}

void EmptyClipboardText() {
  if (QClipboard* c = clipboard()) c->clear();
}

}  // namespace platform
