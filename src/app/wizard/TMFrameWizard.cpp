// The main window's keyboard wizard: made once, when first wanted, shown for
// each typed character, its choice carried out afterwards.
#include "app/FrameCommandTarget.h"
#include "app/TMFrame.h"
#include "app/commands/CommandExecutor.h"
#include "app/keys/HotKeyTable.h"
#include "app/pagebar/PageTable.h"
#include "app/wizard/ProgramInstruments.h"
#include "app/wizard/TSmartKB.h"
#include "app/wizard/WizardRunner.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "pages/TMultiViewChild.h"
#include "platform/clock/Clock.h"
#include "platform/windows/WinMessages.h"
#include "quotes/InstrumentChooser.h"

namespace app {

void TMFrame::CreateWizard() {
  // The lambda reads Blocks_ at each call, so block tables made or replaced later are seen.
  wizardInstruments_ = std::make_unique<ProgramInstruments>([this] { return Blocks_.get(); });
  pinyinExtras_ = PinyinExtras{};
  pinyinExtras_.Load([](char letter) {
    return mkt::ProfileString("..\\CFG\\SETTING.INI", "PYLEVEL2", std::string(1, letter), "", 511);
  });
  // The form itself waits for its first use (its fonts and grid are no part
  // of the first picture); its request starts from what holds now.
  wizardProperty_ = UserProperty();
  wizardWebUrl_ = DefaultWebUrl();
}

// Makes the form on the first call and returns the same one afterwards. Code that must not create
// it asks MadeWizard instead.
TSmartKB* TMFrame::Wizard() {
  if (!wizard_) {
    wizard_ = std::make_unique<TSmartKB>(nullptr, Handle());
    wizard_->PrepareRequest(wizardProperty_, wizardWebUrl_);
  }
  return wizard_.get();
}

bool TMFrame::RunKeyboardWizard(unsigned character, POINT topLeft, int activeKind) {
  // Called for its effect: wizard_ is not null from here on.
  Wizard();
  SYSTEMTIME now{};
  // Read at each run, so the year is right even if the program stays open over New Year.
  GetLocalTime(&now);
  WizardSources sources;
  sources.hotKeys = &HotKeys();
  sources.indicators = ProgramIndicators();
  sources.pages = pageTable_.get();
  sources.instruments = wizardInstruments_.get();
  sources.extras = &pinyinExtras_;
  sources.year = now.wYear;
  // Must come before Open, because putting in the first character already runs the matching on
  // these sources.
  wizard_->SetSources(sources);
  wizard_->move(topLeft.x, topLeft.y);
  wizard_->Open(character, activeKind);
  // Returns once the form is closed; only then is there a choice for ActOnWizardChoice to read.
  wizard_->ShowModal();
  WizardHooks hooks;
  hooks.openPage = [this](int index) { OpenPageIndex(index); };
  hooks.giveChooser = [](const STKPTR& instrument) {
    if (quotes::SelStockDlg != nullptr) quotes::SelStockDlg->TakeInstrument(instrument);
  };
  // The menu's check mark decides when there is a menu, otherwise the frame's own flag.
  hooks.trendFirst = [this] { return Menu() != nullptr ? Menu()->Checked("MenuItem94") : trendFirst_; };
  hooks.selectIndicator = [this](ViewId view, const std::string& name) {
    // A menu side supplied from outside goes before the frame's own.
    MenuSide* side = parts_.menuSide != nullptr ? parts_.menuSide : ownMenuSide_.get();
    if (side != nullptr) side->SelectIndicator(view, name);
  };
  return ActOnWizardChoice(*wizard_, CommandSide(), Commands(), hooks);
}

bool FrameCommandTarget::WizardVisible() const {
  // Asks for the form without making it, so a mere query creates nothing.
  return frame_.MadeWizard() != nullptr && frame_.MadeWizard()->isVisible();
}
void FrameCommandTarget::CloseWizard() {
  if (frame_.MadeWizard() != nullptr) frame_.MadeWizard()->SetModalResult(IDCANCEL);
}
SIZE FrameCommandTarget::WizardSize() const {
  // Makes the form if needed, since its size is wanted before it is first shown.
  TSmartKB* wizard = frame_.Wizard();
  return SIZE{wizard->width(), wizard->height()};
}
bool FrameCommandTarget::RunWizard(unsigned character, POINT topLeft, int activeKind) {
  return frame_.RunKeyboardWizard(character, topLeft, activeKind);
}

}  // namespace app
