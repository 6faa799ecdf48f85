// The indicator object model: parameters, reference lines, copies, default
// colours, chains and the instrument search.
#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <string>

#include "CompilerTestSupport.h"
#include "formula/CVxIndexExpression.h"
#include "formula/EditText.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaMemory.h"
#include "formula/VxIndex.h"
#include "market/STKPTR.h"

using namespace compiler_test;

namespace {

// The name check ignores case, so SHORT is refused while there is still plenty of room; P16 is a
// new name and is refused because the table is full. Both refusals leave the count as it was.
TEST(VxIndex, ParametersAreUniqueIgnoringCaseAndAtMostSixteen) {
  CVxIndex index;
  EXPECT_TRUE(index.AddParam(MakeParam("Short", 5)));
  EXPECT_FALSE(index.AddParam(MakeParam("SHORT", 7)));
  EXPECT_EQ(index.paramCount, 1u);
  // Starts at 1 because Short already holds slot 0. P1 to P15 therefore land at the index in their
  // name, which the lookups below count on.
  for (int i = 1; i < kMaxIndexParams; ++i)
    EXPECT_TRUE(index.AddParam(MakeParam(("P" + std::to_string(i)).c_str(), i)));
  EXPECT_FALSE(index.AddParam(MakeParam("P16", 16)));
  EXPECT_EQ(index.paramCount, 16u);

  EXPECT_EQ(index.FindParam("short"), 0);
  EXPECT_EQ(index.FindParam("P15"), 15);
  EXPECT_EQ(index.FindParam("P1X", 2), 1) << "counted form";
  EXPECT_EQ(index.FindParam(std::string(32, 'A').c_str(), 32), -1);
  EXPECT_EQ(index.GetParam(16), nullptr);
  CVxIndexParam changed = MakeParam("P3", 33);
  index.SetParam(3, changed);
  EXPECT_EQ(index.GetParam(3)->current, 33.0);
  index.SetParam(16, changed);  // ignored
}

TEST(VxIndex, ReferenceLinesKeepEqualValuesOnce) {
  CVxIndex index;
  EXPECT_TRUE(index.AddRefLine(50.0, 0));
  // A repeated value reports success without taking an entry. The first line wins: its 0 decimals
  // stay, and the 2 given here is dropped.
  EXPECT_TRUE(index.AddRefLine(50.0, 2));
  EXPECT_EQ(index.refLineCount, 1);
  EXPECT_EQ(index.GetRefLine(0)->decimals, 0);
  for (int i = 1; i < kMaxIndexRefLines; ++i) EXPECT_TRUE(index.AddRefLine(i, 0));
  EXPECT_FALSE(index.AddRefLine(99.0, 0));
  EXPECT_EQ(index.refLineCount, 16);
  EXPECT_EQ(index.GetRefLine(16), nullptr);
  EXPECT_EQ(index.GetRefLine(-1), nullptr);
  EXPECT_EQ(IgnoreSavedRefLine(&index, 99.0, 0), 0);
  EXPECT_EQ(index.refLineCount, 16);
}

TEST(VxIndex, DefaultColoursCycleThroughSlotsThreeToTen) {
  StubMarket market;
  CVxIndex index;
  // Ordinals 0 to 2 are the variables that take no default: one with its own colour, one
  // intermediate assignment and one COLORSTICK. They use up no slot either, so the first plain
  // line, at ordinal 3, still gets slot 3.
  std::string formula = "H0:C,COLORRED;H1:=C;H2:C,COLORSTICK;";
  for (int i = 0; i < 12; ++i) formula += "L" + std::to_string(i) + ":C" + (i == 5 ? ",POINTDOT" : "") + ";";
  ASSERT_TRUE(Compile(index, formula).ok);
  // The return value is the slot for the next line, which lets a caller carry the cycle on. Twelve
  // lines from slot 3 use 3 to 10, wrap to 3 and end on 6, which gives 7.
  EXPECT_EQ(index.AssignDefaultColors(3), 7);
  EXPECT_EQ(index.GetVariable(0)->colour, 0x0000FFu) << "formula colour kept";
  EXPECT_EQ(index.GetVariable(1)->colour, 0u) << "intermediate line";
  EXPECT_EQ(index.GetVariable(2)->colour, 0u) << "COLORSTICK takes no default colour";
  const int expectedSlots[] = {3, 4, 5, 6, 7, 8, 9, 10, 3, 4, 5, 6};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(index.GetVariable(3 + i)->colour, market.SchemeColour(expectedSlots[i])) << i;
  }
  EXPECT_EQ(index.GetVariable(3)->flags & (kVarColourGiven | kVarColourIsSlot), 0u) << "stored as a value";
}

TEST(VxIndex, TenPlainLinesFromSlotThree) {
  StubMarket market;
  CVxIndex index;
  ASSERT_TRUE(Compile(index, "C;C;C;C;C;C;C;C;C;C;").ok);
  EXPECT_EQ(index.AssignDefaultColors(3), 5);
  EXPECT_EQ(index.GetVariable(8)->colour, market.SchemeColour(3));
  EXPECT_EQ(index.GetVariable(9)->colour, market.SchemeColour(4));
}

TEST(VxIndex, BarShapedVariablesReadAsZero) {
  CVxIndexVariable v;
  // 160 bytes hold 20 plain values of 8 bytes, indices 0 to 19; that makes index 20 the first one
  // outside the block.
  v.results = FormulaMemAlloc(40 * 4);
  // A non-zero fill: a zero read back for a bar style must then come from the style check and not
  // from memory that happened to be clear.
  std::memset(v.results, 0x7F, 40 * 4);
  for (BYTE style :
       std::initializer_list<BYTE>{kStyleKStick, kStyleBarStick, kStyleTowerStick, kStylePointFigure, 12}) {
    v.style = style;
    v.SetValue(1, 5.0);
    EXPECT_EQ(v.GetValue(1), 0.0) << int(style);
  }
  v.style = kStyleStick;
  v.SetValue(2, 5.0);
  EXPECT_EQ(v.GetValue(2), 5.0);
  EXPECT_EQ(v.GetValue(20), 0.0) << "beyond the block";
  CVxIndexVariable empty;
  EXPECT_EQ(empty.GetValue(0), 0.0);
  // The bar styles need wider elements than the 8 bytes of a single number, so a results block has
  // to be sized by style: the 160 bytes above would hold 4 elements of kStyleKStick but 20 of
  // kStyleCrossDot.
  EXPECT_EQ(CVxIndexVariable::ResultElementSize(kStyleKStick), 40u);
  EXPECT_EQ(CVxIndexVariable::ResultElementSize(kStyleTowerStick), 20u);
  EXPECT_EQ(CVxIndexVariable::ResultElementSize(kStylePointFigure), 16u);
  EXPECT_EQ(CVxIndexVariable::ResultElementSize(kStyleCrossDot), 8u);
}

// Counts living objects in an int owned by the test, which must outlive the instances. The chain
// holds its links as CVxIndex pointers, so the count falls back only if deletion through the base
// reaches this destructor.
class CountedIndex : public CVxIndex {
 public:
  explicit CountedIndex(int* alive) : alive_(alive) { ++*alive_; }
  ~CountedIndex() override { --*alive_; }

 private:
  int* alive_;
};

TEST(VxIndex, DestroyingTheHeadDestroysTheChain) {
  int alive = 0;
  auto head = std::make_unique<CountedIndex>(&alive);
  CVxIndex* tail = head.get();
  for (int i = 0; i < 3; ++i) {
    tail->next = std::make_unique<CountedIndex>(&alive);
    tail = tail->next.get();
  }
  EXPECT_EQ(alive, 4);
  head.reset();
  EXPECT_EQ(alive, 0);
}

TEST(VxIndex, ClearKeepsErrorAndChain) {
  CVxIndex index;
  std::strcpy(index.name, "MACD");
  index.AddParam(MakeParam("N", 1));
  ASSERT_TRUE(Compile(index, "REFLINE:0;A:C;").ok);
  index.SetError("E", 3, 4);
  index.next = std::make_unique<CVxIndex>();
  index.selected = 1;
  index.legendRect[2] = 7;
  index.Clear();
  EXPECT_EQ(index.name[0], '\0');
  EXPECT_EQ(index.paramCount, 0u);
  EXPECT_EQ(index.refLineCount, 0);
  EXPECT_EQ(index.variables, nullptr);
  EXPECT_STREQ(index.Formula(), "");
  EXPECT_GE(index.formula.capacity(), kMinTextCapacity) << "buffer kept";
  EXPECT_EQ(index.selected, 0);
  EXPECT_EQ(index.legendRect[2], 0);
  EXPECT_NE(index.next, nullptr);
  char text[64];
  std::int32_t pos = 0, len = 0;
  index.GetError(text, &pos, &len);
  EXPECT_STREQ(text, "E");
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(len, 4);
  index.GetError(nullptr, nullptr, nullptr);
}

// Builds an uncompiled definition: the text goes straight into formula, so it keeps its lower case
// and no variables arise. The index passed in should be fresh, since AddParam refuses a second N.
void MakeDefinition(CVxIndex& def, const char* formula) {
  std::strcpy(def.name, "KDJ");
  std::strcpy(def.description, "desc");
  def.flags = kIndexPaneMain | kIndexLookAhead;
  def.AddParam(MakeParam("N", 9));
  def.SetUsage("usage");
  def.formula.Assign(formula, std::strlen(formula));
}

TEST(VxIndex, AssignCopiesTheDefinitionWithoutCompiling) {
  CVxIndex def;
  MakeDefinition(def, "k:ma(c,n);");
  CVxIndex copy;
  copy.SetError("old", 1, 1);
  copy.Assign(def);
  EXPECT_STREQ(copy.name, "KDJ");
  EXPECT_STREQ(copy.description, "desc");
  EXPECT_EQ(copy.paramCount, 1u);
  EXPECT_STREQ(copy.Usage(), "usage");
  EXPECT_STREQ(copy.Formula(), "k:ma(c,n);");
  EXPECT_EQ(copy.variables, nullptr);
  EXPECT_STREQ(copy.errorText, "");
}

TEST(VxIndex, CopyAndCompile) {
  CVxIndex def;
  MakeDefinition(def, "k:ma(c,n);REFLINE:20;");
  CVxIndex live;
  live.CopyAndCompile(def);
  EXPECT_STREQ(live.name, "KDJ");
  EXPECT_STREQ(live.Formula(), "K:MA(C,N);REFLINE:20;");
  ASSERT_EQ(live.VariableCount(), 1);
  // The lower-case n has become P0, a reference to parameter 0. Parameters must therefore be in
  // place before the formula is compiled, or N would be unknown.
  EXPECT_EQ(ListItems(live.variables->expression.get()), "MA(C(); P0)");
  EXPECT_EQ(live.refLineCount, 1);
  EXPECT_EQ(live.flags, kIndexPaneMain | kIndexLookAhead) << "a copied look-ahead mark stays";
  EXPECT_STREQ(def.Formula(), "k:ma(c,n);REFLINE:20;") << "the definition is untouched";

  // An empty formula is no error on this path: name and parameters arrive, and there are no
  // variables. CompileFormulaFromEdit below reports the same emptiness as an error.
  CVxIndex emptyDef;
  MakeDefinition(emptyDef, "");
  CVxIndex fromEmpty;
  fromEmpty.CopyAndCompile(emptyDef);
  EXPECT_STREQ(fromEmpty.name, "KDJ");
  EXPECT_EQ(fromEmpty.paramCount, 1u);
  EXPECT_EQ(fromEmpty.variables, nullptr);
  EXPECT_STREQ(fromEmpty.errorText, "");

  // After a failed compile the copy has no name but holds the error text, so a caller that needs
  // the name afterwards must keep it elsewhere.
  CVxIndex badDef;
  MakeDefinition(badDef, "k:foo;");
  CVxIndex fromBad;
  fromBad.CopyAndCompile(badDef);
  EXPECT_EQ(fromBad.name[0], '\0');
  EXPECT_EQ(U(fromBad.errorText), "变量未定义。");

  // Source and target are the same object here, so the copy must not clear the target before it
  // has read the source.
  live.CopyAndCompile(live);  // recompiling itself keeps it whole
  EXPECT_EQ(live.VariableCount(), 1);
  EXPECT_STREQ(live.name, "KDJ");
}

TEST(VxIndex, TextsFollowTheCapacityRule) {
  CVxIndex index;
  index.SetUsage("short");
  EXPECT_EQ(index.usage.capacity(), kMinTextCapacity);
  index.SetUsage("");
  index.SetUsage(nullptr);
  EXPECT_STREQ(index.Usage(), "short") << "empty text leaves it as it was";
  std::string longText(5000, 'u');
  index.SetUsage(longText.c_str());
  EXPECT_EQ(index.usage.capacity(), 5001u);
  EXPECT_EQ(std::string(index.Usage()), longText);
  index.SetUsage("again");
  EXPECT_EQ(index.usage.capacity(), 5001u) << "reused while large enough";
  EXPECT_STREQ(index.Usage(), "again");
}

TEST(VxIndex, VariablesByOrdinalAndName) {
  CVxIndex index;
  ASSERT_TRUE(Compile(index, "A:C;C;LongName:O;").ok);
  EXPECT_EQ(index.FindVariable("longname"), 2);
  EXPECT_EQ(index.FindVariable(""), -1) << "anonymous lines have no name";
  EXPECT_EQ(index.FindVariable(std::string(16, 'A').c_str()), -1);
  EXPECT_EQ(index.GetVariable(3), nullptr);
  EXPECT_EQ(index.GetVariable(-1), nullptr);
  index.currentVariable = index.GetVariable(1);
  EXPECT_EQ(index.GetVariable(-1), index.GetVariable(1));
  index.currentVariable = nullptr;

  CVxIndexVariable v;
  v.SetName("ABCDEFGHIJKLMNOPQRS", 19);
  EXPECT_STREQ(v.name, "ABCDEFGHIJKLMNO");
}

TEST(VxIndex, ReferencesInstrumentSearchesAllExpressionsAndTheChain) {
  const STKPTR wanted(0, 0, 7);
  // Market 0, code index 7, with a class byte of 3 the bound handle does not
  // carry: the class byte is not compared.
  const DWORD wantedDword = (DWORD{7} << 16) | (DWORD{3} << 8) | 0;
  // Compiling leaves a reference unbound, so the test writes the handle in itself. Each case has
  // to pass the very argument or condition that holds the quoted code.
  auto bind = [&](CVxIndexExpression* e) { e->ReferenceAt(0)->instrument = wanted; };

  CVxIndex inVariable;
  ASSERT_TRUE(Compile(inVariable, "A:C;B:MA(\"SH600000$C\",5);").ok);
  EXPECT_FALSE(inVariable.ReferencesInstrument(wantedDword, false)) << "unbound";
  // An unbound reference holds the "no instrument" handle but names nothing.
  for (const DWORD none : {STKPTR().Value(), DWORD{0xFFFFFFFF}, STKPTR(1, 0, 0xFFFF).Value()}) {
    EXPECT_FALSE(inVariable.ReferencesInstrument(none, false)) << std::hex << none;
  }
  // The reference lies inside an argument of the MA call, one level below the variable's
  // expression, so the search has to go down into call arguments.
  bind(inVariable.GetVariable(1)->expression->CallAt(0)->args);
  EXPECT_TRUE(inVariable.ReferencesInstrument(wantedDword, false));
  EXPECT_TRUE(inVariable.ReferencesInstrument(wanted.Value(), false));
  EXPECT_FALSE(inVariable.ReferencesInstrument(STKPTR(1, 0, 7).Value(), false));

  CVxIndex inDraw;
  ASSERT_TRUE(Compile(inDraw, "STICKLINE(1,C,\"SH600000$C\",1,0);").ok);
  bind(inDraw.draws->args[1].get());
  EXPECT_TRUE(inDraw.ReferencesInstrument(wantedDword, false));

  CVxIndex head;
  ASSERT_TRUE(Compile(head, "A:C;").ok);
  head.next = std::make_unique<CVxIndex>();
  ASSERT_TRUE(Compile(*head.next, "DRAWTEXT(\"SH600000$C\">0,C,'X');").ok);
  bind(head.next->draws->condition.get());
  EXPECT_FALSE(head.ReferencesInstrument(wantedDword, false));
  EXPECT_TRUE(head.ReferencesInstrument(wantedDword, true));
}

}  // namespace

namespace {

int deletedObjects = 0;
void CountDeletion(HBITMAP) { ++deletedObjects; }

TEST(VxIndexDraw, GdiObjectIsDeletedWithTheRecord) {
  SetDrawObjectDeleter(CountDeletion);
  {
    // The inner scope makes both records die while CountDeletion is still installed. The address
    // of d serves as a non-null handle that is counted and not used; the second record has no
    // handle, so the total is 1.
    CVxIndexDraw d;
    d.gdiObject = reinterpret_cast<HBITMAP>(&d);
    CVxIndexDraw none;
  }
  SetDrawObjectDeleter(nullptr);
  EXPECT_EQ(deletedObjects, 1);
}

}  // namespace

namespace {

std::string EditWindowText(HWND edit) { return edit == 7 ? "k:c+1;" : ""; }

TEST(VxIndex, CompileAndUsageFromAnEditWindow) {
  SetEditTextReader(EditWindowText);
  CVxIndex index;
  EXPECT_TRUE(CompileFormulaFromEdit(&index, 7, false));
  EXPECT_STREQ(index.Formula(), "K:C+1;");
  EXPECT_FALSE(CompileFormulaFromEdit(&index, 8, false));
  EXPECT_EQ(U(index.errorText), "指标公式不能为空。");
  // Usage text is taken as typed, whereas the formula above came back in upper case.
  index.SetUsageFromEdit(7);
  EXPECT_STREQ(index.Usage(), "k:c+1;");
  SetEditTextReader(nullptr);
}

}  // namespace
