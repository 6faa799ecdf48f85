/*
 * Holds the table of built-in formula functions and answers lookups by position or by name. The
 * lookups by name end in one halving search, Find, which compares names through CompareNoCase and
 * relies on the table being sorted in exactly that order. The variants that take a length first
 * copy the text into a 16-byte buffer through CopyName, so a name cut from the middle of a formula
 * needs no terminator of its own. Callers receive copies of records or bare evaluator pointers,
 * while the table itself is constant and never changes.
 */
#include "formula/BuiltinFunctionTable.h"

#include <cstring>

#include "formula/BuiltinEvaluators.h"

namespace {

// Categories of the function dialog.
enum : std::uint8_t {
  // The numbers are stored in each record's category byte and leave this file through it, so
  // changing one regroups functions for whoever reads the record.
  kCatQuote = 1,
  kCatArith = 2,
  kCatMath = 3,
  // COLORRGB is the one entry in this group.
  kCatDraw = 4,
  kCatTime = 5,
  // Holds more than NOT and IF: the bar tests such as ISUP and ISLASTBAR, the crossings and
  // VALUEWHEN are grouped here too.
  kCatLogic = 6,
  // SAR, SAR_KALO and ZIG sit here beside the deviations and variances.
  kCatStat = 7,
  kCatRefer = 8,
  // The value jumps from 8 to 10, so the numbers are not a gapless range and cannot serve as an
  // array index without allowing for the hole.
  kCatOther = 10,
};

// For FILTER, SAR and SAR_KALO: the look-ahead bit alone, 0x2.
constexpr std::int32_t kAhead = kBuiltinLookAhead;
// For BACKSET, REFX and ZIG: 0x2 | 0x1 = 0x3. The look-ahead bit is included, so a test of that
// bit alone catches these three as well as the kAhead entries.
constexpr std::int32_t kFuture = kBuiltinLookAhead | kBuiltinFutureMark;

// Sorted by name ignoring case; the halving search relies on it.
const BuiltinFunction kBuiltinFunctionTable[] = {
    {"ABS", 0, 1, 1, BuiltinAbs, kCatArith,
     "求绝对值。\n用法：ABS(X)\n参数：X可为变量或常数。\n示例：ABS(-17)返回17。"},
    {"ACOS", 0, 1, 1, BuiltinAcos, kCatMath,
     "求反余弦值。\n用法：ACOS(X)\n参数：X可为变量或常数，取值范围-1至1。\n返回值：以弧度表示的角度。"},
    {"AMOUNT", 0, 0, 0, BuiltinAmount, kCatQuote, "求持仓量（期货）或成交金额（股票）。\n用法：AMOUNT\n参数：无。"},
    {"ASIN", 0, 1, 1, BuiltinAsin, kCatMath,
     "求反正弦值。\n用法：ASIN(X)\n参数：X可为变量或常数，取值范围-1至1。\n返回值：以弧度表示的角度。"},
    {"ATAN", 0, 1, 1, BuiltinAtan, kCatMath,
     "求反正切值。\n用法：ATAN(X)\n参数：X可为变量或常数。\n返回值：以弧度表示的角度。"},
    {"AVEDEV", 0, 2, 2, BuiltinAvedev, kCatStat,
     "求平均绝对偏差。\n用法：AVEDEV(X,N)\n参数：X为变量，N为常数。\n说明：计算X最近N周期的平均绝对偏差。"},
    {"BACKSET", kFuture, 2, 2, BuiltinBackset, kCatRefer,
     "逆向赋值。注意：此函数为未来函数。\n用法：BACKSET(X,N)"
     "\n参数：X为条件，N为周期数。\n说明：若X非0，则将当前位置到N周期前的数值设为1。"},
    {"BARPOS", 0, 0, 0, BuiltinBarPos, kCatTime,
     "求当前周期的位置。\n用法：BARPOS\n参数：无。\n返回值：第一个周期为1。"},
    {"BARSCOUNT", 0, 0, 1, BuiltinBarsCount, kCatRefer,
     "求到当前周期为止有效的周期数。\n用法：BARSCOUNT或BARSCOUNT(X)\n参数：X可省略。\n返回值：总周期数。"},
    {"BARSLAST", 0, 1, 1, BuiltinBarsLast, kCatRefer,
     "求上一次条件成立到当前的周期数。\n用法：BARSLAST(X)\n参数：X为条件。\n示例：BARSLAST(CLOSE>OPEN)"
     "表示上一根阳线到当前的周期数。"},
    {"BARSSINCE", 0, 1, 1, BuiltinBarsSince, kCatRefer,
     "求第一次条件成立到当前的周期数，如返回0表示条件从未成立。\n用法：BARSSINCE(X)\n参数：X为条件。"},
    {"BARSTATUS", 0, 0, 0, BuiltinBarStatus, kCatTime,
     "求当前周期的位置状态。\n用法：BARSTATUS\n参数：无。\n返回值：1为第一个周期，2为最后一个周期，0为其它。"},
    {"BETWEEN", 0, 3, 3, BuiltinBetween, kCatLogic,
     "求是否介于两个数之间。\n用法：BETWEEN(A,B,C)"
     "\n参数：A、B、C可为变量或常数。\n说明：A介于B和C之间（含边界）时返回1，否则返回0。"},
    {"C", 0, 0, 0, BuiltinClose, kCatQuote, "求收盘价。\n用法：C\n参数：无。\n说明：同CLOSE。"},
    {"CEILING", 0, 1, 1, BuiltinCeiling, kCatArith,
     "向上取整函数。\n用法：CEILING(X)\n参数：X可为变量或常数。\n示例：CEILING(12.3)返回13，CEILING(-2.8)返回-2。"},
    {"CLOSE", 0, 0, 0, BuiltinClose, kCatQuote, "求收盘价。\n用法：CLOSE\n参数：无。\n说明：同C。"},
    {"COLORRGB", 0, 3, 3, BuiltinColorRgb, kCatDraw,
     "计算颜色值。\n用法：COLORRGB(R,G,B)\n参数：R、G、B分别为红、绿、蓝分量，取值0至255。\n示例：COLORRGB(255,0,0)"
     "返回红色。"},
    {"COS", 0, 1, 1, BuiltinCos, kCatMath, "求余弦值。\n用法：COS(X)\n参数：X为以弧度表示的角度。"},
    {"COUNT", 0, 2, 2, BuiltinCount, kCatRefer,
     "求满足条件的周期数。\n用法：COUNT(X,N)"
     "\n参数：X为条件，N为常数（建议小于1024，否则将计算缓慢）。\n说明：统计最近N周期中X成立的周期数，N为0则从第一个周"
     "期开始统计。"},
    {"CROSS", 0, 2, 2, BuiltinCross, kCatLogic,
     "判断是否交叉。\n用法：CROSS(A,B)\n参数：A、B为变量。\n说明：A从下方向上穿过B时返回1，否则返回0。"},
    {"CURRENTDATE", 0, 0, 0, BuiltinCurrentDate, kCatTime,
     "求当前（计算时）的年月日。\n用法：CURRENTDATE\n参数：无。\n返回值：（年-1900）×10000+月×100+日。"},
    {"CURRENTTIME", 0, 0, 0, BuiltinCurrentTime, kCatTime,
     "求当前（计算时）的时分秒。\n用法：CURRENTTIME\n参数：无。\n返回值：时×10000+分×100+秒。"},
    {"DATACOUNT", 0, 0, 0, BuiltinDataCount, kCatRefer, "求总周期数。\n用法：DATACOUNT\n参数：无。"},
    {"DATAPERIOD", 0, 0, 0, BuiltinDataPeriod, kCatOther,
     "取当前周期。\n用法：DATAPERIOD\n参数：无。\n返回值：1为1分、2为5分、3为15分、4为30分、5为60分、6为日、7为周、8为"
     "月、9为年、10为多日、11为多分。"},
    {"DATE", 0, 0, 0, BuiltinDate, kCatTime,
     "求当前周期的年月日。\n用法：DATE\n参数：无。\n返回值：（年-1900）×10000+月×100+日，如2006年1月2日为1060102。"},
    {"DAY", 0, 0, 0, BuiltinDay, kCatTime, "求当前周期的日期。\n用法：DAY\n参数：无。\n返回值：1至31。"},
    {"DEVSQ", 0, 2, 2, BuiltinDevsq, kCatStat,
     "求数据偏差平方和。\n用法：DEVSQ(X,N)\n参数：X为变量，N为常数。\n说明：计算X最近N周期的数据偏差平方和。"},
    {"DMA", 0, 2, 2, BuiltinDma, kCatRefer,
     "求动态移动平均。\n用法：DMA(X,A)\n参数：X为变量，A为权重，取值0至1。\n说明：Y=A×X+(1-A)×Y'，Y'为上一周期的值。"},
    {"EMA", 0, 2, 2, BuiltinEma, kCatRefer,
     "求指数平滑移动平均。\n用法：EMA(X,N)\n参数：X为变量，N为常数。\n说明：Y=(2×X+(N-1)×Y')/"
     "(N+1)，Y'为上一周期的值。"},
    {"EMA2", 0, 2, 2, BuiltinWma, kCatRefer,
     "求加权移动平均。\n用法：EMA2(X,N)\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n说明：同WMA。"},
    {"EXP", 0, 1, 1, BuiltinExp, kCatMath, "求指数。\n用法：EXP(X)\n参数：X可为变量或常数。\n返回值：e的X次幂。"},
    {"FILTER", kAhead, 2, 2, BuiltinFilter, kCatRefer,
     "信号过滤。\n用法：FILTER(X,N)\n参数：X为条件，N为周期数。\n说明：X成立后，将其后N周期内的信号置0。"},
    {"FLOOR", 0, 1, 1, BuiltinFloor, kCatArith,
     "向下取整函数。\n用法：FLOOR(X)\n参数：X可为变量或常数。\n示例：FLOOR(12.3)返回12，FLOOR(-2.8)返回-3。"},
    {"FRACPART", 0, 1, 1, BuiltinFracPart, kCatArith,
     "取小数部分。\n用法：FRACPART(X)\n参数：X可为变量或常数。\n示例：FRACPART(12.3)返回0.3，FRACPART(-2.8)返回-0.8。"},
    {"H", 0, 0, 0, BuiltinHigh, kCatQuote, "求最高价。\n用法：H\n参数：无。\n说明：同HIGH。"},
    {"HHV", 0, 2, 2, BuiltinHhv, kCatRefer,
     "求最高值。\n用法：HHV(X,N)"
     "\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n说明：求X最近N周期的最高值，N为0则从第一个周期开始"
     "。"},
    {"HIGH", 0, 0, 0, BuiltinHigh, kCatQuote, "求最高价。\n用法：HIGH\n参数：无。\n说明：同H。"},
    {"HOUR", 0, 0, 0, BuiltinHour, kCatTime, "求当前周期的小时数。\n用法：HOUR\n参数：无。\n返回值：0至23。"},
    {"IF", 0, 3, 3, BuiltinIf, kCatLogic,
     "条件取值函数。\n用法：IF(X,A,B)\n参数：X为条件，A、B可为变量或常数。\n说明：X不为0时返回A，否则返回B。"},
    {"IFELSE", 0, 3, 3, BuiltinIf, kCatLogic,
     "条件取值函数。\n用法：IFELSE(X,A,B)\n参数：X为条件，A、B可为变量或常数。\n说明：X不为0时返回A，否则返回B。"},
    {"INTPART", 0, 1, 1, BuiltinIntPart, kCatArith,
     "取整函数。\n用法：INTPART(X)\n参数：X可为变量或常数。\n示例：INTPART(12.3)返回12，INTPART(-2.8)返回-2。"},
    {"ISCONTRACT", 0, 1, 1, BuiltinIsStock, kCatOther,
     "当前是否为指定的品种。\n用法：ISCONTRACT('X')\n参数：X为品种代码或其字母部分。\n示例：ISCONTRACT('CU')"
     "在CU1009上返回1。"},
    {"ISDOWN", 0, 0, 0, BuiltinIsDown, kCatLogic,
     "当前周期是否收阴。\n用法：ISDOWN\n参数：无。\n返回值：收盘价小于开盘价时返回1，否则返回0。"},
    {"ISEQUAL", 0, 0, 0, BuiltinIsEqual, kCatLogic,
     "当前周期是否平盘。\n用法：ISEQUAL\n参数：无。\n返回值：收盘价等于开盘价时返回1，否则返回0。"},
    {"ISLASTBAR", 0, 0, 0, BuiltinIsLastBar, kCatLogic,
     "当前周期是否最后一个周期。\n用法：ISLASTBAR\n参数：无。\n返回值：最后一个周期返回1，否则返回0。"},
    {"ISLASTPERIOD", 0, 0, 0, BuiltinIsLastBar, kCatLogic,
     "当前周期是否最后一个周期，同ISLASTBAR。\n用法：ISLASTPERIOD\n参数：无。\n返回值：最后一个周期返回1，否则返回0。"},
    {"ISSTOCK", 0, 1, 1, BuiltinIsStock, kCatOther,
     "当前是否为指定的品种。\n用法：ISSTOCK('X')\n参数：X为品种代码或其字母部分。\n示例：ISSTOCK('600100')"
     "在600100上返回1。"},
    {"ISUP", 0, 0, 0, BuiltinIsUp, kCatLogic,
     "当前周期是否收阳。\n用法：ISUP\n参数：无。\n返回值：收盘价大于开盘价时返回1，否则返回0。"},
    {"L", 0, 0, 0, BuiltinLow, kCatQuote, "求最低价。\n用法：L\n参数：无。\n说明：同LOW。"},
    {"LLV", 0, 2, 2, BuiltinLlv, kCatRefer,
     "求最低值。\n用法：LLV(X,N)"
     "\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n说明：求X最近N周期的最低值，N为0则从第一个周期开始"
     "。"},
    {"LN", 0, 1, 1, BuiltinLn, kCatMath,
     "求自然对数。\n用法：LN(X)\n参数：X为大于0的变量或常数。\n说明：X不大于0时返回0。"},
    {"LOG", 0, 1, 1, BuiltinLog, kCatMath,
     "求以10为底的对数。\n用法：LOG(X)\n参数：X为大于0的变量或常数。\n示例：LOG(100)返回2。"},
    {"LONGCROSS", 0, 3, 3, BuiltinLongCross, kCatLogic,
     "维持交叉函数。\n用法：LONGCROSS(A,B,N)"
     "\n参数：A、B为变量，N为常数。\n说明：A在N周期内都小于等于B，本周期A从下方向上穿过B时返回1，否则返回0。"},
    {"LOW", 0, 0, 0, BuiltinLow, kCatQuote, "求最低价。\n用法：LOW\n参数：无。\n说明：同L。"},
    {"MA", 0, 2, 2, BuiltinMa, kCatRefer,
     "求简单移动平均。\n用法：MA(X,N)"
     "\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n说明：计算X最近N周期的简单移动平均，若N为0则从第一个"
     "有效周期开始计算。"},
    {"MAX", 0, 2, 16, BuiltinMax, kCatArith,
     "求最大值。\n用法：MAX(A,B,...)\n参数：2至16个变量或常数。\n示例：MAX(CLOSE,OPEN)返回开盘价和收盘价中的较大值。"},
    {"MIN", 0, 2, 16, BuiltinMin, kCatArith,
     "求最小值。\n用法：MIN(A,B,...)\n参数：2至16个变量或常数。\n示例：MIN(CLOSE,OPEN)返回开盘价和收盘价中的较小值。"},
    {"MINUTE", 0, 0, 0, BuiltinMinute, kCatTime, "求当前周期的分钟数。\n用法：MINUTE\n参数：无。\n返回值：0至59。"},
    {"MOD", 0, 2, 2, BuiltinMod, kCatArith,
     "求模（求余）。\n用法：MOD(A,B)\n参数：A、B可为变量或常数。\n说明：余数的符号与A相同，B为0时返回0。\n示例：MOD(13,"
     "10)返回3。"},
    {"MONTH", 0, 0, 0, BuiltinMonth, kCatTime, "求当前周期的月份。\n用法：MONTH\n参数：无。\n返回值：1至12。"},
    {"NOT", 0, 1, 1, BuiltinNot, kCatLogic,
     "求逻辑非（逻辑取反）。\n用法：NOT(X)\n参数：X为条件。\n返回值：X为0时返回1，否则返回0。"},
    {"O", 0, 0, 0, BuiltinOpen, kCatQuote, "求开盘价。\n用法：O\n参数：无。\n说明：同OPEN。"},
    {"OPEN", 0, 0, 0, BuiltinOpen, kCatQuote, "求开盘价。\n用法：OPEN\n参数：无。\n说明：同O。"},
    {"POW", 0, 2, 2, BuiltinPow, kCatMath,
     "求幂。\n用法：POW(A,B)\n参数：A、B可为变量或常数。\n说明：A为0且B小于0时返回0。\n示例：POW(2,3)返回8。"},
    {"RANGE", 0, 3, 3, BuiltinRange, kCatLogic,
     "范围判断。\n用法：RANGE(A,B,C)\n参数：A、B、C可为变量或常数。\n说明：B≤A≤C时返回1，否则返回0。"},
    {"REF", 0, 2, 2, BuiltinRef, kCatRefer,
     "向前引用。\n用法：REF(X,N)\n参数：X为变量，N为周期数。\n说明：引用N周期前的X值。\n示例：REF(CLOSE,1)"
     "表示上一周期的收盘价。"},
    {"REFX", kFuture, 2, 2, BuiltinRefx, kCatRefer,
     "向后引用。注意：此函数为未来函数。\n用法：REFX(X,N)\n参数：X为变量，N为周期数。\n说明：引用N周期后的X值。"},
    {"REVERSE", 0, 1, 1, BuiltinReverse, kCatArith,
     "求相反数。\n用法：REVERSE(X)\n参数：X可为变量或常数。\n示例：REVERSE(8)返回-8。"},
    {"SAR", kAhead, 3, 3, BuiltinSar, kCatStat,
     "抛物转向。\n用法：SAR(N,S,M)\n参数：N为周期数，S为步长，M为极限值（S、M为百分数）。\n示例：SAR(10,2,20)。"},
    {"SAR_KALO", kAhead, 3, 3, BuiltinSarKalo, kCatStat,
     "抛物转向（传统算法）。\n用法：SAR_KALO(N,S,M)\n参数：N为周期数，S为步长，M为极限值（S、M为百分数）。\n示例：SAR_"
     "KALO(10,2,20)。"},
    {"SETTLE", 0, 0, 0, BuiltinSettle, kCatQuote, "求结算价。\n用法：SETTLE\n参数：无。\n说明：无结算价时返回0。"},
    {"SGN", 0, 1, 1, BuiltinSgn, kCatArith,
     "正负判断。\n用法：SGN(X)\n参数：X可为变量或常数。\n返回值：X大于0返回1，等于0返回0，小于0返回-1。"},
    {"SIN", 0, 1, 1, BuiltinSin, kCatMath, "求正弦值。\n用法：SIN(X)\n参数：X为以弧度表示的角度。"},
    {"SMA", 0, 3, 3, BuiltinSma, kCatRefer,
     "求移动平均。\n用法：SMA(X,N,M)\n参数：X为变量，N为周期数，M为权重。\n说明：Y=(M×X+(N-M)×Y')/"
     "N，Y'为上一周期的值。"},
    {"SQRT", 0, 1, 1, BuiltinSqrt, kCatMath,
     "求平方根（开平方）。\n用法：SQRT(X)\n参数：X为大于0的变量或常数。\n说明：X不大于0时返回0。"},
    {"STD", 0, 2, 2, BuiltinStd, kCatStat,
     "求估算标准差。\n用法：STD(X,N)\n参数：X为变量，N为常数。\n说明：计算X最近N周期的估算标准差。"},
    {"STDP", 0, 2, 2, BuiltinStdp, kCatStat,
     "求总体标准差。\n用法：STDP(X,N)\n参数：X为变量，N为常数。\n说明：计算X最近N周期的总体标准差。"},
    {"STKTYPE", 0, 0, 0, BuiltinStkType, kCatOther,
     "取市场类型。\n用法：STKTYPE\n参数：无。\n返回值：0为国内股票指数、1为国内股票、6为外汇、7为国内期货、5为其它。"},
    {"SUM", 0, 2, 2, BuiltinSum, kCatRefer,
     "求和。\n用法：SUM(X,N)"
     "\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n说明：求X最近N周期的和，N为0则从第一个周期开始累加"
     "。"},
    {"T0TOTIME", 0, 1, 1, BuiltinT0ToTime, kCatTime,
     "秒数转换为时间。\n用法：T0TOTIME(X)\n参数：X为自0点以来的秒数。\n示例：T0TOTIME(3661)返回10101。"},
    {"TAN", 0, 1, 1, BuiltinTan, kCatMath, "求正切值。\n用法：TAN(X)\n参数：X为以弧度表示的角度。"},
    {"TIME", 0, 0, 0, BuiltinTime, kCatTime,
     "求当前周期的时分秒。\n用法：TIME\n参数：无。\n返回值：时×10000+分×100+秒，如13:01为130100。"},
    {"TIME0", 0, 0, 0, BuiltinTime0, kCatTime,
     "求当前周期自该日0点以来的秒数。\n用法：TIME0\n参数：无。\n示例：13:01返回46860。"},
    {"TIMETOT0", 0, 1, 1, BuiltinTimeToT0, kCatTime,
     "时间转换为秒数。\n用法：TIMETOT0(X)\n参数：X为时×10000+分×100+秒形式的时间。\n示例：TIMETOT0(10101)返回3661。"},
    {"V", 0, 0, 0, BuiltinVol, kCatQuote, "求成交量。\n用法：V\n参数：无。\n说明：同VOL。"},
    {"VALUEWHEN", 0, 2, 2, BuiltinValueWhen, kCatLogic,
     "条件更新函数。\n用法：VALUEWHEN(X,A)"
     "\n参数：X为条件，A为变量。\n说明：X成立时取A的当前值，否则取上一次X成立时A的值。"},
    {"VAR", 0, 2, 2, BuiltinVar, kCatStat,
     "求估算样本方差。\n用法：VAR(X,N)\n参数：X为变量，N为常数。\n说明：计算X最近N周期的估算样本方差。"},
    {"VARP", 0, 2, 2, BuiltinVarp, kCatStat,
     "求总体样本方差。\n用法：VARP(X,N)\n参数：X为变量，N为常数。\n说明：计算X最近N周期的总体样本方差。"},
    {"VOL", 0, 0, 0, BuiltinVol, kCatQuote, "求成交量。\n用法：VOL\n参数：无。\n说明：同V。"},
    {"WEEKDAY", 0, 0, 0, BuiltinWeekday, kCatTime,
     "求当前周期的星期数。\n用法：WEEKDAY\n参数：无。\n返回值：0为星期日，1至6为星期一至星期六。"},
    {"WMA", 0, 2, 2, BuiltinWma, kCatRefer,
     "求加权移动平均。\n用法：WMA(X,N)"
     "\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n说明：越近的周期权重越大。"},
    {"YEAR", 0, 0, 0, BuiltinYear, kCatTime, "求当前周期的年份。\n用法：YEAR\n参数：无。\n示例：2006年返回2006。"},
    {"ZIG", kFuture, 2, 2, BuiltinZig, kCatStat,
     "之字转向。注意：此函数为未来函数。\n用法：ZIG(K,N)"
     "\n参数：K为价格种类（0开盘、1最高、2最低、3收盘），N为转向幅度（百分数）。"},
};

// Taken from the array itself, so the bounds check and the search range follow the table when a
// row is added or removed.
constexpr std::uint32_t kBuiltinCount = sizeof kBuiltinFunctionTable / sizeof kBuiltinFunctionTable[0];
// Stops the build when a row is added or dropped without a deliberate change here. It checks the
// number of rows only. A row in the wrong place still compiles, and the halving search may then
// miss it or its neighbours.
static_assert(kBuiltinCount == 93);

// Byte-wise comparison after folding ASCII letters to lower case.
int CompareNoCase(const char* a, const char* b) {
  // Has no end condition of its own: it leaves at the first differing byte or at the shared
  // terminator, so both strings must be NUL-terminated.
  for (;; ++a, ++b) {
    // Plain char may be signed. Without the cast, bytes above 127, as in UTF-8 text, could turn
    // negative and sort before the ASCII letters.
    unsigned char ca = static_cast<unsigned char>(*a);
    unsigned char cb = static_cast<unsigned char>(*b);
    // Folding goes to lower case, which also settles where '_' (95) sorts: before the letters (97
    // to 122) and after the digits. Folding to upper case would put it after the letters, so a new
    // name containing '_' must be placed by this rule.
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    // A name that is a prefix of another meets its terminator first, and 0 is below every other
    // byte, so EMA sorts before EMA2 and SAR before SAR_KALO. When both bytes are 0 the names are
    // equal and the result is 0.
    if (ca != cb || ca == 0) return ca < cb ? -1 : (ca > cb ? 1 : 0);
  }
}

// Returns a pointer into the static table, or null for an unknown or null name. With 93 rows it
// needs at most 7 comparisons. For "ma" the probes are row 46 (ISSTOCK), 70 (SETTLE), 58 (MOD), 52
// (LONGCROSS), 55 (MAX) and 54 (MA), where it stops.
const BuiltinFunction* Find(const char* name) {
  if (!name) return nullptr;
  std::uint32_t lo = 0;
  // The upper bound is exclusive. If the name exists, its row is inside [lo, hi) at every turn,
  // and an empty range means it is absent.
  std::uint32_t hi = kBuiltinCount;  // search [lo, hi)
  while (lo < hi) {
    // Rounds down, so mid is always below hi and can be used as a row number while lo < hi.
    const std::uint32_t mid = lo + (hi - lo) / 2;
    const int cmp = CompareNoCase(kBuiltinFunctionTable[mid].name, name);
    // An exact match is the sole way to succeed: abbreviations are not accepted, and short forms
    // such as C or H are found because they have rows of their own.
    if (cmp == 0) return &kBuiltinFunctionTable[mid];
    if (cmp < 0) {
      // Skips mid itself, which was just ruled out. With lo = mid a range of one row would never
      // shrink and the loop would not end.
      lo = mid + 1;
    } else {
      // Needs no -1, because hi is exclusive and mid is already left out.
      hi = mid;
    }
  }
  return nullptr;
}

// Copies the first `length` bytes as a NUL-terminated name; false above 15.
bool CopyName(const char* text, std::size_t length, char (&out)[16]) {
  // The limit leaves one of the 16 bytes for the terminator. On false, `out` is left unwritten, so
  // callers must test the result before reading it. A length of 0 passes and gives an empty name,
  // which matches no row.
  if (!text || length > 15) return false;
  std::memcpy(out, text, length);
  // memcpy brings no terminator along, and CompareNoCase would run past the copied text without
  // this one.
  out[length] = '\0';
  return true;
}

}  // namespace

std::uint32_t BuiltinFunctionCount() { return kBuiltinCount; }

// Valid rows run from 0 to BuiltinFunctionCount() - 1, so a caller can list the table by counting
// up until this returns false.
bool GetBuiltinFunction(std::uint32_t index, BuiltinFunction* out) {
  if (index >= kBuiltinCount) return false;
  // Copies the whole record. The help pointer in the copy still refers to a string literal, which
  // lives as long as the program, so the caller frees nothing.
  if (out) *out = kBuiltinFunctionTable[index];
  return true;
}

// `out` may be null when the caller only wants to know whether the name exists. On a miss it keeps
// its former contents.
bool FindBuiltinFunction(const char* name, BuiltinFunction* out) {
  const BuiltinFunction* f = Find(name);
  if (f && out) *out = *f;
  return f != nullptr;
}

bool FindBuiltinFunctionN(const char* text, std::size_t length, BuiltinFunction* out) {
  char name[16];
  // The order matters: `name` is uninitialised until CopyName succeeds, and && keeps the search
  // from reading it otherwise. A text that is too long is thus reported as unknown, not cut to 15
  // bytes and matched.
  return CopyName(text, length, name) && FindBuiltinFunction(name, out);
}

// Null means the name is unknown, since each row carries an evaluator. The pointer does not lead
// back to one name: C and CLOSE, WMA and EMA2, IF and IFELSE, and ISCONTRACT and ISSTOCK each
// share theirs.
BuiltinEvaluator FindBuiltinEvaluator(const char* name) {
  const BuiltinFunction* f = Find(name);
  return f ? f->evaluator : nullptr;
}

BuiltinEvaluator FindBuiltinEvaluatorN(const char* text, std::size_t length) {
  char name[16];
  // Gives null both for a text CopyName refuses and for a name that is not in the table.
  return CopyName(text, length, name) ? FindBuiltinEvaluator(name) : nullptr;
}
