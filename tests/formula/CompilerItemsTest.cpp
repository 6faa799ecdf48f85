// What the compiler emits: formula in, reverse-Polish items and compiled
// records out.
#include <gtest/gtest.h>

#include <cstring>

#include "CompilerTestSupport.h"
#include "formula/CVxIndexExpression.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaMemory.h"
#include "formula/VxIndex.h"

using namespace compiler_test;

namespace {

// A formula and the reverse-Polish text expected for it. A row may hold an error instead, because
// ItemsOf returns a failed compile as text with position and length.
struct ItemsRow {
  const char* expression;
  const char* items;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the formula in failure
// messages instead of the raw bytes of the row.
void PrintTo(const ItemsRow& row, std::ostream* os) { *os << row.expression; }

class ExpressionItems : public ::testing::TestWithParam<ItemsRow> {};

TEST_P(ExpressionItems, CompileTo) { EXPECT_EQ(ItemsOf(GetParam().expression), GetParam().items); }

// Operators of one level group from the left, so 8-4-2 means (8-4)-2 = 2 and not 8-(4-2) = 6. The
// signs < and > bind tighter than =, and AND tighter than OR. 1/0 stays as three items, so a zero
// divisor is no compile error. The offset in the error row counts the X: that ItemsOf puts in
// front: in X:1.5+.25; offset 6 is the second dot.
INSTANTIATE_TEST_SUITE_P(
    Precedence, ExpressionItems,
    ::testing::Values(ItemsRow{"1+2*3", "1 2 3 * +"}, ItemsRow{"1*2+3", "1 2 * 3 +"}, ItemsRow{"8-4-2", "8 4 - 2 -"},
                      ItemsRow{"8/4/2", "8 4 / 2 /"}, ItemsRow{"1+2<3*4", "1 2 + 3 4 * <"},
                      ItemsRow{"1<2=3>4", "1 2 < 3 4 > ="}, ItemsRow{"1=2 AND 3<>4 OR 5", "1 2 = 3 4 <> AND 5 OR"},
                      ItemsRow{"1 OR 2 AND 3", "1 2 3 AND OR"}, ItemsRow{"1<=2 AND 3>=4", "1 2 <= 3 4 >= AND"},
                      ItemsRow{"(1+2)*3", "1 2 + 3 *"}, ItemsRow{"((1))", "1"},
                      ItemsRow{"2*(3-(4+5))/6", "2 3 4 5 + - * 6 /"},
                      ItemsRow{"C>O AND C>REF(C,1)", "C() O() > C() REF(C(); 1) > AND"}, ItemsRow{"1/0", "1 0 /"},
                      ItemsRow{"1.5+.25", "error: 运算符使用有误。 @6+1"}, ItemsRow{".25+1.5", "0.25 1.5 +"},
                      ItemsRow{"5.", "5"}));

// A leading minus becomes a subtraction from the constant 0, and a leading plus leaves no item.
// The minus ranks like the binary one, hence -C*2 is 0-(C*2). After a comparison it still takes
// its operand first: C>-1 compares C with 0-1.
INSTANTIATE_TEST_SUITE_P(Signs, ExpressionItems,
                         ::testing::Values(ItemsRow{"-C", "0 C() -"}, ItemsRow{"+C", "C()"},
                                           ItemsRow{"-(C*2)", "0 C() 2 * -"}, ItemsRow{"C*(-O)", "C() 0 O() - *"},
                                           ItemsRow{"-C+1", "0 C() - 1 +"}, ItemsRow{"-C*2", "0 C() 2 * -"},
                                           ItemsRow{"C>-1", "C() 0 1 - >"},
                                           ItemsRow{"C=-1 OR -2<C", "C() 0 1 - = 0 2 - C() < OR"},
                                           ItemsRow{"MA(-C,5)", "MA(0 C() -; 5)"},
                                           ItemsRow{"C AND - 1", "C() 0 1 - AND"}));

// A name without parentheses compiles to a call with no arguments. The string 'abcdefghij' is cut
// to its first 7 characters. References are listed as market:code, with SH as 0, SZ as 1 and 255
// where no prefix names a market; the field after $ does not show in the listing.
INSTANTIATE_TEST_SUITE_P(
    Calls, ExpressionItems,
    ::testing::Values(ItemsRow{"MA(C,5)", "MA(C(); 5)"}, ItemsRow{"MA( C , 5 )", "MA(C(); 5)"},
                      ItemsRow{"ma(close,5)", "MA(CLOSE(); 5)"}, ItemsRow{"MAX(C,O,H,L)", "MAX(C(); O(); H(); L())"},
                      ItemsRow{"BARSCOUNT", "BARSCOUNT()"}, ItemsRow{"BARSCOUNT(C)", "BARSCOUNT(C())"},
                      ItemsRow{"C()+1", "C() 1 +"}, ItemsRow{"REF(MA(C,5),1)*2", "REF(MA(C(); 5); 1) 2 *"},
                      ItemsRow{"ISSTOCK('600000')", "ISSTOCK('600000')"},
                      ItemsRow{"ISSTOCK('abcdefghij')", "ISSTOCK('ABCDEFG')"},
                      ItemsRow{"\"SH600000$C\"", "\"0:600000\""}, ItemsRow{"\" SZ000001 $ CLOSE \"", "\"1:000001\""},
                      ItemsRow{"\"cu0805$c\"+1", "\"255:CU0805\" 1 +"}));

TEST(Compiler, NamedOutputAndIntermediateLines) {
  CVxIndex index;
  ASSERT_TRUE(Compile(index, "MA5:MA(CLOSE,5);").ok);
  ASSERT_EQ(index.VariableCount(), 1);
  EXPECT_STREQ(index.variables->name, "MA5");
  EXPECT_EQ(index.variables->flags, kVarOutput);
  EXPECT_EQ(index.variables->precision, 4);
  EXPECT_EQ(index.variables->thickness, 1u);

  // Compiling into the same index replaces the earlier result, so the count is 3 and not 4. X,
  // written with :=, has no output flag but still takes ordinal 0, which is why Y refers to it as
  // V0.
  ASSERT_TRUE(Compile(index, "X:=C*2;Y:X+1;C;").ok);
  ASSERT_EQ(index.VariableCount(), 3);
  EXPECT_EQ(index.GetVariable(0)->flags, 0u) << "intermediate line is not drawn";
  EXPECT_EQ(index.GetVariable(1)->flags, kVarOutput);
  EXPECT_EQ(ListItems(index.GetVariable(1)->expression.get()), "V0 1 +");
  EXPECT_STREQ(index.GetVariable(2)->name, "") << "anonymous output line";
  EXPECT_EQ(index.GetVariable(2)->flags, kVarOutput);
  EXPECT_EQ(index.currentVariable, nullptr);
}

// P and V ordinals count from 0. The parameter added as lower-case m must match the M of the
// formula. B names itself while it is still being compiled, and that self-reference gets ordinal
// -1 instead of 1.
TEST(Compiler, NamesResolveToParametersVariablesBuiltinsThenSelf) {
  CVxIndex index;
  index.AddParam(MakeParam("N", 5));
  index.AddParam(MakeParam("m", 3));
  ASSERT_TRUE(Compile(index, "A:C;B:MA(C,N)+M+A+B;C;").ok);
  EXPECT_EQ(ListItems(index.GetVariable(1)->expression.get()), "MA(C(); P0) P1 + V0 + V-1 +");
  EXPECT_EQ(ListItems(index.GetVariable(2)->expression.get()), "C()") << "built-in before self";
  EXPECT_EQ(index.paramCount, 2u);
}

TEST(Compiler, ItemBlockHasRoomForTheScratchCopy) {
  CVxIndex index;
  ASSERT_TRUE(Compile(index, "X:(1+2)*(-3);").ok);
  const CVxIndexExpression* e = index.variables->expression.get();
  EXPECT_EQ(ListItems(e), "1 2 + 0 3 - *");
  EXPECT_GE(e->Capacity(), e->count);
  // The expression has 7 items, so the block must hold at least 14. The size is read from the
  // allocator, so a block cut down to the items alone would fail here.
  EXPECT_GE(FormulaMemSize(e->items), 2 * e->count * sizeof(RpnItem));
}

TEST(Compiler, LookAheadFunctionsMarkStatementAndIndicator) {
  CVxIndex index;
  // ZIG sits inside REF inside MA, so the mark has to travel up through nested arguments to
  // statement B and on to the indicator, while A stays unmarked.
  ASSERT_TRUE(Compile(index, "A:C;B:MA(REF(ZIG(3,5),1),2);").ok);
  EXPECT_EQ(index.GetVariable(0)->flags & kVarLookAhead, 0u);
  EXPECT_EQ(index.GetVariable(1)->flags & kVarLookAhead, kVarLookAhead);
  EXPECT_EQ(index.flags & kIndexLookAhead, kIndexLookAhead);

  ASSERT_TRUE(Compile(index, "A:C;").ok);
  EXPECT_EQ(index.flags & kIndexLookAhead, kIndexLookAhead) << "an already set mark is kept";

  // A fresh index is needed because the mark outlives a recompile. STICKLINE leaves it clear, so
  // the mark seen at the end must come from POLYLINE.
  CVxIndex plain;
  ASSERT_TRUE(Compile(plain, "A:C;STICKLINE(C>O,C,O,1,0);").ok);
  EXPECT_EQ(plain.flags & kIndexLookAhead, 0u);
  ASSERT_TRUE(Compile(plain, "POLYLINE(C>O,C);").ok);
  EXPECT_EQ(plain.draws->flags, kDrawLookAhead) << "POLYLINE always looks ahead";
  EXPECT_EQ(plain.flags & kIndexLookAhead, kIndexLookAhead);
}

// Items to append after X:C and the values they must set. The text brings its own comma, so the
// empty row tests the defaults: style 0, precision 4, thickness 1.
struct StyleRow {
  const char* items;
  int style;
  int precision;
  unsigned thickness;
};

void PrintTo(const StyleRow& row, std::ostream* os) { *os << row.items; }

class LineItems : public ::testing::TestWithParam<StyleRow> {};

TEST_P(LineItems, SetTheVariable) {
  CVxIndex index;
  CompileResult r = Compile(index, std::string("X:C") + GetParam().items + ";");
  ASSERT_TRUE(r.ok) << r.error << " @" << r.position;
  EXPECT_EQ(index.variables->style, GetParam().style);
  EXPECT_EQ(index.variables->precision, GetParam().precision);
  EXPECT_EQ(index.variables->thickness, GetParam().thickness);
}

// Where two items set the same property, the later one stands: ,stick,circledot gives 3 and
// ,PRECIS0,PRECIS6 gives 6. Items for different properties add up, as LINETHICK7 with STICK does.
// LINETHICK0 is accepted and differs from the default of 1.
INSTANTIATE_TEST_SUITE_P(Styles, LineItems,
                         ::testing::Values(StyleRow{"", 0, 4, 1}, StyleRow{",COLORSTICK", 1, 4, 1},
                                           StyleRow{",VOLSTICK", 2, 4, 1}, StyleRow{",CIRCLEDOT", 3, 4, 1},
                                           StyleRow{",KSTICK", 4, 4, 1}, StyleRow{",BARSTICK", 5, 4, 1},
                                           StyleRow{",TOWERSTICK", 6, 4, 1}, StyleRow{",POINTFIGURE", 7, 4, 1},
                                           StyleRow{",STICK", 8, 4, 1}, StyleRow{",POINTDOT", 9, 4, 1},
                                           StyleRow{",CROSSDOT", 10, 4, 1}, StyleRow{",SSL_KALOINTERNAL", 11, 4, 1},
                                           StyleRow{",stick,circledot", 3, 4, 1}, StyleRow{",PRECIS2", 0, 2, 1},
                                           StyleRow{",PRECIS0,PRECIS6", 0, 6, 1}, StyleRow{",LINETHICK0", 0, 4, 0},
                                           StyleRow{" , LINETHICK7 ,STICK", 8, 4, 7}, StyleRow{",PRECIS3 ", 0, 3, 1}));

// For a scheme slot, the colour field holds the slot number instead of a colour, and the flags
// tell the two apart.
struct ColourRow {
  const char* item;
  COLORREF colour;
  std::uint32_t flags;
};

void PrintTo(const ColourRow& row, std::ostream* os) { *os << row.item; }

class LineColours : public ::testing::TestWithParam<ColourRow> {};

TEST_P(LineColours, SetColourAndFlags) {
  CVxIndex index;
  CompileResult r = Compile(index, std::string("X:C,") + GetParam().item + ";");
  ASSERT_TRUE(r.ok) << r.error << " @" << r.position;
  EXPECT_EQ(index.variables->colour, GetParam().colour);
  EXPECT_EQ(index.variables->flags, GetParam().flags);
}

// The test compares the whole flag word, so the output flag of the X: line has to be part of both
// sets.
constexpr std::uint32_t kGiven = kVarOutput | kVarColourGiven;
constexpr std::uint32_t kSlot = kGiven | kVarColourIsSlot;

// A COLORREF keeps red in its low byte, hence COLORRED is 0x0000FF. The six hex digits after COLOR
// are the number itself, so COLOR563412 has blue 0x56, green 0x34 and red 0x12. In
// COLORSYSCOLOR7,COLORRED the plain colour must also clear the slot flag, or 0xFF would be read as
// slot 255.
INSTANTIATE_TEST_SUITE_P(
    Colours, LineColours,
    ::testing::Values(ColourRow{"COLORRED", 0x0000FF, kGiven}, ColourRow{"colorblue", 0xFF0000, kGiven},
                      ColourRow{"COLORGRAY", 0x808080, kGiven}, ColourRow{"COLORLIME", 0x00FF00, kGiven},
                      ColourRow{"COLORGREEN", 0x00FF00, kGiven}, ColourRow{"COLORNAVY", 0x800000, kGiven},
                      ColourRow{"COLORTEAL", 0x808000, kGiven}, ColourRow{"COLORCYAN", 0xFFFF00, kGiven},
                      ColourRow{"COLORAQUA", 0xFFFF00, kGiven}, ColourRow{"COLORLIRED", 0x8484FF, kGiven},
                      ColourRow{"COLORLIBLUE", 0xFFFF00, kGiven}, ColourRow{"COLORWHITE", 0xFFFFFF, kGiven},
                      ColourRow{"COLOROLIVE", 0x008080, kGiven}, ColourRow{"COLORBROWN", 0x000084, kGiven},
                      ColourRow{"COLORYELLOW", 0x00FFFF, kGiven}, ColourRow{"COLORSILVER", 0xC0C0C0, kGiven},
                      ColourRow{"COLORMAROON", 0x000080, kGiven}, ColourRow{"COLORPURPLE", 0x800080, kGiven},
                      ColourRow{"COLORMAGENTA", 0xFF00FF, kGiven}, ColourRow{"COLORFUCHSIA", 0xFF00FF, kGiven},
                      ColourRow{"COLORLIGREEN", 0x00FF84, kGiven}, ColourRow{"COLOR563412", 0x563412, kGiven},
                      ColourRow{"COLORff00aa", 0xFF00AA, kGiven}, ColourRow{"COLORSYSCOLOR0", 0, kSlot},
                      ColourRow{"COLORSYSCOLOR63", 63, kSlot}, ColourRow{"COLORSYSCOLOR7,COLORRED", 0xFF, kGiven},
                      ColourRow{"COLORRED ", 0x0000FF, kGiven}));

TEST(Compiler, RefLines) {
  CVxIndex index;
  ASSERT_TRUE(Compile(index, "REFLINE:-100,0,100;X:C;").ok);
  ASSERT_EQ(index.refLineCount, 3);
  EXPECT_EQ(index.refLines[0].value, -100.0);
  EXPECT_EQ(index.refLines[0].decimals, 0);
  EXPECT_EQ(index.refLines[2].value, 100.0);

  // 0.5 and 0.50 are equal in value, so one line remains, with the single decimal of the first
  // spelling.
  ASSERT_TRUE(Compile(index, "REFLINE:0.5,0.50;").ok);
  ASSERT_EQ(index.refLineCount, 1);
  EXPECT_EQ(index.refLines[0].decimals, 1);

  // Blanks may stand between a sign and its digits, a comment may follow a number, and the final
  // semicolon may be missing. The digits written after the point set the decimals, so 1.25 gives
  // 2.
  ASSERT_TRUE(Compile(index, "REFLINE: - 1.25 , + 3 {upper} ,.5").ok);
  ASSERT_EQ(index.refLineCount, 3);
  EXPECT_EQ(index.refLines[0].value, -1.25);
  EXPECT_EQ(index.refLines[0].decimals, 2);
  EXPECT_EQ(index.refLines[1].value, 3.0);
  EXPECT_EQ(index.refLines[2].value, 0.5);

  ASSERT_TRUE(Compile(index, "REFLINE:;X:C;").ok);
  EXPECT_EQ(index.refLineCount, 0);
  EXPECT_EQ(index.VariableCount(), 1);

  ASSERT_TRUE(Compile(index, "REFLINE:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18;").ok);
  EXPECT_EQ(index.refLineCount, 16) << "lines beyond 16 are dropped silently";
  EXPECT_EQ(index.refLines[15].value, 16.0);
}

// The first argument becomes the condition and the expressions after it fill the slots from 0, so
// in the STICKLINE here 0.8 is slot 2 and the last 0 is slot 3. Strings and the icon number go to
// fields of the record and leave their slot null. DRAWKLINE has no condition, so its first
// argument lands in slot 0.
TEST(Compiler, DrawStatementArgumentsGoToConditionAndSlots) {
  CVxIndex index;
  ASSERT_TRUE(Compile(index,
                      "DRAWTEXT(C>O,L,'up');STICKLINE(C>O,C,O,0.8,0);DRAWKLINE(H,O,L,C);"
                      "DRAWICON(C<O,H,12);DRAWBKBMP(1,'sea.bmp');VERTLINE(C>O);DRAWLINE(C>O,H,C<O,L,1);")
                  .ok);
  ASSERT_EQ(index.DrawCount(), 7);
  const CVxIndexDraw* text = index.GetDraw(0);
  EXPECT_EQ(text->kind, kDrawText);
  EXPECT_EQ(ListItems(text->condition.get()), "C() O() >");
  EXPECT_EQ(ListItems(text->args[0].get()), "L()");
  EXPECT_EQ(text->args[1], nullptr);
  EXPECT_STREQ(text->text, "UP") << "the whole formula is upper-cased";
  EXPECT_EQ(text->align, 1);
  EXPECT_EQ(text->valign, 1);
  EXPECT_EQ(text->colour, -1);
  EXPECT_EQ(text->thickness, 1);
  EXPECT_EQ(text->fontSize, 0);
  EXPECT_EQ(text->painterValues[0], INT_MAX);
  EXPECT_EQ(text->painterValues[1], INT_MAX);
  EXPECT_EQ(text->flags, 0u);

  const CVxIndexDraw* stick = index.GetDraw(1);
  EXPECT_EQ(stick->kind, kStickLine);
  EXPECT_EQ(ListItems(stick->args[2].get()), "0.8");
  EXPECT_EQ(ListItems(stick->args[3].get()), "0");

  const CVxIndexDraw* kline = index.GetDraw(2);
  EXPECT_EQ(kline->kind, kDrawKLine);
  EXPECT_EQ(kline->condition, nullptr) << "no condition";
  EXPECT_EQ(ListItems(kline->args[0].get()), "H()");
  EXPECT_EQ(ListItems(kline->args[3].get()), "C()");

  EXPECT_EQ(index.GetDraw(3)->IconNumber(), 12);
  EXPECT_EQ(index.GetDraw(3)->args[1], nullptr);
  EXPECT_STREQ(index.GetDraw(4)->text, "SEA.BMP");
  EXPECT_EQ(index.GetDraw(4)->args[0], nullptr);
  EXPECT_EQ(index.GetDraw(5)->kind, kVertLine);
  EXPECT_EQ(index.GetDraw(6)->kind, kDrawLine);
  // The second condition of DRAWLINE has no field of its own. It takes slot 1, between the two
  // price expressions.
  EXPECT_EQ(ListItems(index.GetDraw(6)->args[1].get()), "C() O() <");
  EXPECT_EQ(index.GetDraw(6)->flags, kDrawLookAhead);
  EXPECT_EQ(index.VariableCount(), 0);
}

// One draw statement and the shape of its record. The kinds are written as plain numbers, so a
// renumbered constant would show up here.
struct DrawKindRow {
  const char* statement;
  int kind;
  int args;  // expression arguments besides the condition
  bool condition;
};

void PrintTo(const DrawKindRow& row, std::ostream* os) { *os << row.statement; }

class DrawKinds : public ::testing::TestWithParam<DrawKindRow> {};

TEST_P(DrawKinds, Compile) {
  CVxIndex index;
  CompileResult r = Compile(index, GetParam().statement);
  ASSERT_TRUE(r.ok) << r.error << " @" << r.position;
  const CVxIndexDraw* d = index.draws.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind, GetParam().kind);
  EXPECT_EQ(d->condition != nullptr, GetParam().condition);
  // Slots below args must be filled and the rest null, which catches a gap as well as a stray
  // expression.
  for (int i = 0; i < kDrawArgSlots; ++i) EXPECT_EQ(d->args[i] != nullptr, i < GetParam().args) << i;
}

// Strings and icon numbers are not counted in args: DRAWTEXT(1,C,'A') has 1, while
// DRAWNUMBER(1,C,C,2) has 3 because its final 2 is kept as an expression.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, DrawKinds,
    ::testing::Values(DrawKindRow{"DRAWTEXT(1,C,'A')", 1, 1, true}, DrawKindRow{"DRAWICON(1,C,1)", 2, 1, true},
                      DrawKindRow{"DRAWBMP(1,C,'A.BMP')", 3, 1, true}, DrawKindRow{"DRAWBKBMP(1,'A')", 4, 0, true},
                      DrawKindRow{"DRAWGBK(1,255,65280,0)", 5, 3, true}, DrawKindRow{"DRAWNUMBER(1,C,C,2)", 7, 3, true},
                      DrawKindRow{"FILLRGN(1,H,L)", 8, 2, true}, DrawKindRow{"STICKLINE(1,H,L,1,0)", 9, 4, true},
                      DrawKindRow{"DRAWKLINE(H,O,L,C)", 10, 4, false}, DrawKindRow{"PARTLINE(1,C)", 12, 1, true},
                      DrawKindRow{"POLYLINE(1,C)", 13, 1, true}, DrawKindRow{"DRAWBARLINE(H,O,L,C)", 14, 4, false},
                      DrawKindRow{"DRAWLINE(1,H,1,L,0)", 15, 4, true}, DrawKindRow{"DRAWSL(1,C,1,5,0)", 16, 4, true},
                      DrawKindRow{"VERTLINE(1)", 17, 0, true},
                      DrawKindRow{"  drawtext ( 1 , c , 'a' ) ;", 1, 1, true}));

TEST(Compiler, DrawStatementItems) {
  StubMarket market;
  CVxIndex index;
  CompileResult r = Compile(index,
                            "DRAWTEXT(1,C,'A'),ALIGN0,VALIGN3,COLOR563412,FONTSIZE72;"
                            "PARTLINE(1,C),LINETHICK7,CROSSDOT,COLORSYSCOLOR5;"
                            "DRAWNUMBER(1,C,C,2),FONTSIZE8,ALIGN2 ,POINTDOT;");
  ASSERT_FALSE(r.ok) << "POINTDOT belongs to PARTLINE only";
  EXPECT_EQ(r.error, "控制符不可识别或不可在此使用。");

  ASSERT_TRUE(Compile(index,
                      "DRAWTEXT(1,C,'A'),ALIGN0,VALIGN3,COLOR563412,FONTSIZE72;"
                      "PARTLINE(1,C),LINETHICK7,CROSSDOT,COLORSYSCOLOR5;"
                      "DRAWNUMBER(1,C,C,2),FONTSIZE8,ALIGN2 ;PARTLINE(1,C),CIRCLEDOT,POINTDOT")
                  .ok);
  const CVxIndexDraw* text = index.GetDraw(0);
  EXPECT_EQ(text->align, 0);
  EXPECT_EQ(text->valign, 3);
  EXPECT_EQ(text->colour, 0x563412);
  EXPECT_EQ(text->fontSize, 72);
  const CVxIndexDraw* part = index.GetDraw(1);
  EXPECT_EQ(part->thickness, 7);
  EXPECT_EQ(part->dotStyle, 10);
  // A draw record stores the resolved colour, unlike a line variable, which keeps the slot number
  // together with a flag.
  EXPECT_EQ(part->colour, static_cast<std::int32_t>(market.SchemeColour(5))) << "the slot's colour now";
  EXPECT_EQ(index.GetDraw(2)->fontSize, 8);
  EXPECT_EQ(index.GetDraw(2)->align, 2);
  EXPECT_EQ(index.GetDraw(3)->dotStyle, 9) << "a later item replaces an earlier one";
}

TEST(Compiler, DrawTextKeepsUpTo259Bytes) {
  CVxIndex index;
  std::string text(259, 'X');
  ASSERT_TRUE(Compile(index, "DRAWTEXT(1,C,'" + text + "')").ok);
  EXPECT_EQ(std::string(index.draws->text), text);
}

TEST(Compiler, GbkNamesAndUpperCasingLeaveDoubleByteCharactersAlone) {
  CVxIndex index;
  // "短线" and "趋势" are GBK characters; "a" is a letter to upper-case.
  ASSERT_TRUE(Compile(index, "短线a:C;趋势:短线A*2;{注释 abc}DRAWTEXT(1,C,'多头 up');").ok);
  EXPECT_EQ(U(index.GetVariable(0)->name), "短线A");
  EXPECT_EQ(ListItems(index.GetVariable(1)->expression.get()), "V0 2 *");
  EXPECT_EQ(U(index.draws->text), "多头 UP");
  EXPECT_EQ(U(index.Formula()), "短线A:C;趋势:短线A*2;{注释 ABC}DRAWTEXT(1,C,'多头 UP');");

  // Trail bytes in the letter range: "乱" is 0xC2 0xD2... pick characters whose
  // trail bytes are "a"-"z" and "}" to be sure nothing folds or ends a comment.
  const std::string trailLetters = "\x81\x61\x81\x7A";  // two GBK characters with trail bytes 'a' and 'z'
  const std::string trailBrace = "\x81\x7D";            // trail byte '}'
  std::string formula = "{" + trailBrace + "}" + trailLetters + ":c;x:" + trailLetters + "+1;";
  // This formula is GBK already, so CompileFormula is called directly; Compile would first convert
  // it from UTF-8.
  ASSERT_TRUE(CompileFormula(&index, formula.c_str(), true)) << U(index.errorText);
  // The letters c and x are folded, while the trail bytes 0x61 and 0x7A must stay. If the trail
  // byte 0x7D were taken for a closing brace, the comment would end early and leave a stray brace
  // in the formula.
  std::string expected = "{" + trailBrace + "}" + trailLetters + ":C;X:" + trailLetters + "+1;";
  EXPECT_EQ(std::string(index.Formula()), expected);
  EXPECT_EQ(std::string(index.GetVariable(0)->name), trailLetters);
  EXPECT_EQ(ListItems(index.GetVariable(1)->expression.get()), "V0 1 +");
}

// A comment before the first statement is copied unchanged, whereas in the test above a comment
// between statements had its abc turned into ABC.
TEST(Compiler, LeadingCommentKeepsItsCase) {
  CVxIndex index;
  ASSERT_TRUE(Compile(index, "  {note} x:c;").ok);
  EXPECT_STREQ(index.Formula(), "  {note} X:C;");
}

// A comment may separate a name from its colon or a comma from its item. One left open runs to the
// end of the text without an error.
TEST(Compiler, CommentsCountAsBlanks) {
  EXPECT_EQ(ItemsOf("1{a}+{b}2{c}*{d}3"), "1 2 3 * +");
  CVxIndex index;
  ASSERT_TRUE(Compile(index, "X{a}:{b}C{c},{d}STICK;{unterminated").ok);
  EXPECT_EQ(index.variables->style, kStyleStick);
}

// Passing false turns the instrument check on. SH restricts the search to market 0. CU0805 has no
// prefix, so its search starts at market 2 and finds the record in market 5.
TEST(Compiler, CrossInstrumentCheckFollowsRunTimeBinding) {
  StubMarket market;
  market.Add(0, "600000");  // Shanghai stock
  market.Add(5, "CU0805");  // a futures market
  CVxIndex index;
  EXPECT_TRUE(Compile(index, "X:\"SH600000$C\";", false).ok);
  EXPECT_TRUE(Compile(index, "X:\"CU0805$C\";", false).ok);
  // A bare stock code binds from market 2 on at run time, so it never finds the
  // Shanghai stock: refuse it here rather than compile a line that is always 0.
  CompileResult bare = Compile(index, "X:\"600000$C\";", false);
  EXPECT_FALSE(bare.ok);
  EXPECT_EQ(bare.error, "错误，指定的品种不存在。");
  // Offset 3 skips X, the colon and the quote, and length 6 covers the code without $C, so the
  // error marks exactly the part that was not found.
  EXPECT_EQ(bare.position, 3);
  EXPECT_EQ(bare.length, 6);
  EXPECT_FALSE(Compile(index, "X:\"SZ600000$C\";", false).ok) << "SZ looks in market 1 only";
  EXPECT_TRUE(Compile(index, "X:\"600000$C\";", true).ok) << "no check outside the editor";
}

TEST(Compiler, OutOfMemoryForTheItemBlock) {
  CVxIndex index;
  FormulaMemFailAfter(1);
  CompileResult r = Compile(index, "X:C+1;");
  // The failure hook is reset right after the compile, because its setting would otherwise carry
  // over into later allocations.
  FormulaMemFailAfter(0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "内存不足。");
  EXPECT_EQ(index.VariableCount(), 0);
}

TEST(Compiler, CallNestingIsLimited) {
  std::string deep;
  for (int i = 0; i < 32; ++i) deep += "ABS(";
  deep += "1" + std::string(32, ')');
  EXPECT_NE(ItemsOf(deep).rfind("ABS(ABS(", 0), std::string::npos);
  std::string tooDeep = "ABS(" + deep + ")";
  CVxIndex index;
  CompileResult r = Compile(index, "X:" + tooDeep);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "函数嵌套太深，最多 32 层。");
  // The error points at the 33rd ABS: 2 characters for X: plus 32 times the 4 of ABS( gives 130,
  // and 3 is the length of the name.
  EXPECT_EQ(r.position, 2 + 32 * 4);
  EXPECT_EQ(r.length, 3);
}

// Recursion for each statement or parenthesis could exhaust the stack at these sizes. Parentheses
// leave no items, so 100000 pairs around 1 reduce to one constant.
TEST(Compiler, ManyStatementsAndDeepParenthesesStayIterative) {
  std::string formula;
  for (int i = 0; i < 5000; ++i) formula += "C;";
  CVxIndex index;
  ASSERT_TRUE(Compile(index, formula).ok);
  EXPECT_EQ(index.VariableCount(), 5000);
  std::string parens = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(ItemsOf(parens), "1");
}

}  // namespace
