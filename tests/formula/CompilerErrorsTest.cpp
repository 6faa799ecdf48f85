// The compiler's error catalogue: each erroneous formula gives its text, byte
// position and length, and leaves the indicator cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CompilerTestSupport.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndex.h"

using namespace compiler_test;

namespace {

struct ErrorRow {
  // Positions and lengths are not counted in this encoding: a Chinese character counts as two
  // bytes, as in GBK, so 中文 has length 4.
  std::string formula;  // UTF-8
  const char* message;
  int position;
  int length;
  // Passed on inverted as the third argument of Compile. Rows that leave it false can name CU0805
  // and still reach a later error, though the stub market has no such instrument.
  bool checkInstruments = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the formula for a failing
// row; without it the struct would be shown as raw bytes.
void PrintTo(const ErrorRow& row, std::ostream* os) { *os << row.formula; }

class CompileErrors : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(CompileErrors, GiveTextPositionAndLength) {
  StubMarket market;  // knows no instrument
  CVxIndex index;
  // Name and parameters are filled in first so that the checks for a cleared indicator below have
  // something to see cleared.
  std::strcpy(index.name, "KDJ");
  // Rows in the suites below rely on these three: N clashes with the variable n, the 18-byte name
  // is not found when an expression uses it, and HHV hides the function of the same name. Renaming
  // one breaks its row.
  index.AddParam(MakeParam("N", 5));
  index.AddParam(MakeParam("LONGPARAMETERNAME1", 5));  // the editor allows 31 bytes
  index.AddParam(MakeParam("HHV", 5));
  const ErrorRow& row = GetParam();
  CompileResult r = Compile(index, row.formula, !row.checkInstruments);
  // Stops here if the formula compiled, since the checks that follow only make sense for a
  // failure.
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error, row.message);
  EXPECT_EQ(r.position, row.position);
  EXPECT_EQ(r.length, row.length);
  // The longest message, the one about a variable hiding a function, has 31 full-width characters,
  // so 62 bytes at two each. A new message has to stay within 63 bytes.
  EXPECT_LT(std::strlen(index.errorText), 64u);
  EXPECT_EQ(index.name[0], '\0') << "a failed compile clears the indicator";
  EXPECT_EQ(index.paramCount, 0u);
  EXPECT_EQ(index.variables, nullptr);
  EXPECT_EQ(index.draws, nullptr);
  EXPECT_EQ(index.refLineCount, 0);
  EXPECT_EQ(index.currentVariable, nullptr);
}

// Over the limit of 256 for texts and paths. The rows using it expect length 262, because the
// marked range includes both quotes.
const std::string k260(260, 'X');

// Errors about a name or a missing expression mark the name, not the place where parsing stopped:
// "AB:= {x} ,1" gives 0 and 2. Names compare without regard to case, also after Chinese
// characters: the second name in "变量A:C;变量a:O;" starts at 5 + 3 = 8 and is 5 bytes long. A
// 16-letter name is one over the limit.
INSTANTIATE_TEST_SUITE_P(
    Statements, CompileErrors,
    ::testing::Values(ErrorRow{",X", "语法错误。", 0, 1}, ErrorRow{"C;  ,X", "语法错误。", 4, 1},
                      ErrorRow{"ABCDEFGHIJKLMNOP:C;", "变量名太长，名称最长为 15 个字符。", 0, 16},
                      ErrorRow{"REFLINE:1;REFLINE:2;", "参考线重复定义。", 10, 7},
                      ErrorRow{"n:C;", "变量名称与参数名称重复，请使用其它名称。", 0, 1},
                      ErrorRow{"A:C;a:O;", "变量名称与已有变量相同，请使用其它名称。", 4, 1},
                      ErrorRow{"变量A:C;变量a:O;", "变量名称与已有变量相同，请使用其它名称。", 8, 5},
                      ErrorRow{"A:;", "变量的表达式不能为空。", 0, 1},
                      ErrorRow{"AB:= {x} ,1", "变量的表达式不能为空。", 0, 2},
                      ErrorRow{"AB:", "变量的表达式不能为空。", 0, 2}, ErrorRow{"X: =C;", "语法错误。", 3, 1},
                      ErrorRow{"5:C;", "错误字符。", 1, 1}, ErrorRow{"X:C);", "语法错误。", 3, 1}));

// An unknown word is marked whole, and so is a known one with a number out of range, such as
// PRECIS7. Colour errors mark the value after COLOR, which starts at byte 9: nothing there gives
// length 0, seven digits are marked whole, and in 12345G only the G at 9 + 5 = 14 is marked. After
// STICK even a blank is an error.
INSTANTIATE_TEST_SUITE_P(LineItems, CompileErrors,
                         ::testing::Values(ErrorRow{"X:C,FOO;", "控制符不可识别或不可在此使用。", 4, 3},
                                           ErrorRow{"X:C, FOO BAR;", "控制符不可识别或不可在此使用。", 5, 3},
                                           ErrorRow{"X:C,STICK ;", "语法错误。", 9, 1},
                                           ErrorRow{"X:C,STICKS;", "语法错误。", 9, 1},
                                           ErrorRow{"X:C,PRECIS7;", "控制符不可识别或不可在此使用。", 4, 7},
                                           ErrorRow{"X:C,LINETHICK8;", "控制符不可识别或不可在此使用。", 4, 10},
                                           ErrorRow{"X:C;Y:O X;", "语法错误。", 8, 1},
                                           ErrorRow{"X:C,COLORRED X;", "语法错误。", 13, 1},
                                           ErrorRow{"X:C,COLORXYZ;", "颜色值格式不正确。", 9, 3},
                                           ErrorRow{"X:C,COLOR;", "颜色值格式不正确。", 9, 0},
                                           ErrorRow{"X:C,COLOR12345G;", "颜色值格式不正确。", 14, 1},
                                           ErrorRow{"X:C,COLOR1234567;", "颜色值格式不正确。", 9, 7},
                                           ErrorRow{"X:C,COLORSYSCOLOR64;", "颜色值格式不正确。", 9, 10},
                                           ErrorRow{"X:C,COLORSYSCOLOR;", "颜色值格式不正确。", 9, 8}));

// An expression cut short marks the token that ended it, so "X:C+;" gives the semicolon with
// length 1, while "X:C+" gives the end of the text, position 4, with length 0. Of two operators in
// a row the second is marked. A second decimal point is marked alone, at byte 5 in "X:1.2.3;".
INSTANTIATE_TEST_SUITE_P(
    Expressions, CompileErrors,
    ::testing::Values(ErrorRow{"X:C O;", "语法错误。", 4, 1}, ErrorRow{"X:C MA(C,5);", "语法错误。", 4, 2},
                      ErrorRow{"X:C!O", "错误字符。", 3, 1}, ErrorRow{"X:C&O", "错误字符。", 3, 1},
                      ErrorRow{"X:C%2", "错误字符。", 3, 1}, ErrorRow{"X:C^2", "错误字符。", 3, 1},
                      ErrorRow{"X:1.2.3;", "语法错误，数值格式不正确。", 5, 1},
                      ErrorRow{"X:" + std::string(32, '1') + ";", "数值太长。", 2, 32},
                      ErrorRow{"X:C*.5;", "运算符使用有误。", 4, 1}, ErrorRow{"X:-.5;", "运算符使用有误。", 3, 1},
                      ErrorRow{"X:C+.;", "语法错误。", 4, 1}, ErrorRow{"X:FOO;", "变量未定义。", 2, 3},
                      ErrorRow{"X:LONGPARAMETERNAME1;", "变量未定义。", 2, 18}, ErrorRow{"X:MA;", "变量未定义。", 2, 2},
                      ErrorRow{"X:X1+X;", "变量未定义。", 2, 2}, ErrorRow{"X:C+'AB';", "语法错误。", 4, 1},
                      ErrorRow{"X:'AB;", "缺少对应的 ' 。", 2, 1}, ErrorRow{"X:C+;", "表达式意外结束。", 4, 1},
                      ErrorRow{"X:C+", "表达式意外结束。", 4, 0}, ErrorRow{"X:C>(;", "表达式意外结束。", 5, 1},
                      ErrorRow{"X:(C+1;", "括号不匹配。", 6, 1}, ErrorRow{"X:C+((1)", "括号不匹配。", 8, 0},
                      ErrorRow{"X:*C;", "语法错误。", 2, 1}, ErrorRow{"X:AND C;", "语法错误。", 2, 3},
                      ErrorRow{"X:C AND OR O;", "语法错误。", 8, 2}, ErrorRow{"X:C>=<=O;", "语法错误。", 5, 2},
                      ErrorRow{"X:C*-O;", "语法错误。", 4, 1}, ErrorRow{"X:C--O;", "语法错误。", 4, 1},
                      ErrorRow{"X:C+-'A';", "语法错误。", 4, 1}, ErrorRow{"X:();", "语法错误。", 3, 1}));

// Too few arguments mark the function name, also when nested: MA inside REF is at 6. Too many mark
// the first surplus argument without the blanks and comment around it, so " 6+O {x} " gives
// position 10 and length 3. A 16-letter name before a bracket is reported as an unsupported
// function, not as a name too long.
INSTANTIATE_TEST_SUITE_P(
    FunctionCalls, CompileErrors,
    ::testing::Values(
        ErrorRow{"X:FOO(1);", "不支持此函数。", 2, 3}, ErrorRow{"X:ABCDEFGHIJKLMNOP(1);", "不支持此函数。", 2, 16},
        ErrorRow{"X:中文(1);", "不支持此函数。", 2, 4},
        ErrorRow{"X:DRAWTEXT(1,C,'A');", "绘图函数应单独使用，且不能有名称。", 2, 8},
        ErrorRow{"X:1+STICKLINE(1,C,O,1,0);", "绘图函数应单独使用，且不能有名称。", 4, 9},
        ErrorRow{"MA:=C;X:MA(C,5);", "由于已定义了同名的变量，此函数不再可用。请更改同名变量的名称。", 8, 2},
        ErrorRow{"X:HHV(C,5);", "由于已定义了同名的参数，此函数不再可用。请更改同名参数的名称。", 2, 3},
        ErrorRow{"X:MA(C);", "函数缺少参数。", 2, 2}, ErrorRow{"X:MA();", "函数缺少参数。", 2, 2},
        ErrorRow{"X:MA(C,5,6);", "函数参数过多。", 9, 1}, ErrorRow{"X:MA(C,5, 6+O {x} );", "函数参数过多。", 10, 3},
        ErrorRow{"X:C(1);", "函数参数过多。", 4, 1}, ErrorRow{"X:MA(C,,5);", "语法错误。", 7, 1},
        ErrorRow{"X:MA(,5);", "语法错误。", 5, 1}, ErrorRow{"X:MA(C,5;", "语法错误。", 8, 1},
        ErrorRow{"X:MA(C,5", "语法错误。", 8, 0}, ErrorRow{"X:MA(C,'A');", "语法错误。", 7, 1},
        ErrorRow{"X:MA(C,*5);", "语法错误。", 7, 1}, ErrorRow{"X:MA(C 5);", "语法错误。", 7, 1},
        ErrorRow{"X:MA(C+,5);", "表达式意外结束。", 7, 1}, ErrorRow{"X:REF(MA(C),1);", "函数缺少参数。", 6, 2}));

// Blanks around a code are left out of the marked range. Seven characters are too long for a code
// without a prefix, yet SH600000 with eight gets as far as the instrument lookup; SH60000A, ending
// in a letter, does not. When the code or the data type is missing, the mark falls on the $ sign.
INSTANTIATE_TEST_SUITE_P(References, CompileErrors,
                         ::testing::Values(ErrorRow{"X:\"600000$C;", "语法错误，无与之匹配的 \" 。", 2, 1},
                                           ErrorRow{"X:\"600000C\";", "语法错误，目前仅支持跨品种数据调用。", 2, 1},
                                           ErrorRow{"X:\" $C\";", "语法错误，请指定需要引用数据的品种代码。", 4, 1},
                                           ErrorRow{"X:\"1234567$C\";", "语法错误，品种代码太长。", 3, 7},
                                           ErrorRow{"X:\"SH60000A$C\";", "语法错误，品种代码太长。", 3, 8},
                                           ErrorRow{"X:\" SH6000001 $C\";", "语法错误，品种代码太长。", 4, 9},
                                           ErrorRow{"X:\"CU0805$ \";", "语法错误，请指定需要引用的数据类型。", 9, 1},
                                           ErrorRow{"X:\"CU0805$FOO\";", "语法错误，指定的数据类型不存在。", 10, 3},
                                           ErrorRow{"X:\"CU0805$MA\";", "语法错误，数据类型不可引用。", 10, 2},
                                           ErrorRow{"X:\"CU0805$C\";", "错误，指定的品种不存在。", 3, 6, true},
                                           ErrorRow{"X:\"SH600000$C\";", "错误，指定的品种不存在。", 3, 8, true},
                                           ErrorRow{"X:C+\"CU0805$\";", "语法错误，请指定需要引用的数据类型。", 11,
                                                    1}));

// A draw function short of arguments marks its closing bracket, at 12 in "DRAWTEXT(1,C);", whereas
// a value function inside an argument still marks its own name. Empty strings are marked with both
// quotes, hence length 2. In an icon number the first character that is no digit is marked, the A
// at 14 in "1A".
INSTANTIATE_TEST_SUITE_P(
    DrawArguments, CompileErrors,
    ::testing::Values(
        ErrorRow{"DRAWTEXT 1;", "语法错误。", 9, 1}, ErrorRow{"DRAWTEXT", "语法错误。", 8, 0},
        ErrorRow{"DRAWTEXT(,C,'A');", "语法错误。", 9, 1}, ErrorRow{"DRAWTEXT(1,C);", "函数缺少参数。", 12, 1},
        ErrorRow{"DRAWTEXT(1,C;'A');", "语法错误。", 12, 1}, ErrorRow{"DRAWTEXT(1,,'A');", "语法错误。", 11, 1},
        ErrorRow{"DRAWTEXT(1,C,'A',2);", "语法错误。", 16, 1}, ErrorRow{"DRAWKLINE(H,O,L,C,1);", "语法错误。", 17, 1},
        ErrorRow{"DRAWTEXT(1,C,A);", "此处应使用字符串。", 13, 1},
        ErrorRow{"DRAWTEXT(1,C,'A);", "表达式意外结束。", 17, 0},
        ErrorRow{"DRAWTEXT(C>O,L,'');", "文字不能为空。", 15, 2},
        ErrorRow{"DRAWBMP(1,C,'');", "图片路径不能为空。", 12, 2},
        ErrorRow{"DRAWTEXT(1,C,'" + k260 + "');", "文字长度不能超过256（128个汉字）。", 13, 262},
        ErrorRow{"DRAWBKBMP(1,'" + k260 + "');", "图片路径长度不能超过 256。", 12, 262},
        ErrorRow{"DRAWICON(1,C,1A);", "此处需要十进制整数，取值范围 1 - 14 。", 14, 1},
        ErrorRow{"DRAWICON(1,C,);", "此处需要十进制整数，取值范围 1 - 14 。", 13, 1},
        ErrorRow{"DRAWICON(1,C,12345678901);", "数值太长。此处取值范围为 1 - 14 。", 13, 11},
        ErrorRow{"DRAWTEXT(1,C+,'A');", "表达式意外结束。", 13, 1},
        ErrorRow{"DRAWTEXT(1,MA(C),'A');", "函数缺少参数。", 11, 2}));

// Which modifiers are accepted depends on the draw function: LINETHICK is refused after DRAWTEXT
// but read after VERTLINE, where 8 gets a range message on the digit instead of the whole word
// being marked. Length is tested before value: ALIGN00000000001 has eleven digits and is too long,
// though it equals 1. With the number missing, ALIGN and VALIGN give the plain syntax error,
// LINETHICK and FONTSIZE add the range.
INSTANTIATE_TEST_SUITE_P(
    DrawItems, CompileErrors,
    ::testing::Values(ErrorRow{"DRAWTEXT(C>O,L,'UP'),LINETHICK2;", "控制符不可识别或不可在此使用。", 21, 10},
                      ErrorRow{"DRAWTEXT(1,C,'A'),FOO;", "控制符不可识别或不可在此使用。", 18, 3},
                      ErrorRow{"STICKLINE(1,C,O,1,0),FONTSIZE9;", "控制符不可识别或不可在此使用。", 21, 9},
                      ErrorRow{"POLYLINE(1,C),CIRCLEDOT;", "控制符不可识别或不可在此使用。", 14, 9},
                      ErrorRow{"DRAWTEXT(1,C,'A') X;", "语法错误。", 18, 1},
                      ErrorRow{"VERTLINE(1),ALIGN;", "语法错误。", 17, 1},
                      ErrorRow{"VERTLINE(1),ALIGN3;", "此处需要十进制整数，取值范围 0 - 2 。", 17, 1},
                      ErrorRow{"VERTLINE(1),ALIGN1X;", "此处需要十进制整数，取值范围 0 - 2 。", 18, 1},
                      ErrorRow{"VERTLINE(1),ALIGN00000000001;", "数值太长。此处取值范围为 0 - 2 。", 17, 11},
                      ErrorRow{"VERTLINE(1),VALIGN;", "语法错误。", 18, 1},
                      ErrorRow{"VERTLINE(1),VALIGN4;", "此处需要十进制整数，取值范围 0 - 3 。", 18, 1},
                      ErrorRow{"VERTLINE(1),VALIGN123456789012;", "数值太长。此处取值范围为 0 - 3 。", 18, 12},
                      ErrorRow{"VERTLINE(1),LINETHICK;", "语法错误。此处需要十进制整数，取值范围 0 - 7 。", 21, 1},
                      ErrorRow{"VERTLINE(1),LINETHICK8;", "此处需要十进制整数，取值范围 0 - 7 。", 21, 1},
                      ErrorRow{"VERTLINE(1),LINETHICK1.5;", "此处需要十进制整数，取值范围 0 - 7 。", 22, 1},
                      ErrorRow{"VERTLINE(1),LINETHICK99999999999;", "数值太长。此处取值范围为 0 - 7 。", 21, 11},
                      ErrorRow{"DRAWTEXT(1,C,'A'),FONTSIZE;", "语法错误。此处需要十进制整数，取值范围 8 - 72 。", 26,
                               1},
                      ErrorRow{"DRAWTEXT(1,C,'A'),FONTSIZE7;", "此处需要十进制整数，取值范围 8 - 72 。", 26, 1},
                      ErrorRow{"DRAWTEXT(1,C,'A'),FONTSIZE73", "此处需要十进制整数，取值范围 8 - 72 。", 26, 2},
                      ErrorRow{"DRAWTEXT(1,C,'A'),FONTSIZE123456789012;", "数值太长。此处取值范围为 8 - 72 。", 26, 12},
                      ErrorRow{"PARTLINE(1,C),CROSSDOT ;", "语法错误。", 22, 1},
                      ErrorRow{"DRAWTEXT(1,C,'A'),COLORQQ;", "颜色值格式不正确。", 23, 2}));

// A malformed number is marked from its first character, unlike in expressions: 1.2.3 gives
// position 8 and length 5, not just the second point. A blank ends the marked range, so "1 2"
// gives length 1. Something that does not begin as a number, a letter or a second comma, gets the
// other message.
INSTANTIATE_TEST_SUITE_P(RefLines, CompileErrors,
                         ::testing::Values(ErrorRow{"REFLINE:A;", "设置参考线时必须使用数值。", 8, 1},
                                           ErrorRow{"REFLINE:1,,2;", "设置参考线时必须使用数值。", 10, 1},
                                           ErrorRow{"REFLINE:1.2.3;", "语法错误，数值格式不正确。", 8, 5},
                                           ErrorRow{"REFLINE:-;", "语法错误，数值格式不正确。", 8, 1},
                                           ErrorRow{"REFLINE:1 2;", "语法错误，数值格式不正确。", 8, 1},
                                           ErrorRow{"REFLINE:12A;", "语法错误，数值格式不正确。", 8, 3}));

TEST(CompileErrorsRaw, EmptyFormulaKeepsTheDefinition) {
  // The list type is spelled out because it cannot be deduced from string literals mixed with
  // nullptr. A comment, closed or not, counts as blank text, so each of these gives the same error
  // with position and length 0.
  for (const char* text :
       std::initializer_list<const char*>{"", "  \t\r\n", "{only a comment}", " {unterminated", nullptr}) {
    CVxIndex index;
    std::strcpy(index.name, "KDJ");
    EXPECT_FALSE(CompileFormula(&index, text, true));
    EXPECT_EQ(U(index.errorText), "指标公式不能为空。");
    EXPECT_EQ(index.errorPos, 0);
    EXPECT_EQ(index.errorLen, 0);
  }
}

// These bytes go straight to CompileFormula, as they are not valid UTF-8 and so do not fit an
// ErrorRow. Only the lead byte is marked: it follows the four bytes of "X:C+", hence position 4
// and length 1.
TEST(CompileErrorsRaw, LeadByteWithInvalidTrailByte) {
  CVxIndex index;
  // 0x81 0x7F is no GBK character: an error inside an expression...
  EXPECT_FALSE(CompileFormula(&index, "X:C+\x81\x7F;", true));
  EXPECT_EQ(U(index.errorText), "错误字符。");
  EXPECT_EQ(index.errorPos, 4);
  EXPECT_EQ(index.errorLen, 1);
  // ...and the end of a statement name, which then is no name.
  EXPECT_FALSE(CompileFormula(&index, "C\x81\x30:C;", true));
  // 0x30 is below the range of GBK trail bytes, so the name stops after C and the error falls on
  // byte 1.
  EXPECT_EQ(U(index.errorText), "错误字符。");
  EXPECT_EQ(index.errorPos, 1);
}

// One reference line, one variable and one draw item compile before FOO fails, so each of the
// counts below would be 1 if earlier statements were kept.
TEST(CompileErrorsRaw, ErrorAfterGoodStatementsDropsThemAll) {
  CVxIndex index;
  ASSERT_FALSE(Compile(index, "REFLINE:1;A:C;DRAWTEXT(1,C,'A');B:FOO;").ok);
  EXPECT_EQ(index.VariableCount(), 0);
  EXPECT_EQ(index.DrawCount(), 0);
  EXPECT_EQ(index.refLineCount, 0);
  EXPECT_STREQ(index.Formula(), "") << "the indicator is cleared, formula included";
  // The same indicator is used again on purpose: a failed compile must leave it fit for another
  // one.
  ASSERT_TRUE(Compile(index, "A:C;").ok);
  EXPECT_STREQ(index.errorText, "") << "the next compile clears the error";
}

}  // namespace
