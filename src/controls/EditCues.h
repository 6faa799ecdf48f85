// Two behaviours added to standard controls of the trading panel: the grey
// cue text of an empty contract edit, and links in a read-only text (the
// broker's settlement confirmation) that open on a left click. GUI thread only.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QLineEdit;
class QTextEdit;

namespace controls {

// Draws cue (grey RGB 128,128,128, in the edit's font, at 0,0) while the
// edit is empty; the edit's own text hides it.
void InstallCueText(QLineEdit* edit, const QString& cue);

// The web address under a character of plain text: the blank-delimited word
// holding position when it starts with "http://" or "https://" (any case),
// else empty.
QString LinkAt(const QString& text, int position);

// A left click on an address in the text runs open(address) (UTF-8); an
// address of 512 characters or more runs tooLong() instead.
void InstallTextLinks(QTextEdit* edit, std::function<void(const std::string&)> open, std::function<void()> tooLong);

}  // namespace controls
