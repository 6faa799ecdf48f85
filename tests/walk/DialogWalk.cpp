// The trader's dialogs and side panes, walked with real input: colours and
// fonts, hot keys, the page manager, the quote board and printing a list.
#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

class DialogWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("dialog"); }
  static void TearDownTestSuite() { CloseSession(); }
};

}  // namespace
}  // namespace walk
