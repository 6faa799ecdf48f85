/*
 * Answers file, colour and font requests by running Qt's modal dialogs. The request is put into
 * Qt's terms first, and the user's choice is turned back into Windows-style values afterwards. An
 * empty optional means the user backed out.
 */
#include "platform/qt/QtCommonDialogs.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QStringList>

#include "platform/painting/GdiObject.h"
#include "platform/text/GbkQt.h"

namespace platform {
namespace {

// Qt wants spaces between patterns and ";;" between filters: the text "Text" with "*.txt;*.log"
// becomes "Text (*.txt *.log)".
QString nameFilters(const FileDialogRequest& request) {
  QStringList parts;
  for (const auto& [text, pattern] : request.filters) {
    QString patterns = QString::fromStdString(pattern);
    patterns.replace(u';', u' ');
    parts << QString::fromStdString(text) + " (" + patterns + ")";
  }
  return parts.join(";;");
}

}  // namespace

std::optional<std::string> QtCommonDialogs::ChooseFile(const FileDialogRequest& request) {
  QFileDialog dialog(nullptr, QString::fromStdString(request.title),
                     QFile::decodeName(QByteArray::fromStdString(request.folder)), nameFilters(request));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save || !request.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.fileName.empty()) dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.fileName)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  if (request.chosenFilter != nullptr) {
    // The list is rebuilt just as it was given to the dialog, so a position in it is the index
    // into request.filters.
    const int index = nameFilters(request).split(";;").indexOf(dialog.selectedNameFilter());
    *request.chosenFilter = index < 0 ? 0 : index;
  }
  return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

std::optional<COLORREF> QtCommonDialogs::ChooseColour(HWND, COLORREF initial) {
  // A COLORREF keeps red in its lowest byte: 0x00FF8000 is red 0, green 128, blue 255.
  const QColor chosen = QColorDialog::getColor(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF));
  if (!chosen.isValid()) return std::nullopt;
  return RGB(chosen.red(), chosen.green(), chosen.blue());
}

std::optional<FontChoice> QtCommonDialogs::ChooseFont(HWND, const FontChoice& initial) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, FontFromDescription(initial.font));
  if (!ok) return std::nullopt;
  FontChoice out = initial;
  out.font.lfHeight = -chosen.pixelSize();
  // pixelSize() is -1 for a font sized in points, so the height is then worked out at 96 dots per
  // inch: 12 points give 16 pixels, stored as -16. The minus sign marks a character height, not a
  // cell height.
  if (chosen.pixelSize() <= 0) out.font.lfHeight = -static_cast<LONG>(chosen.pointSizeF() * 96.0 / 72.0 + 0.5);
  out.font.lfWeight = chosen.bold() ? FW_BOLD : FW_NORMAL;
  out.font.lfItalic = chosen.italic() ? 1 : 0;
  out.font.lfUnderline = chosen.underline() ? 1 : 0;
  out.font.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
  const std::string face = GbkFromQString(chosen.family());
  std::fill(std::begin(out.font.lfFaceName), std::end(out.font.lfFaceName), '\0');
  // copy() adds no terminator; the zero fill above and the limit of one less than the array
  // provide it.
  face.copy(out.font.lfFaceName, sizeof out.font.lfFaceName - 1);
  return out;
}

}  // namespace platform
