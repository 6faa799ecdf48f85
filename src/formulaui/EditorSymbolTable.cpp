/*
 * Keeps a constant table of drawing functions, line items and operators, and answers from it
 * together with the built-in function table. Lookup by name and the category listing both go
 * through the built-ins first and these symbols second. A list line carries its name in a padded
 * first column, which FunctionNameOfLine cuts out again; TemplateFor then turns such a name into
 * the text to insert and a caret offset. The table holds UTF-8 help texts, which become GBK when a
 * line is built.
 */
#include "formulaui/EditorSymbolTable.h"

#include <algorithm>
#include <cstring>

#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"

namespace formulaui {

namespace {

constexpr std::uint8_t kCatDraw = 4;
constexpr std::uint8_t kCatOperator = 9;
// Carried by the POLYLINE and DRAWLINE rows alone; their help texts describe both as joining bars
// that a condition picks out.
constexpr std::int32_t kAhead = kBuiltinLookAhead;

// The fields are name, look-ahead, least and greatest argument count, evaluator (null throughout),
// category and help. Line items and operators have counts of 0, so TemplateFor must recognise them
// by name. The help text up to its first line break is what the list shows, so a new row needs a
// short summary there. Names must contain no blank and stay within 15 bytes, or FunctionNameOfLine
// cannot recover them.
const BuiltinFunction kEditorSymbols[] = {
    {"DRAWTEXT", 0, 3, 3, nullptr, kCatDraw,
     "输出文字。\n用法：DRAWTEXT(CON,P,T)\n参数：CON、P可为变量或常数，T为字符串。\n"
     "说明：当CON不为0时，在P处输出文字T。例如，DRAWTEXT(CLOSE/REF(CLOSE,1)>=1.1,LOW,'涨停')。"},
    {"DRAWICON", 0, 3, 3, nullptr, kCatDraw,
     "输出图标。\n用法：DRAWICON(CON,P,T)\n参数：CON、P可为变量或常数，T为常数。\n"
     "说明：当CON不为0时，在P处输出图标T。T取值范围为1至15。例如，DRAWICON(CLOSE/REF(CLOSE,1)>=1.1,LOW,1)。"},
    {"DRAWBMP", 0, 3, 3, nullptr, kCatDraw,
     "输出图片。\n用法：DRAWBMP(CON,P,T)\n参数：CON、P可为变量或常数，T为字符串。\n"
     "说明：当CON不为0时，在P处输出图片T。由T指定的图片必须位于程序安装目录的cfg\\bmp目录下。"
     "例如，DRAWBMP(CLOSE/REF(CLOSE,1)>=1.1,LOW,'涨停.bmp')。"},
    {"DRAWBKBMP", 0, 2, 2, nullptr, kCatDraw,
     "设置背景图片。\n用法：DRAWBKBMP(CON,T)\n参数：CON可为变量或常数，T为字符串。\n"
     "说明：当可见的最后一周期CON不为0时，将图片T设置为背景。由T指定的图片必须位于程序安装目录的cfg\\bmp目录下。"
     "例如，DRAWBKBMP(CLOSE/REF(CLOSE,1)>=1.1,'涨停.bmp')。"},
    {"DRAWGBK", 0, 4, 4, nullptr, kCatDraw,
     "设置渐变背景色。\n用法：DRAWGBK(CON,C1,C2,D)\n参数：CON,C1,C2,D可为变量或常数。\n"
     "说明：当可见的最后一周期CON不为0时，以C1至C2的渐变色填充背景。D指定渐变方向，0表示从左到右，1表示从上到下。"
     "例如，DRAWGBK(CLOSE>OPEN,COLORRGB(255,0,0),COLORRGB(255,255,0),0)。"},
    {"DRAWNUMBER", 0, 4, 4, nullptr, kCatDraw,
     "输出数值。\n用法：DRAWNUMBER(CON,P,VALUE,D)\n参数：CON、P、VALUE、D可为变量或常数。\n"
     "说明：当CON不为0时，在P处输出数值VALUE，小数位数为D。例如，DRAWNUMBER(C>REF(C,1),H,C,1)。"},
    {"FILLRGN", 0, 3, 3, nullptr, kCatDraw,
     "区间填充。\n用法：FILLRGN(CON,P1,P2)\n参数：CON、P1、P2可为变量或常数。\n"
     "说明：当CON不为0时，填充P1、P2之间的区域。例如，FILLRGN(C>REF(C,1),L,H),COLORRED。"},
    {"PARTLINE", 0, 2, 2, nullptr, kCatDraw,
     "分段画线。\n用法：PARTLINE(CON,P)\n参数：CON、P可为变量或常数。\n"
     "说明：当CON不为0时，在P处画线。例如，PARTLINE(C>REF(C,1),C),COLORRED。"},
    {"POLYLINE", kAhead, 2, 2, nullptr, kCatDraw,
     "绘制折线。\n用法：POLYLINE(CON,P)\n参数：CON、P可为变量或常数。\n"
     "说明：以线段依次连接每一个CON不为0的周期，位置为P。例如，POLYLINE(H>=HHV(H,10),H),LINETHICK2,COLORRED。"},
    {"STICKLINE", 0, 5, 5, nullptr, kCatDraw,
     "绘制柱线。\n用法：STICKLINE(CON,P1,P2,W,E)\n参数：CON、P1、P2、W、E可为变量或常数。\n"
     "说明：当CON不为0时，在P1和P2之间画柱线。W为柱线宽度，4为标准值。E不为0时画空心柱。"
     "例如，STICKLINE(CLOSE>OPEN,CLOSE,OPEN,4,1)。"},
    {"DRAWLINE", kAhead, 5, 5, nullptr, kCatDraw,
     "绘制直线。\n用法：DRAWLINE(CON1,P1,CON2,P2,EXP)\n参数：CON1、P1、CON2、P2、EXP可为变量或常数。\n"
     "说明：当CON1不为0时，在P1画直线起点，当CON2不为0时,在P2画直线终点。EXP表示直线是否延长：0为不延长，1为延长。"},
    {"DRAWKLINE", 0, 4, 4, nullptr, kCatDraw,
     "绘制K线。\n用法：DRAWKLINE(H1,O1,L1,C1)\n参数：H1、O1、L1、C1可为变量或常数。\n"
     "说明：以H1为最高价、O1为开盘价、L1为最低价、C1为收盘价绘制K线。例如，DRAWKLINE(H,O,L,C)。"},
    {"DRAWBARLINE", 0, 4, 4, nullptr, kCatDraw,
     "绘制BAR线。\n用法：DRAWBARLINE(H1,O1,L1,C1)\n参数：H1、O1、L1、C1可为变量或常数。\n"
     "说明：以H1为最高价、O1为开盘价、L1为最低价、C1为收盘价绘制BAR线。例如，DRAWBARLINE(H,O,L,C)。"},
    {"DRAWSL", 0, 5, 5, nullptr, kCatDraw,
     "绘制斜线。\n用法：DRAWSL(CON,P,S,LEN,D)\n参数：CON、P、S、LEN、D可为变量或常数。\n"
     "说明：当CON不为0时，以P为起点绘制斜率为每周期变化S，长度为LEN周期的直线。LEN为0则直线无限延伸。"
     "D为绘制方向：0为向右，1为向左，2为双向。"},
    {"VERTLINE", 0, 1, 1, nullptr, kCatDraw,
     "绘制垂直线。\n用法：VERTLINE(CON)\n参数：CON可为变量或常数。\n说明：当CON不为0时绘制垂直线。"},
    {"ALIGN", 0, 0, 0, nullptr, kCatDraw,
     "水平对齐方式。\n用法：ALIGNX\n参数：X为常数。\n"
     "说明：用逗号隔开放置在DRAWTEXT、DRAWICON、DRAWBMP等语句之后，指定水平对齐方式。"
     "X为0表示左对齐，X为1表示中对齐，X为2表示右对齐。"},
    {"VALIGN", 0, 0, 0, nullptr, kCatDraw,
     "垂直对齐方式。\n用法：VALIGNX\n参数：X为常数。\n"
     "说明：用逗号隔开放置在DRAWTEXT、DRAWICON、DRAWBMP等语句之后，指定垂直对齐方式。"
     "X为0表示上对齐，X为1表示中对齐，X为2表示下对齐，X为3表示自动。"},
    {"FONTSIZE", 0, 0, 0, nullptr, kCatDraw,
     "字体大小。\n用法：FONTSIZEX\n参数：X为常数。\n"
     "说明：用逗号隔开放置在DRAWTEXT、DRAWNUMBER语句之后，指定字体大小。X取值范围为8至72。"},
    {"LINETHICK", 0, 0, 0, nullptr, kCatDraw,
     "输出线宽。\n用法：LINETHICKX\n参数：X为常数。\n"
     "说明：用逗号隔开放置在输出语句之后，设定指标线宽度，X可以为0至7，若设为0则表示不显示。"},
    {"CIRCLEDOT", 0, 0, 0, nullptr, kCatDraw,
     "小圆圈线。\n用法：CIRCLEDOT\n参数：无。\n说明：用逗号隔开放置在输出语句之后，将该输出绘制为小圆圈线。"},
    {"COLORSTICK", 0, 0, 0, nullptr, kCatDraw,
     "阴阳颜色柱线。\n用法：COLORSTICK\n参数：无。\n说明：用逗号隔开放置在输出语句之后，将该输出绘制为阴阳颜色柱线。"},
    {"CROSSDOT", 0, 0, 0, nullptr, kCatDraw,
     "斜叉线。\n用法：CROSSDOT\n参数：无。\n说明：用逗号隔开放置在输出语句之后，将该输出绘制为斜叉线。"},
    {"POINTDOT", 0, 0, 0, nullptr, kCatDraw,
     "点线。\n用法：POINTDOT\n参数：无。\n说明：用逗号隔开放置在输出语句之后，将该输出绘制为点线。"},
    {"STICK", 0, 0, 0, nullptr, kCatDraw,
     "柱线。\n用法：STICK\n参数：无。\n说明：用逗号隔开放置在输出语句之后，将该输出绘制为柱线。"},
    {"VOLSTICK", 0, 0, 0, nullptr, kCatDraw,
     "成交量柱线。\n用法：VOLSTICK\n参数：无。\n说明：用逗号隔开放置在输出语句之后，将该输出绘制为成交量柱线。"},
    {"REFLINE", 0, 0, 0, nullptr, kCatDraw,
     "设定指标参考线。\n用法：REFLINE:A,B,C...\n参数：A、B、C等均为常数。\n示例：REFLINE:-100,0,100;。"},
    {"PRECIS", 0, 0, 0, nullptr, kCatDraw,
     "指定数值的输出精度（小数位数）。\n用法：PRECISX\n参数：X为常数。\n"
     "说明：用逗号隔开放置在指标线语句之后，指定其小数位数，X可以为0至6，若设为0则表示不显示小数。"},
    {"COLOR", 0, 0, 0, nullptr, kCatDraw,
     "指定指标线的颜色。\n用法：COLORBBGGRR 或 COLORSYSCOLORX\n参数：BBGGRR、X为常数。\n"
     "说明：用逗号隔开放置在指标线语句之后，指定其颜色。BB、GG、RR分别表示蓝、绿和红的分量，"
     "取值范围均为16进制的00至FF。X代表系统颜色号，取值范围为0至63。"},
    {"()", 0, 0, 0, nullptr, kCatOperator, "括号。\n说明：使用括号可改变运算次序。"},
    {"+", 0, 0, 0, nullptr, kCatOperator, "加（正）。\n说明：进行加法运算或定义一个正数。"},
    {"-", 0, 0, 0, nullptr, kCatOperator, "减（负）。\n说明：进行减法运算或定义一个负数。"},
    {"*", 0, 0, 0, nullptr, kCatOperator, "乘。\n说明：进行乘法运算。"},
    {"/", 0, 0, 0, nullptr, kCatOperator, "除。\n说明：进行除法运算。"},
    {"<", 0, 0, 0, nullptr, kCatOperator, "小于。\n说明：判断是否小于。"},
    {">", 0, 0, 0, nullptr, kCatOperator, "大于。\n说明：判断是否大于。"},
    {"<=", 0, 0, 0, nullptr, kCatOperator, "小于等于。\n说明：判断是否小于等于。"},
    {">=", 0, 0, 0, nullptr, kCatOperator, "大于等于。\n说明：判断是否大于等于。"},
    {"=", 0, 0, 0, nullptr, kCatOperator, "相等。\n说明：判断是否相等。"},
    {"<>", 0, 0, 0, nullptr, kCatOperator, "不等。\n说明：判断是否不等。"},
    {"AND", 0, 0, 0, nullptr, kCatOperator, "逻辑与。\n说明：X AND Y，当X、Y均不为0时返回1，否则返回0。"},
    {"OR", 0, 0, 0, nullptr, kCatOperator, "逻辑或。\n说明：X OR Y，当X不为0或Y不为0时返回1，否则返回0。"},
    {"{}", 0, 0, 0, nullptr, kCatOperator,
     "添加注释。\n说明：在公式中添加注释，便于理解公式内容。\n示例：MA(C,5);{5日均线}。"},
    {"\"\"", 0, 0, 0, nullptr, kCatOperator,
     "跨品种引用数据。\n说明：引用其它品种的数据。\n"
     "示例：\"010008$CLOSE\"，引用沪铜8月的收盘价；\"EURUSD$HIGH\"，引用欧元美元的最高价；"
     "\"SH000001$LOW\"，引用上证指数的最低价；\"SZ399001$VOL\"，引用深证成指的成交量。"},
};
// The header states this count too, so a new row means changing both.
static_assert(std::size(kEditorSymbols) == 43);

// The position is the category number: kCatDraw (4) lands on "绘图" and kCatOperator (9) on "运算符".
// Reordering the names would relabel the entries without moving them.
constexpr const char* kCategoryNames[kFunctionCategoryCount] = {"全部", "行情", "算术", "数学",   "绘图", "时间",
                                                                "逻辑", "统计", "引用", "运算符", "其它"};

bool SameName(const std::string& a, const char* b) { return platform::GbkEqualsNoCase(a, b); }

// Pads the name to 16 bytes so the summaries start in one column: "DRAWTEXT" gets 8 blanks. A name
// of 16 bytes or more would get none, and FunctionNameOfLine needs that blank to find where the
// name ends.
std::string ListLine(const BuiltinFunction& f) {
  std::string line = f.name;
  if (line.size() < 16) line.append(16 - line.size(), ' ');
  // Converted before cutting, so the limit of 47 counts GBK bytes. A help text without a line
  // break is taken whole, because find then returns npos.
  const std::string help = platform::Utf8ToGbk(f.help ? f.help : "");
  line += platform::GbkTruncate(std::string_view(help).substr(0, help.find('\n')), 47);
  return line;
}

}  // namespace

const char* FunctionCategoryName(int category) {
  // A number outside 0 to 10 gives an empty string, not null, so the result can be used as text
  // without a check.
  return category >= 0 && category < kFunctionCategoryCount ? kCategoryNames[category] : "";
}

std::uint32_t EditorSymbolCount() { return static_cast<std::uint32_t>(std::size(kEditorSymbols)); }

// The index is not checked here and must be below EditorSymbolCount(). The reference points into
// the constant table and stays valid.
const BuiltinFunction& EditorSymbolAt(std::uint32_t index) { return kEditorSymbols[index]; }

// A built-in hides an editor symbol of the same name. `out` must not be null, since a match among
// the symbols is copied through it.
bool FindFormulaSymbol(const std::string& name, BuiltinFunction* out) {
  if (FindBuiltinFunction(name.c_str(), out)) return true;
  for (const BuiltinFunction& f : kEditorSymbols) {
    if (SameName(name, f.name)) {
      *out = f;
      return true;
    }
  }
  return false;
}

std::vector<std::string> FunctionListLines(int category) {
  std::vector<std::string> lines;
  BuiltinFunction f{};
  // The walk ends when GetBuiltinFunction returns false, so the number of built-ins is not needed
  // here.
  for (std::uint32_t i = 0; GetBuiltinFunction(i, &f); ++i)
    if (category == 0 || f.category == category) lines.push_back(ListLine(f));
  for (const BuiltinFunction& s : kEditorSymbols)
    if (category == 0 || s.category == category) lines.push_back(ListLine(s));
  // The list sorts its lines ignoring letter case.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    // Folding serves the comparison alone; the lines keep their own letter case. Lines that fold
    // alike keep their order, built-ins before symbols, because the sort is stable.
    return platform::GbkFoldCase(a) < platform::GbkFoldCase(b);
  });
  return lines;
}

// Undoes ListLine: "DRAWTEXT" followed by blanks and its summary gives "DRAWTEXT". A line without
// a blank is taken whole and then cut to 15 bytes.
std::string FunctionNameOfLine(const std::string& line) {
  const std::string name = line.substr(0, line.find(' '));
  return name.substr(0, 15);
}

namespace {

// Unused name places are null and TemplateFor skips them. The row of line items fills all 12
// places, so a further name there needs a larger array.
struct TemplateRow {
  const char* names[12];
  const char* pattern;
};

// The first row that names the entry wins; '#' moves the caret left.
const TemplateRow kTemplates[] = {
    {{"DRAWBMP", "DRAWTEXT"}, "%s(,,'')#####"},
    {{"ISCONTRACT", "ISSTOCK"}, "%s('')##"},
    {{"DRAWICON", "FILLRGN"}, "%s(,,)###"},
    {{"DRAWBKBMP"}, "%s(,'')####"},
    {{"PARTLINE", "POLYLINE"}, "%s(,)##"},
    {{"DRAWGBK", "DRAWNUMBER", "DRAWKLINE", "DRAWBARLINE"}, "%s(,,,)####"},
    {{"STICKLINE", "DRAWLINE", "DRAWSL"}, "%s(,,,,)#####"},
    {{"ALIGN", "VALIGN", "LINETHICK", "CIRCLEDOT", "COLORSTICK", "CROSSDOT", "POINTDOT", "STICK", "VOLSTICK", "PRECIS",
      "COLOR", "FONTSIZE"},
     ",%s"},
};
constexpr const char* kOperators[] = {"+", "-", "*", "/", "<", ">", "<=", ">=", "=", "<>"};

// Expands the pattern itself, without printf. "%s(,,'')#####" with DRAWTEXT gives "DRAWTEXT(,,'')"
// and caretBack 5, which puts the caret right after the opening bracket.
InsertTemplate Fill(const std::string& pattern, const std::string& name) {
  InsertTemplate t;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%s") == 0) {
      t.text += name;
      // Together with the loop's own step this passes both characters of "%s".
      ++i;
    } else if (pattern[i] == '#') {
      ++t.caretBack;
    } else {
      t.text += pattern[i];
    }
  }
  return t;
}

}  // namespace

// Goes from the particular to the general: named rows, operators, punctuation, then the argument
// count. The named rows must come first, because line items such as COLOR have a count of 0 and
// would otherwise lose their leading comma. The text keeps the spelling passed in, so "color"
// gives ",color".
InsertTemplate TemplateFor(const std::string& name, int maxArgs) {
  for (const TemplateRow& row : kTemplates)
    for (const char* n : row.names)
      if (n && SameName(name, n)) return Fill(row.pattern, name);
  for (const char* op : kOperators)
    if (name == op) return Fill("%s", name);
  if (name == "()" || name == "{}") return Fill("%s#", name);
  // The name is left out, since the pattern already has the quotes. Two steps back from the end of
  // "$" in quotes puts the caret before the dollar sign, where the code of the instrument goes.
  if (name == "\"\"") return Fill("\"$\"##", "");
  if (SameName(name, "AND") || SameName(name, "OR")) return Fill(" %s ", name);
  if (SameName(name, "REFLINE")) return Fill("%s:;#", name);
  // MAX and MIN get the two-argument form whatever count is passed.
  if (maxArgs == 2 || SameName(name, "MAX") || SameName(name, "MIN")) return Fill("%s(,)##", name);
  if (maxArgs == 0) return Fill("%s", name);
  if (maxArgs == 3) return Fill("%s(,,)###", name);
  // Whatever is left, such as one argument or more than three, gets empty brackets with the caret
  // between them.
  return Fill("%s()#", name);
}

}  // namespace formulaui
