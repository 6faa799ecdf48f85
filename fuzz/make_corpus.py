#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Seeds are laid out by hand from the file and wire layouts, a few per target:
a good input, and the edges a fuzzer should start from. Rerun after changing
a layout; the files are committed so the plain corpus runs need nothing else.
LZW seeds and the whole market table seed are real output of the project's
own encoder and fixture writer, kept as committed files (lzw/, packet/lzw-*
and market/market-table are not rewritten here).
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def packet(ptype, count, index, body, compressed=0, magic=b"@"):
    return magic + struct.pack("<BHHHBB", ptype, count, index, len(body), compressed, 0) + body


def text(s, width):
    b = s.encode("latin-1")[:width]
    return b + b"\0" * (width - len(b))


# Packet framing: [mode byte][piece byte] then the stream.
two = packet(3, 2, 0, b"head") + packet(3, 2, 1, b"tail" * 10)
put("packet", "two-packets", b"\x00\x01" + two)
put("packet", "two-packets-whole", b"\x00\xff" + two)
put("packet", "realtime-slow-notice", b"\x01\x07" + packet(5, 1, 0, b"x", magic=b"#") + packet(5, 1, 0, b"y"))
put("packet", "bad-magic", b"\x00\x03" + b"!" + two[1:])
put("packet", "index-equals-count", b"\x00\x10" + packet(3, 1, 1, b"z"))
put("packet", "largest-body", b"\x00\xff" + packet(9, 1, 0, b"b" * 8182))
put("packet", "body-8193", b"\x00\xff" + packet(9, 1, 0, b"b" * 8183))

# INI files.
put("ini", "settings", "; by hand\r\n[Parameter]\r\n  LastTheme = 3 \r\nName=\"quoted\"\r\nDup=1\r\ndup=2\r\n"
    "\r\n[ Spaced ]\r\nk=v\r\n[parameter]\nLater=x\n")
put("ini", "bare-keys", "[A]\r\nbare\r\n  spaced  \r\nk=1\r\n")
put("ini", "gbk", "[GBK\xb1\x5d]\r\n\xc3\xfb\xb3\xc6=\xbf\xa8\xc2\xe5\r\n\xb1\x5c=trail\r\n[\xb1]\r\nx=1")
put("ini", "orphans-and-comments", "orphan=1\n;c\n[\n[]\n=v\n[A\nk==v\n")
put("ini", "no-line-end", "[A]\nx=1")

# Formulas.
for i, f in enumerate([
        "X:C-O*2;",
        "A:=MA(C,5);B:REF(A,1);C1:CROSS(A,B);",
        "X:IF(C>O,H,L),COLORRED;",
        "DRAWTEXT(C>O,H,'up');STICKLINE(C>O,O,C,4,0);",
        "X:SUM(V,0)/BARSCOUNT(C);Y:HHV(H,3)-LLV(L,3);",
        "X:(((((C)))));",
        "X:1/0;Y:-(-C);",
]):
    put("formula", "f%d" % i, f)

# dBASE: fields IDS N(5) and NAME C(8), three records of 14 bytes.
header = bytes.fromhex("03710c0e03000000" "6100" "0e00") + b"\0" * 20
ids = text("IDS", 11) + b"N" + b"\0" * 4 + bytes([5, 0]) + b"\0" * 14
name = text("NAME", 11) + b"C" + bytes([0x63, 0, 0, 0]) + bytes([8, 0]) + b"\0" * 14
records = b"".join(b" " + ("%5d" % n).encode() + text(s, 8).replace(b"\0", b" ")
                   for n, s in [(100, "Alpha"), (200, "Beta"), (300, "Gamma")])
dbf = header + ids + name + b"\r" + records + b"\x1a"
put("dbf", "brokerlist", dbf)
put("dbf", "cut-in-a-record", dbf[:110])
put("dbf", "huge-record-count", dbf[:4] + struct.pack("<I", 0x7fffffff) + dbf[8:])

# News index: magic, then 92-byte records (flags, time, id, title[80]).
def news(first, count, magic=b"vxni01"):
    out = magic
    for i in range(count):
        out += struct.pack("<III", 2 << 1, 0, first + i) + text("headline %d" % i, 80)
    return out
put("news", "three", news(10, 3))
put("news", "foreign-magic", news(10, 2, b"xxxx01"))
put("news", "half-record", news(10, 2)[:6 + 92 + 40])

# Market files: [kind byte] then the file. Kinds: 0 market table, 1 time
# zones, 2 name table, 3 ticks, 4 tick detail, 5 trend, 6 day bars.
def name_record(code, nm, divisor=100):
    return bytes([0, 0]) + text(code, 7) + text(nm, 9) + struct.pack("<IIBBHH", divisor, 1, 2, 0, 0, 0)
put("market", "names", b"\x02" + name_record("IF1309", "IF") + name_record("TF13122", "JKLMNOPQR"))
put("market", "names-cut", b"\x02" + name_record("IF1309", "IF")[:20])
put("market", "zones", b"\x01" + struct.pack("<II", 3, 0) + bytes([8, 8, 0xfb]) + b"\0" * 45 +
    (bytes([50]) + text("BAD", 32)) + b"\0" * (33 * (48 * 15 - 1)) +
    (bytes([0]) + text("OWN", 32)) + (bytes([14]) + text("E", 32)) + b"\0" * (33 * 30))
put("market", "zones-short", b"\x01" + struct.pack("<II", 40, 0))
put("market", "ticks", b"\x03" + b"\x01" * 40)
put("market", "tick-detail", b"\x04" + struct.pack("<IIII", 1, 2, 3, 4) + b"\x02" * 60)
put("market", "trend", b"\x05" + b"\x07" * 300)
# KLineBar: time, close, open, high, low, volume, amount, settle, extra[2].
bar = struct.pack("<IIIIIffIII", (2013 << 20) | (8 << 16) | (5 << 11), 105, 100, 110, 90, 10.0, 1000.0, 106, 0, 0)
put("market", "day-bars", b"\x06" + bar * 5 + bar[:7])
put("market", "market-table-junk", b"\x00" + b"\xff" * 64)

# Trade link datagrams: [sender byte][length u16][datagram], sender 0 or 1.
def dgram(sender, body):
    return struct.pack("<BH", sender, len(body)) + body


def position(total, index, code, volume):
    return b"POS|" + struct.pack("<HH", total, index) + b"\0" * 12 + text(code, 8) + b"\0" * 24 + b"01\0\0" + struct.pack("<iii", volume, 3521000, 300)


def order(total, index, ref, code):
    return (b"ODR|" + struct.pack("<HH", total, index) + text("CFFEX", 8) + b"\0" * 4 + text(code, 8) + b"\0" * 24
            + struct.pack("<i", ref) + b"03\0\0" + struct.pack("<iii", 2, 1, 3500000))


def subscriptions(codes):
    return b"SSB|" + b"".join(b"\0" * 12 + text(c, 32) for c in codes)


pick = b"COD|" + b"\0" * 12 + text("IF2501", 32) + b"\0" * 18
login = b"LOG|" + struct.pack("<I", 7)
put("tradelink", "session", dgram(0, login) + dgram(0, position(2, 0, "IF2501", 3)) + dgram(0, position(2, 1, "rb2505", 1))
    + dgram(0, order(3, 0, 105, "IF2501")) + dgram(0, order(3, 1, 101, "rb2505")) + dgram(0, order(3, 2, 103, "IF2501"))
    + dgram(0, subscriptions(["IF2501", "rb2505"])) + dgram(0, pick) + dgram(1, login) + dgram(0, b"ERR|"))
put("tradelink", "short-datagrams", dgram(0, login[:7]) + dgram(0, login) + dgram(0, position(1, 0, "IF2501", 1)[:67])
    + dgram(0, order(1, 0, 1, "IF2501")[:71]) + dgram(0, pick[:65]) + dgram(0, b"SSB|" + b"x" * 43))
put("tradelink", "totals-disagree", dgram(0, login) + dgram(0, position(2, 0, "IF2501", 1))
    + dgram(0, position(200, 199, "IF2501", 1)) + dgram(0, order(65535, 65534, 1, "AAAAAAAA")))
put("tradelink", "stranger", dgram(1, position(1, 0, "IF2501", 1)) + dgram(1, pick) + dgram(0, login) + dgram(1, b"ERR|"))

# ---- trade engine files: stop nodes, condition orders, kept orders, contract table


def stop_node(volume, stop, step, take, ref, day=0):
    return struct.pack("<IIiIddddiI", 0, 0, volume, 0, stop, step, take, ref, day, 0)


put("stopfile", "far-trailing-reference.sto", b"vxstop2\0" + stop_node(1, 3600, 0.001, 0, 1e20)
    + stop_node(2, 3650, 2, 3800, 3700))
put("stopfile", "out-of-range.sto", b"vxstop2\0" + stop_node(-5, 3600, 0, 0, 0) + stop_node(1, float("nan"), 0, 0, 0)
    + stop_node(1, 1e300, 0, 0, 0) + stop_node(3, 3690, 1, 3720, 0, 20230901))


def condition(code="cu2309", direction=b"0", offset=b"0", source=0, ticks=1, trigger=0, price_kind=1, volume=2,
              level=68000.0, fixed=0.0, stop=67000.0, take=69000.0, trail=50.0, day=0, size=104):
    b = (text(code, 8) + direction + offset + b"1" + struct.pack("<BBBBB", source, ticks, trigger, price_kind, 0)
         + struct.pack("<iiii", volume, 1, 5, 0) + struct.pack("<ddddd", level, fixed, stop, take, trail)
         + struct.pack("<ii", day, 0) + b"\0" * 8 + struct.pack("<8H", 2023, 9, 5, 1, 9, 0, 0, 0))
    return b[:size]


put("conditionlist", "current", b"VXDL20" + condition() + condition("SR309", trigger=2, price_kind=3)
    + condition("IF2309", trigger=0x80, price_kind=2, fixed=3700.0))
put("conditionlist", "hostile", b"VXDL20" + condition(price_kind=4) + condition(volume=-5) + condition(direction=b"9")
    + condition(level=float("nan")) + condition(price_kind=2, fixed=0.0) + condition(trigger=1, level=3800.0))
put("conditionlist", "old-version", b"VXDL10" + condition(size=72) + condition("rb2310", price_kind=0, size=72) + b"x")
put("conditionlist", "timed", b"VXDL13" + condition("rb2310", trigger=3, level=0.0, size=88))


def kept_order(ref, code, exchange, price, volume, status=b"p", kind=b"2", direction=b"0"):
    b = bytearray(216)
    b[0:8] = text(exchange, 8)
    b[8:16] = text(code, 8)
    b[104:117] = text(ref, 13)
    b[117:118] = direction
    b[118:120] = b"01"
    b[141:144] = b"0" + status + kind
    b[144:152] = struct.pack("<d", price)
    b[152:156] = struct.pack("<i", volume)
    b[172:180] = b"08:55:00"
    return bytes(b)


put("pendingorders", "kept", b"VXPO02" + kept_order("10000001", "cu2309", "SHFE", 68000, 1)
    + kept_order("10000002", "SR309", "CZCE", 0, 2, kind=b"1"))
put("pendingorders", "hostile", b"VXPO02" + kept_order("1", "cu2309", "SHFE", 68000, 1, status=b"3")
    + kept_order("2", "cu2309", "SHFE", 68000, -5) + kept_order("3", "cu2309", "SHFE", 68000, 1, kind=b"9")
    + kept_order("4", "rb2310", "SHFE", float("inf"), 1) + kept_order("5", "rb2310", "SHFE", 3700, 1, direction=b"7"))
put("pendingorders", "other-version", b"VXPO01" + kept_order("10000001", "cu2309", "SHFE", 68000, 1))


def contract(code, exchange, multiplier, tick, item):
    return (text(code, 8) + text(exchange, 8) + struct.pack("<iiii", multiplier, 1, 0, 0) + struct.pack("<d", tick)
            + struct.pack("<iiiiiiIi", 10, 10, 20, 20, 5, 5, item, 0))


table = contract("rb2310", "SHFE", 10, 1.0, 0x00020001) + contract("cu2309", "SHFE", 5, 10.0, 0) \
    + contract("IF2309", "CFFEX", 300, 0.2, 0x00010003)
put("contractfile", "three", bytes([3]) + table)
put("contractfile", "wrong-length", bytes([3]) + table[:-1])
put("contractfile", "damaged-ticks", bytes([3]) + contract("rb2310", "SHFE", 10, float("nan"), 1)
    + contract("cu2309", "SHFE", -5, -10.0, 2) + contract("x" * 8, "y" * 8, 0, 1e308, 3))

# Information replies: [type][count][index][length u16][body], repeated.
def reply(ptype, body, count=1, index=0):
    return struct.pack("<BBBH", ptype, count, index, len(body)) + body


def bar_body(ftype, market, code, n):
    body = struct.pack("<BB", ftype, market) + text(code, 8) + b"\0" * 4
    for i in range(n):
        body += struct.pack("<IIIIIffIII", (2026 << 20) | (3 << 16) | ((2 + i) << 11), 100 + i, 100, 110, 90,
                            1.0, 2.0, 100, 0, 0)
    return body


put("inforeplies", "bars-two-packets", reply(12, bar_body(8, 1, "IF2603", 2), 2, 0) +
    reply(12, bar_body(8, 1, "IF2603", 1), 2, 1))
put("inforeplies", "full-width-code", reply(12, bar_body(8, 1, "ABCDEFG", 1)))
put("inforeplies", "news-text", reply(15, b"\x02\x00" + struct.pack("<I", 100), 2, 0) +
    reply(15, b"\x02\x00story", 2, 1))
put("inforeplies", "late-news-text", reply(15, b"\x02\x00" + struct.pack("<I", 99), 2, 0) +
    reply(15, b"\x02\x00other", 2, 1))
put("inforeplies", "notice-text", reply(16, b"\x01\x00notice"))
put("inforeplies", "ranking-nan", reply(101, b"\x00" + struct.pack("<BHff", 0, 1, float("nan"), float("inf"))))
put("inforeplies", "ranking-huge", reply(101, b"\x00" + struct.pack("<BHff", 0, 1, 3e38, 1e38)))
mine = b"\x00" + text("600000", 8) + b"\x04" + text("ITEM", 80)
put("inforeplies", "mine-text-late-offset", reply(41, mine + struct.pack("<iI", 10, 0) + b"abc", 2, 0) +
    reply(41, mine + struct.pack("<iI", 0x7F000000, 0) + b"x", 2, 1))
name = struct.pack("<BB", 9, 1) + text("XYZ", 7) + text("N", 9) + struct.pack("<IIBBH", 1, 1, 0, 0, 77) + b"\0\0"
put("inforeplies", "code-table", reply(51, struct.pack("<BHHH", 0, 0, 1, 1) + name))
put("inforeplies", "trend-day", reply(31, b"\x01\x01" + text("IF2603", 8) + struct.pack("<I", (2026 << 20) |
    (3 << 16) | (2 << 11)) + struct.pack("<If", 100, 5.0) + b"\0" * 4))
put("inforeplies", "minute-trend", reply(10, b"\x01\x01" + text("IF2603", 8) + b"\0" * 4 + b"\0" * 16 +
    struct.pack("<If", 100, 1e30) + b"\0" * 32))
put("inforeplies", "server-text-and-unknown", reply(2, b"\0\0\x14text") + reply(99, b"x"))


# Push records: [packet type] then 120-byte records.
def push(fields):
    rec = bytearray(120)
    for at, data in fields:
        rec[at:at + len(data)] = data
    return bytes(rec)


put("realpush", "full-quote", b"\x08" + push([(0, struct.pack("<HH", 1, 0)), (4, struct.pack("<IIIfff", 110, 90,
    100, 5.0, 500.0, 1.0))]))
put("realpush", "huge-volume", b"\x08" + push([(0, struct.pack("<HH", 1, 0)), (4, struct.pack("<IIIfff", 110, 90,
    100, 3e38, float("nan"), float("-inf")))]))
put("realpush", "clock", b"\x08" + push([(2, struct.pack("<H", 1385))]) + push([(2, struct.pack("<H", 5))]))
put("realpush", "advice", b"\x08" + push([(0, b"\x01"), (2, struct.pack("<H", 10001)), (6, struct.pack("<I", 5) +
    b"advice")]))
put("realpush", "news-flash", b"\x08" + push([(0, b"\x03\x03"), (2, struct.pack("<II", 9001, 0)),
    (10, b"T" * 110)]))
put("realpush", "session", b"\x34" + b"\0" * 148)


# Indicator stores: [mode] then the plain store or export content.
def store_text():
    return b"VxIndex" + struct.pack("<i", 1)


put("indexstore", "empty-store", b"\x00" + store_text())
put("indexstore", "group-no-entries", b"\x01" + store_text() + text("G", 32) + b"\x00")
put("indexstore", "many-groups", b"\x01" + store_text() + b"".join(text("G%d" % i, 32) + b"\x00" for i in range(40)))
put("indexstore", "export-header", b"\x02" + b"ViOutprt" + struct.pack("<i", 1) + b"\x00" + text("G", 32) + b"\x00")
put("indexstore", "bad-magic", b"\x02" + b"NotAVio!")

# Parameter values: [slot] then the file.
rec = text("MA2", 16) + b"".join(struct.pack("<d", v) for v in [7.0] * 16 + [float("nan")] * 16 + [0.0] * 224)
put("paramvalues", "one-record", b"\x03" + struct.pack("<i", 1) + rec)
put("paramvalues", "bad-header", b"\x00" + struct.pack("<i", 2) + rec)
put("paramvalues", "out-of-range", b"\x00" + struct.pack("<i", 1) + text("MA2", 16) +
    struct.pack("<d", 1e300) * 16 + struct.pack("<d", -1e300) * 240)
put("paramvalues", "short", b"\x01" + struct.pack("<i", 1) + b"MA2")

# Page files: a 76-byte header, then 20-byte tree nodes; each leaf node is
# followed by its view record and pane data, sized by the file's version.
PAGE_SIZES = {5: (268, 3752), 7: (524, 3776), 10: (564, 4040), 12: (1432, 4128), 13: (1560, 4128)}


def page_node(first, second, leaf, kind, ratio):
    return struct.pack("<IIIIf", first, second, leaf, kind, ratio)


def page_leaf(version, kind, blocks=0):
    view_bytes, data_bytes = PAGE_SIZES[version]
    view = bytearray(view_bytes)
    struct.pack_into("<h", view, 0, kind)
    data = bytearray(data_bytes)
    struct.pack_into("<I", data, 0, blocks)
    return bytes(view) + bytes(data)


def page(version, body, name=b"Fuzz"):
    header = bytearray(76)
    header[0:8] = b"vxpage%02d" % version
    header[8:8 + len(name)] = name
    struct.pack_into("<I", header, 72, len(body))
    return bytes(header) + body


def page_one(version, kind=8193, blocks=0):
    return page(version, page_node(0, 0, 1, 1, 1.0) + page_leaf(version, kind, blocks))


def page_split(version):
    leaf_size = 20 + sum(PAGE_SIZES[version])
    top = page_node(20, 20 + leaf_size, 0, 1, 1.0)
    left = page_node(0, 0, 1, 1, 0.5) + page_leaf(version, 8193)
    right = page_node(0, 0, 1, 2, 0.5) + page_leaf(version, 4097)
    return page(version, top + left + right)


for v in PAGE_SIZES:
    put("pagefile", "one-pane-v%02d" % v, page_one(v))
put("pagefile", "split-v13", page_split(13))
put("pagefile", "split-v07", page_split(7))
put("pagefile", "block-count-huge", page_one(13, blocks=0xFFFFFFFF))
put("pagefile", "length-off", page_one(13)[:-1])
put("pagefile", "self-loop", page(13, page_node(0, 0, 0, 1, 1.0)))
put("pagefile", "nan-ratio", page(13, page_node(0, 0, 1, 1, float("nan")) + page_leaf(13, 8193)))


# Settlement statements: [kind | 4 when a cache entry] then the GBK text (or the zlib streams).
def gbk(s):
    return s.replace("\n", "\r\n").encode("gbk")


put("statements", "pipe", b"\x00" + gbk("客户号：80001  客户名称：张三\n日期：20230901\n期初结存 1000.00\n"
    "出 入 金 0.00 期末结存 1200.00 可用资金 900.00\n成交记录\n|20230901|SHFE|cu|2309|买|投|67000|1|335000|开|5|0|T1|\n"
    "|共1条|\n平仓明细\n|20230901|SHFE|cu|2309|20230831|卖|1|67000|66900|67100|100|\n|共1条|\n"))
put("statements", "column", b"\x01" + gbk("客户号:80001 客户名称:张三\n日  期:20230901\n"
    "上日结存 1000.00 当日结存: 1200.00 可用资金: 900.00\n成交记录\n20230901 SHFE cu 2309 卖 67300 1 平 336500 5 投 100\n"
    "共1条\n持仓汇总\nSHFE rb 2310 2 3700 0 0 3690 3710 200 200 1500 投\n共1条\n"))
put("statements", "bill", b"\x02" + gbk("客户帐单_交易编码\n资产帐号 交易编码\n资产帐号 客户名称 日期 币种\n----\n"
    "80001 张三 20230901 人民币\n客户帐单_资金清单\n1000 200 50 3 0 1147 800 0 100 12.5%\n"
    "平仓盈亏单\n平仓日期 交易所 合约 平仓编号 买卖 平仓价 开仓价 手数 昨结算 平仓盈亏 投保 开仓日期\n"
    "20230901 SHFE cu2309 T2 卖 67300 67000 1 67100 300 投 20230831\n合计\n"))
put("statements", "futures-bill", b"\x03" + gbk("交易结算单（浮动）\n期货客户帐单_资金清单\n"
    "上日帐面资金:1000  期末权益:1100\n期间入金:0  期间出金:100\n--------\n持仓盈亏单\n1 rb2310 2 3700 0 0 3710 3690 200 1500\n合计\n"))
put("statements", "cache-entry", b"\x04" + __import__("zlib").compress(gbk("日期：20230901\n期初结存 1000.00\n"), 1))


# ---- the view files: ranking answers, alarms, drawn and reference lines, server texts, blocks
# The fuzz markets: sh holds 000001 (index 0) and 600000, fu holds IF2603 (index 0) and ABCDEFG.
def part(data):
    return struct.pack("<H", len(data)) + data


def rank_record(market, index, a, b, c=None):
    return struct.pack("<BHff", market, index, a, b) + (struct.pack("<f", c) if c is not None else b"")


MEMBERS = [(0, 0), (0, 1), (1, 0), (1, 1)]
answer11 = b"".join(rank_record(m, i, 105.0 + k, 100.0) for k, (m, i) in enumerate(MEMBERS))
answer15 = b"".join(rank_record(m, i, 105.0, 100.0, 50.0) for m, i in MEMBERS[:2])
answer8 = b"".join(struct.pack("<BHf", m, i, 1234.0) for m, i in MEMBERS)
hide = b"[Hide]\r\nIF=IF2603,600000\r\n"
pinyin = b"[PYLEVEL2]\r\nA=\xb0\xa1\xb0\xa2\r\nB=\x81\x40\xb0\xa3\xb0\xa4\r\nZ=" + b"\xd6\xd0" * 20 + b"\r\n"
put("rankinganswer", "type1-every-member", part(answer11) + part(hide) + part(pinyin) + bytes([11, 1, 20]))
put("rankinganswer", "type3-short-answer", part(answer15) + part(b"") + part(b"") + bytes([12 | 64, 3, 40]))
put("rankinganswer", "type4-minutes", part(answer11) + part(b"[Hide]\r\nIF=,,IF2603x,\r\n") + part(pinyin)
    + bytes([13, 4, 0]))
put("rankinganswer", "type5-turnover", part(answer8) + part(hide) + part(b"") + bytes([7, 5, 255]))
put("rankinganswer", "keys-of-another-block", part(answer11[11:] + answer11[:11]) + part(hide) + part(pinyin)
    + bytes([21, 6, 20]))
put("rankinganswer", "type2-and-quick-change", part(answer11) + part(hide) + part(pinyin) + bytes([21, 2, 20]))


def alarm_v4(folder, code, limits, sound=b""):
    return text(folder, 9) + code.ljust(7, b"\0")[:7] + struct.pack("<5f", *limits) + sound.ljust(260, b"\0")[:260]


OFF = struct.unpack("<f", b"\xff\xff\xff\xff")[0]
put("alarmfile", "two-alarms", b"VXAS04" + struct.pack("<I", 3) + alarm_v4("sh", b"600000", [10.5, 9.0, OFF, OFF, OFF])
    + alarm_v4("fu", b"IF2603", [OFF, OFF, 5, 1000, 1e6], b"/no/such/sound.wav"))
put("alarmfile", "version-3", b"VXAS03" + struct.pack("<I", 1) + text("fu", 9) + text("IF2603", 7)
    + struct.pack("<5f", 3000, 2000, OFF, OFF, OFF) + b"x" * 10)
put("alarmfile", "unknown-instruments", b"VXAS04" + struct.pack("<I", 0) + alarm_v4("fu", b"NOPE", [1, 1, 1, 1, 1])
    + alarm_v4("zz", b"600000", [1, 1, 1, 1, 1]) + alarm_v4("sh", b"600000", [float("nan")] * 5)[:100])
put("alarmfile", "magic-only", b"VXAS04")
put("alarmfile", "too-many", b"VXAS04" + struct.pack("<I", 1) + alarm_v4("sh", b"000001", [1, OFF, OFF, OFF, OFF]) * 120)


def line_record(pane, kind, t0, p0, t1=0, p1=0.0, period=0, code=b"IF2603", txt=b"", font_height=15):
    return (text(pane, 16) + struct.pack("<i", period) + text("fu", 9) + code.ljust(7, b"\0")[:7]
            + struct.pack("<HII", kind, t0, t1) + b"\0\0" + struct.pack("<ff", p0, p1) + txt.ljust(256, b"\0")[:256]
            + struct.pack("<iIi", font_height, 0x00FFFF, 1) + text("Tahoma", 32))


def line_file(records, count=None):
    return b"KSL6" + struct.pack("<I", len(records) if count is None else count) + b"".join(records)


kinds = [k for k in range(1, 30) if k not in (18, 19, 28)]
every = [line_record(["KLINE", "VOL", "MACD"][i % 3], k, 1000 + 20 * i, 500.0 + 7 * i, 1100 + 20 * i, 620.0 - 5 * i,
                     txt=b"note" if k == 15 else b"") for i, k in enumerate(kinds)]
put("linefile", "every-kind", b"\x00" + line_file(every))
put("linefile", "three-bars", b"\x08" + line_file(every[:8]))
put("linefile", "other-chart-records", b"\x02" + line_file([line_record("KLINE", 2, 1000, 500, 1200, 600, period=1),
    line_record("KLINE", 2, 1000, 500, 1200, 600, period=0), line_record("RSI", 2, 1000, 50, 1200, 60, period=1)]))
put("linefile", "hostile", b"\x00" + line_file([line_record("KLINE", 2, 0xFFFFFFFF, 3e38, 0, -3e38),
    line_record("VOL", 7, 1000, float("nan"), 1001, 1.0), line_record("KLINE", 99, 1, 1, 2, 2),
    line_record("KLINE", 15, 1200, 600, txt=b"t" * 256, font_height=-100000),
    line_record("MACD", 25, 5, 1e-30, 6, -1e-30)], count=1000))
put("linefile", "other-format", b"\x00XXXX" + b"\0" * 40)
put("linefile", "full-width-code", b"\x01" + line_file([line_record("KLINE", 2, 1000, 500, 1200, 600, code=b"ABCDEFG"),
    line_record("VOL", 24, 1100, 5000, code=b"abcdefg")]))


def refline_record(market, code, values, decimals=None):
    vals = list(values)[:16]
    dec = (decimals or [2] * len(vals)) + [0] * (16 - len(vals))
    body = b"".join(struct.pack("<d", v) for v in vals) + b"\xff" * 8 * (16 - len(vals))
    return text(market, 9) + code.ljust(7, b"\0")[:7] + bytes(dec[:16]) + body


def refline_file(records, count=None):
    return b"KSR1" + struct.pack("<I", len(records) if count is None else count) + b"".join(records)


put("reflinefile", "values-axis", b"\x00" + refline_file([refline_record("sh", b"600000", [1, 2]),
    refline_record("FU", b"if2603", [80, 20, 50, 50], [0, 0, 1, 2])]))
put("reflinefile", "percent-axis", bytes([2 | 8 | 0x40]) + refline_file([refline_record("fu", b"IF2603", [3500, 3600])]))
put("reflinefile", "close-range-reversed", bytes([4 | 16 | 0x40]) + refline_file([refline_record("fu", b"IF2603",
    [-3.5, 0.0, 3.5])]))
put("reflinefile", "not-finite", bytes([0x60 | 24]) + refline_file([refline_record("fu", b"IF2603",
    [float("inf"), 7.0, float("-inf"), float("nan"), 9.0])]))
put("reflinefile", "sixteen-lines", bytes([0x60]) + refline_file([refline_record("fu", b"IF2603",
    [float(i) for i in range(16)])], count=9))
put("reflinefile", "other-format", b"\x00NOPE")


def f10_entry(title, offset, length):
    e = bytearray(256)
    e[11:11 + len(title)] = title
    e[75:80] = b"ITEM1"
    e[155:163] = struct.pack("<ii", offset, length)
    return bytes(e)


f10_text = "公司概况\r\n主营业务：期货。\r\n".encode("gbk") * 4
put("servertexts", "message-with-links", b"\x00URL:http://example.com/a\r\nSee www.example.com, "
    b"mailto:desk@example.com, file:///etc/passwd and HTTPS://EXAMPLE.COM/X?y=1\r\n"
    + "\u4e2d\u6587\u6d88\u606f".encode("gbk"))
put("servertexts", "news-rule", b"\x01NEWS:headline\r\nbody www.example.org")
put("servertexts", "link-too-long", b"\x00URL:http://" + b"x" * 600 + b"\r\nbody")
put("servertexts", "link-not-web", b"\x00URL:calc.exe\r\n<b>html</b> &amp; javascript:alert(1)")
put("servertexts", "f10-entries", b"\x02" + f10_entry("概况".encode("gbk"), 0, 20) + f10_entry(b"whole", -1, 0)
    + f10_entry(b"past-end", 30, 100000) + f10_entry(b"negative", -5, 3) + f10_entry(b"zero", 4, 0)
    + b"\0" * (256 * 11) + f10_text)
put("servertexts", "f10-short-index", b"\x02" + f10_entry(b"only", 0, 5)[:200])


def block_index(records):
    return struct.pack("<I", 9) + b"".join(bytes([k]) + struct.pack("<I", i) + text(n, 17) + struct.pack("<I", 1)
                                           for k, i, n in records)


def block_file(bid, members):
    return b"\0" + struct.pack("<IH", bid, len(members)) + b"".join(struct.pack("<H", m + 1000) + text(c, 7)
                                                                      for m, c in members)


put("blockfiles", "every-source", part(b"[fileinfo]\r\nVersion=1\r\n[SYS]\r\nI1=SH 600000\r\nI2=xx 1\r\nI3=fu ABCDEFG\r\n")
    + part(b"[FileInfo]\r\nVersion=1\r\n[Mine]\r\nI1=sh 000001\r\nI3=fu IF2603\r\nI2=fu ABCDEFG\r\n[Two]\r\nI1=fu if2603\r\n")
    + part(block_index([(3, 1, "\xbb\xa6\xc9\xee300"), (1, 2, "BJ"), (3, 9, "C2")]))
    + part(block_file(1, [(0, "600000"), (0, "NOPE"), (1, "ABCDEFG"), (0, "000001")]))
    + part(block_file(2, [(1, "IF2603")])[:10]) + part(b"[WEIGHT]\r\n600000=2.5\r\n000001=x\r\n"))
put("blockfiles", "old-user-format", part(b"") + part(b"[Old]\r\nsh 600000\r\n00  000001\r\nzz 1\r\n01  ABCDEFG\r\n"
    b"[ Spaced ]\r\nfu IF2603\r\n"))
put("blockfiles", "hostile-index", part(b"") + part(b"") + part(block_index([(k, 1, "B%d" % k) for k in range(40)]))
    + part(b"\0" + struct.pack("<IH", 1, 65535) + b"\x01" * 20) + part(b"\0" * 6))
put("blockfiles", "long-names-and-gaps", part(b"") + part(b"[FileInfo]\r\nVersion=1\r\n[" + b"N" * 40 + b"]\r\n"
    b"I1=sh 600000\r\nI0=sh 000001\r\nI-3=sh 000001\r\nIx=fu IF2603\r\nI2=\r\nI3=fu IF2603\r\n"
    b"[\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1]\r\nI1=fu IF2603 \r\n"))
