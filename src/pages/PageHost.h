// What a page window needs of the main window that holds it. The main window
// implements it; tests use a stand-in. GUI thread only.
#pragma once

#include <string>

#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

class PageResolver;
class TMultiViewChild;

class PageHost {
 public:
  virtual ~PageHost() = default;
  // The main window's handle: owner of boxes, target of UM_RESUBSCRIBE.
  virtual HWND MainWindow() const = 0;
  // The market tables as the page files see them.
  virtual PageResolver& Resolver() = 0;
  // The menu item "自动保存页面(&A)" is checked.
  virtual bool AutoSavePages() const { return false; }
  // The modal flag of the main window.
  virtual void SetModalFlag(bool /*on*/) {}
  // The page manager asked for a name and a file for the page (save as):
  // false when the user cancelled. An empty path asks for a new user page.
  virtual bool AskPageRecord(std::string* /*name*/, std::string* /*path*/) { return false; }
  // A new page file was made for the page (index, LP3.DAT and page bar follow).
  virtual void PageFileCreated(const std::string& /*name*/, const std::string& /*path*/) {}
  // The web-address dialog: false on Cancel.
  virtual bool AskWebAddress(std::string* /*address*/) { return false; }
  // A pane became the active view: the main window's tool groups follow its kind.
  virtual void ViewActivated(TMultiViewChild* /*view*/) {}
  // The trading panel's contract selection.
  virtual void SelectTradeContract(const STKPTR& /*instrument*/) {}
  // Releases the view and period tool buttons and unchecks the period menu items.
  virtual void ReleaseViewTools() {}
};
