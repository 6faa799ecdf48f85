// The compiler's error texts (UTF-8 here, stored on the indicator as GBK, at
// most 63 bytes). One constant per text so each is written once.
#pragma once

namespace formula::msg {

inline constexpr const char kEmptyFormula[] = "指标公式不能为空。";
inline constexpr const char kOutOfMemory[] = "内存不足。";
// Raised by SyntaxOf with position 0 and length 0, because a drawing kind without a syntax row has
// no place in the formula text to point at.
inline constexpr const char kInternal[] = "内部错误。";
// ALIGN and VALIGN also use this text when no digit follows the word; LINETHICK and FONTSIZE have
// their own.
inline constexpr const char kSyntax[] = "语法错误。";
// The 15 repeats kMaxNameLength in CompileState.h, so the text and the constant have to change
// together.
inline constexpr const char kNameTooLong[] = "变量名太长，名称最长为 15 个字符。";
inline constexpr const char kRefLineTwice[] = "参考线重复定义。";
inline constexpr const char kNameIsParam[] = "变量名称与参数名称重复，请使用其它名称。";
inline constexpr const char kNameIsVariable[] = "变量名称与已有变量相同，请使用其它名称。";
inline constexpr const char kEmptyRightSide[] = "变量的表达式不能为空。";
// Covers a drawing item that exists but that the statement's kind does not take, such as FONTSIZE
// on a STICKLINE, as well as an unknown word.
inline constexpr const char kUnknownItem[] = "控制符不可识别或不可在此使用。";
inline constexpr const char kBadChar[] = "错误字符。";
inline constexpr const char kBadColour[] = "颜色值格式不正确。";
inline constexpr const char kBadNumber[] = "语法错误，数值格式不正确。";
inline constexpr const char kNumberTooLong[] = "数值太长。";
inline constexpr const char kMisusedOperator[] = "运算符使用有误。";
inline constexpr const char kUndefined[] = "变量未定义。";
inline constexpr const char kNoClosingQuote[] = "缺少对应的 ' 。";
// ParseTextArgument raises this for a string without its closing quote, at the end of the text
// with length 0.
inline constexpr const char kUnexpectedEnd[] = "表达式意外结束。";
inline constexpr const char kUnbalanced[] = "括号不匹配。";
inline constexpr const char kRefLineNeedsNumber[] = "设置参考线时必须使用数值。";
inline constexpr const char kUnknownFunction[] = "不支持此函数。";
inline constexpr const char kDrawInExpression[] = "绘图函数应单独使用，且不能有名称。";
// 31 full-width characters make 62 bytes in GBK, so neither this text nor kFunctionIsParam has
// room for one more Chinese character.
inline constexpr const char kFunctionIsVariable[] = "由于已定义了同名的变量，此函数不再可用。请更改同名变量的名称。";
inline constexpr const char kFunctionIsParam[] = "由于已定义了同名的参数，此函数不再可用。请更改同名参数的名称。";
inline constexpr const char kTooFewArgs[] = "函数缺少参数。";
inline constexpr const char kTooManyArgs[] = "函数参数过多。";
// The 32 repeats kMaxCallDepth in CompileState.h; change both together.
inline constexpr const char kCallsTooDeep[] = "函数嵌套太深，最多 32 层。";
// Cross-instrument references.
inline constexpr const char kRefNoClosingQuote[] = "语法错误，无与之匹配的 \" 。";
inline constexpr const char kRefNoDollar[] = "语法错误，目前仅支持跨品种数据调用。";
inline constexpr const char kRefNoCode[] = "语法错误，请指定需要引用数据的品种代码。";
inline constexpr const char kRefCodeTooLong[] = "语法错误，品种代码太长。";
inline constexpr const char kRefNoInstrument[] = "错误，指定的品种不存在。";
inline constexpr const char kRefNoType[] = "语法错误，请指定需要引用的数据类型。";
inline constexpr const char kRefUnknownType[] = "语法错误，指定的数据类型不存在。";
inline constexpr const char kRefTypeTakesArgs[] = "语法错误，数据类型不可引用。";
// Drawing statements.
inline constexpr const char kNeedString[] = "此处应使用字符串。";
inline constexpr const char kEmptyText[] = "文字不能为空。";
inline constexpr const char kEmptyPicture[] = "图片路径不能为空。";
inline constexpr const char kTextTooLong[] = "文字长度不能超过256（128个汉字）。";
inline constexpr const char kPictureTooLong[] = "图片路径长度不能超过 256。";
inline constexpr const char kIconNotInteger[] = "此处需要十进制整数，取值范围 1 - 14 。";
inline constexpr const char kIconTooLong[] = "数值太长。此处取值范围为 1 - 14 。";
// Serves two cases in ParseItemNumber: a character that is not a digit, as in ALIGN1X, and a
// number outside the range, as in ALIGN3.
inline constexpr const char kAlignNotInteger[] = "此处需要十进制整数，取值范围 0 - 2 。";
inline constexpr const char kAlignTooLong[] = "数值太长。此处取值范围为 0 - 2 。";
inline constexpr const char kValignNotInteger[] = "此处需要十进制整数，取值范围 0 - 3 。";
inline constexpr const char kValignTooLong[] = "数值太长。此处取值范围为 0 - 3 。";
// Of the three LINETHICK texts, this one is for a missing number, the next for LINETHICK2X or
// LINETHICK9, and the last for more than ten digits.
inline constexpr const char kThickNoDigit[] = "语法错误。此处需要十进制整数，取值范围 0 - 7 。";
inline constexpr const char kThickNotInteger[] = "此处需要十进制整数，取值范围 0 - 7 。";
inline constexpr const char kThickTooLong[] = "数值太长。此处取值范围为 0 - 7 。";
inline constexpr const char kFontNoDigit[] = "语法错误。此处需要十进制整数，取值范围 8 - 72 。";
inline constexpr const char kFontNotInteger[] = "此处需要十进制整数，取值范围 8 - 72 。";
inline constexpr const char kFontTooLong[] = "数值太长。此处取值范围为 8 - 72 。";

}  // namespace formula::msg
