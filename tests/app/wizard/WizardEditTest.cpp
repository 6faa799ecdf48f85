// The keyboard wizard's edit as the user types into it: the character that
// opened the wizard stays when the wizard shows and the next keys follow it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "app/wizard/TSmartKB.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/TestDriver.h"

namespace {

TEST(WizardEdit, TheOpeningCharacterStaysWhenTheWizardShows) {
  platform::EnsureQtApplication();
  platform::TestDriver driver;
  for (const char* typed : {"cu23", "zsyh", "600"}) {
    SCOPED_TRACE(typed);
    app::TSmartKB kb(nullptr, 0);
    kb.Open(static_cast<unsigned char>(typed[0]), 0);
    kb.show();  // as the modal loop shows it
    QCoreApplication::processEvents();
    for (const char* c = typed + 1; *c != 0; ++c) {
      QKeyEvent key(QEvent::KeyPress, QChar(*c).toUpper().unicode(), Qt::NoModifier, QString(QChar(*c)));
      QCoreApplication::sendEvent(kb.Edit1, &key);
    }
    EXPECT_EQ(kb.Edit1->text().toStdString(), typed);
    kb.hide();
  }
}

}  // namespace
