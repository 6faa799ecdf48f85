#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Seeds are laid out by hand from the file and wire layouts, a few per target:
a good input, and the edges a fuzzer should start from. Rerun after changing
a layout; the files are committed so the plain corpus runs need nothing else.
LZW seeds and the whole market table seed are real output of the project's
own encoder and fixture writer, kept as committed files (lzw/, packet/lzw-*
and market/market-table are not rewritten here). The real- seeds come from
the test quote service through kalo_fuzz_seed_capture; fuzz/make_seeds.sh
runs both.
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
put("rankinganswer", "huge-and-not-finite-values", part(rank_record(0, 0, 9.3e18, 1.0) + rank_record(0, 1, float("nan"), 2.0)
    + rank_record(1, 0, float("inf"), float("-inf")) + rank_record(1, 1, -3e38, 1e15)) + part(hide) + part(pinyin)
    + bytes([11, 1, 20]))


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
put("reflinefile", "same-instrument-twice", b"\x00" + refline_file([refline_record("fu", b"IF2603", [1.0]),
    refline_record("sh", b"600000", [2.0]), refline_record("FU", b"if2603", [3.0, 4.0])]))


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


# Broker library events: [page] then [event index][flags][length u16][bytes];
# the index is the row of the target's event table.
TRADE_EVENTS = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 35, 36,
                37, 38]


def trade_event(code, body=b"", error=False, null=False):
    return bytes([TRADE_EVENTS.index(code), (1 if error else 0) | (2 if null else 0)]) + struct.pack("<H", len(body)) + body


def order_field(ref, code, direction, offset, status, price, volume, traded=0, after=0, sysid=b"", exchange="SHFE",
                time=b"09:01:02", trade_id=b"", kind=b"2"):
    return (text(exchange, 8) + text(code, 8) + b"\0" * 24 + text("note", 64) + ref.rjust(12, b" ").ljust(13, b"\0")
            + direction + offset + b"1" + sysid.ljust(21, b"\0") + b"0" + status + kind
            + struct.pack("<diiiIi", price, volume, traded, after, 0, 0) + time.ljust(9, b"\0") + b"\0" * 9
            + trade_id.ljust(21, b"\0") + b"\0" * 5)


def trade_reply(code, ref, trade_id, direction, offset, price, volume, time=b"09:01:03"):
    return (text(code, 8) + ref.rjust(12, b" ").ljust(13, b"\0") + trade_id.ljust(21, b"\0") + direction
            + b"S1".ljust(21, b"\0") + offset + b"1" + b"\0" * 6 + struct.pack("<di", price, volume)
            + time.ljust(9, b"\0") + b"\0" * 3)


def position_reply(code, direction, volume, first, second, kind=0, ref=0.0):
    return text(code, 8) + direction + b"1" + bytes([kind, 0]) + struct.pack("<iddd", volume, first, second, ref)


def contract_reply(code, exchange, multiple, tick, tradable=1):
    return text(code, 8) + text(exchange, 8) + b"\0" * 16 + struct.pack("<i4xdi", multiple, tick, tradable)


def bank(bid, name, account=b""):
    return text(bid, 4) + text("0001", 5) + name.ljust(48, b"\0") + account.ljust(31, b"\0") + b"\0"


put("tradeevents", "login-sequence", b"\x00"
    + trade_event(2, struct.pack("<i", 1)) + trade_event(9, b"11" + "登录提示".encode("gbk"))
    + trade_event(4, "结算单\r\n权益 100000.00\r\n".encode("gbk")) + trade_event(5)
    + trade_event(8, contract_reply("cu2309", "SHFE", 5, 10)) + trade_event(8, contract_reply("rb2310", "SHFE", 10, 1))
    + trade_event(8, contract_reply("SR309", "CZCE", 10, 1, 0)) + trade_event(8, null=True)
    + trade_event(13, order_field(b"1", "cu2309", b"0", b"0", b"3", 68000, 2)) + trade_event(13, null=True)
    + trade_event(12, trade_reply("rb2310", b"2", b"T1", b"0", b"0", 3700, 3)) + trade_event(12, null=True)
    + trade_event(11, position_reply("rb2310", b"2", 3, 111000, 111000, 1)) + trade_event(11, null=True)
    + trade_event(23, bank("1", "工商银行".encode("gbk"))) + trade_event(23, null=True)
    + trade_event(37, bank("1", b"", b"6222000011112222")) + trade_event(37, null=True)
    + trade_event(36, struct.pack("<i", 500)))
put("tradeevents", "pushes-logged-in", b"\x0c"
    + trade_event(21, order_field(b"7", "rb2310", b"0", b"0", b"3", 3700, 2, exchange="SHFE"))
    + trade_event(21, order_field(b"7", "rb2310", b"0", b"0", b"1", 3700, 0, traded=1, after=1, trade_id=b"T7"))
    + trade_event(22, trade_reply("rb2310", b"7", b"T8", b"0", b"0", 3701, 1))
    + trade_event(16, position_reply("rb2310", b"2", 2, 3700.5, 3700.5))
    + trade_event(22, trade_reply("rb2310", b"9", b"T9", b"1", b"3", 3705, 1))
    + trade_event(30, struct.pack("<i", 1 | (0 << 16))) + trade_event(10, struct.pack("<dd", 12345.5, 10000)
                                                                        + "资金\r\n".encode("gbk"))
    + trade_event(6, b"7".rjust(12) + b"\0" + "超过可平仓数量".encode("gbk"), error=True)
    + trade_event(7, b"7".rjust(12) + b"\0" + "撤单失败".encode("gbk"), error=True)
    + trade_event(15, b"rb2310\0\0\0" + b"01\0" + struct.pack("<i", 12)) + trade_event(29, "系统消息".encode("gbk")))
put("tradeevents", "hostile-numbers", b"\x0c"
    + trade_event(11, position_reply("rb2310", b"2", 0x7fffffff, float("nan"), float("inf"), 2, -1e308))
    + trade_event(11, position_reply("rb2310", b"3", 5, 1e308, -1e308, 1)) + trade_event(11, null=True)
    + trade_event(16, position_reply("rb2310", b"2", 0x7fffffff, float("nan"), 1e300, 2, 1e300))
    + trade_event(22, trade_reply("rb2310", b"1", b"X1", b"0", b"0", float("nan"), 0x7fffffff))
    + trade_event(22, trade_reply("rb2310", b"1", b"X2", b"1", b"1", 1e308, 0x7fffffff))
    + trade_event(21, order_field(b"3", "cu2309", b"\x80", b"9", b"3", float("-inf"), -5, traded=0x7fffffff,
                                  after=-0x80000000))
    + trade_event(21, b"\xff" * 216) + trade_event(13, b"\xff" * 216) + trade_event(12, b"\xff" * 96)
    + trade_event(8, b"\xff" * 52) + trade_event(23, b"\xff" * 89) + trade_event(38, b"\xff" * 89)
    + trade_event(35, b"\xff" * 52) + trade_event(24, b"\xff" * 24) + trade_event(9, b"\xff" * 300))
put("tradeevents", "errors-and-relogin", b"\x0c" + trade_event(30, struct.pack("<i", 0))
    + trade_event(2, struct.pack("<i", -1)) + trade_event(2, struct.pack("<i", 2))
    + trade_event(13, "查询失败".encode("gbk"), error=True) + trade_event(12, b"x", error=True)
    + trade_event(11, b"", error=True) + trade_event(14, b"", error=True) + trade_event(14, struct.pack("<i", 1))
    + trade_event(25, "转帐记录".encode("gbk")) + trade_event(26, "成功".encode("gbk"))
    + trade_event(28, b"") + trade_event(3, b"", error=True))


def reply_packet(ptype, body, count=1, index=0):
    return bytes([ptype, count, index]) + struct.pack("<H", len(body)) + body


# Start-up downloads: [steps] then packets.
names = b"".join(bytes([0, 1]) + text(c, 7) + text(n, 9) + struct.pack("<IIBBH2x", 100, 1, 2, 0, i)
                 for i, (c, n) in enumerate([("000001", "IDX"), ("600000", "PF")]))
put("startupsync", "version-newer", b"\x01" + reply_packet(202, struct.pack("<I", 200)))
put("startupsync", "config-file", b"\x02" + reply_packet(206, b"\0" * 32 + struct.pack("<II", 10, 20230901)
                                                         + b"\0" * 4 + b"[A]\r\nk=1\r\n")
    + b"".join(reply_packet(205, b"") for _ in range(6))
    + reply_packet(110, struct.pack("<I", 9) + b"\x03" + struct.pack("<I", 7) + text("B7", 17) + struct.pack("<I", 2))
    + reply_packet(111, b"\0" + struct.pack("<IH", 7, 1) + struct.pack("<H", 1000) + text("600000", 7)))
put("startupsync", "code-tables", b"\x04" + reply_packet(51, b"\0" * 5 + struct.pack("<H", 2) + names)
    + reply_packet(51, b"\0" * 5 + struct.pack("<H", 2) + names)
    + reply_packet(34, b"\0" + text("IF", 7) + text("IF2603", 7) + text("ZZ", 7) + text("NONE", 7)))
put("startupsync", "finance", b"\x08" + reply_packet(14, b"\0" + struct.pack("<H", 0) + b"\0" * 6
                                                     + struct.pack("<H", 1) + b"\x01" * 32
                                                     + struct.pack("<H", 65535) + b"\x02" * 32, 2, 0)
    + reply_packet(14, struct.pack("<H", 0) + b"\x03" * 32, 2, 1))


# Login: [mode] then per connection [handshake: length u16][packet count][packets].
login_info = bytearray(528)
login_info[514:518] = bytes([10, 1, 2, 3])
put("loginreplies", "two-stage", b"\x00" + part(b"") + b"\x01" + reply_packet(3, bytes(login_info))
    + part(b"") + b"\x01" + reply_packet(3, b""))
put("loginreplies", "refused", b"\x00" + part(b"") + b"\x01" + reply_packet(2, b"\0\0\0" + "帐号已过期".encode("gbk")))
put("loginreplies", "refusal-without-nul", b"\x04" + part(b"") + b"\x01" + reply_packet(2, b"\0\0\0" + b"x" * 300))
put("loginreplies", "short-login-info", b"\x00" + part(b"") + b"\x01" + reply_packet(3, bytes(login_info[:100])))
put("loginreplies", "data-server-reply", b"\x04" + part(b"") + b"\x01" + reply_packet(207, b"\x7f\0\0\x01"))
put("loginreplies", "socks5", b"\x01" + part(b"\x05\x02\x01\x00\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50") + b"\x01"
    + reply_packet(3, bytes(login_info)) + part(b"\x05\x00\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50") + b"\x01"
    + reply_packet(3, b""))
put("loginreplies", "socks4", b"\x06" + part(b"\x00\x5a\x00\x50\x7f\x00\x00\x01") + b"\x01"
    + reply_packet(207, b"\x7f\0\0\x01"))
put("loginreplies", "http-proxy", b"\x07" + part(b"HTTP/1.1 200 Connection established\r\n\r\n") + b"\x01"
    + reply_packet(207, b"\x7f\0\0\x01"))
put("loginreplies", "http-407", b"\x07" + part(b"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"))
put("loginreplies", "relay", b"\x14" + part(b"\x00" * 16) + b"\x01" + reply_packet(207, b"\x7f\0\0\x01"))
put("loginreplies", "cached-info", b"\x20" + part(bytes(login_info)) + b"\x01" + reply_packet(3, b""))
put("loginreplies", "password-change", b"\x08" + part(b"") + b"\x01" + reply_packet(2, b"\0\0\0bad"))


# K-line marks: [decimals][divisor u32] then the weight file and the information-mine index as parts.
def packed(y, mo, d, h=0, mi=0):
    return ((y - 2000) << 26) | (mo << 22) | (d << 17) | (h << 12) | (mi << 6)


def weight(date, bonus=0, rights=0, price=0, dividend=0, conversion=0, total=0, traded=0):
    return struct.pack("<8I4x", date, bonus, rights, price, dividend, conversion, total, traded)


def mine(ymd, title, time=93000):
    r = bytearray(256)
    r[3:7] = struct.pack("<I", ymd)
    r[7:11] = struct.pack("<I", time)
    r[11:11 + len(title)] = title
    return bytes(r)


put("klinemarks", "two-events", b"\x02" + struct.pack("<I", 1000)
    + part(weight(packed(2019, 12, 24), bonus=20000, dividend=1500) + weight(packed(2019, 12, 30), rights=30000,
                                                                               price=8000, total=500, traded=300))
    + part(mine(20191223, "公告一".encode("gbk")) + mine(20191226, "公告二".encode("gbk"))))
put("klinemarks", "hostile", b"\xf0" + struct.pack("<I", 0)
    + part(weight(0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff) + weight(0) + b"\x01" * 20)
    + part(b"\xff" * 256 * 3 + b"\x02" * 100))
put("klinemarks", "many-mines-unsorted", b"\x03" + struct.pack("<I", 100) + part(b"")
    + part(b"".join(mine(20200000 - i * 37, b"T" * 80) for i in range(140))))


# Account verification: [mode] then the library's line, the handshake reply, the server's reply.
put("accountverifier", "carried", b"\x00" + part(b"V|demo|demo|8\n") + part(b"") + part(b"x|0|ok|\n"))
put("accountverifier", "refused", b"\x00" + part(b"V|demo|demo|8\n") + part(b"")
    + part(b"x|-1|" + "密码错误".encode("gbk") + b"|\n"))
put("accountverifier", "line-without-feed", b"\x00" + part(b"V" * 200) + part(b"") + part(b"x|0|\n"))
put("accountverifier", "reply-fills-buffer", b"\x00" + part(b"V\n") + part(b"") + part(b"x|1|" + b"m" * 600))
put("accountverifier", "socks5", b"\x01" + part(b"V\n") + part(b"\x05\x02\x01\x00\x05\x00\x00\x01\x7f\0\0\x01\0\x50")
    + part(b"x|0|\n"))
put("accountverifier", "http", b"\x03" + part(b"V\n") + part(b"HTTP/1.1 200 OK\r\n\r\n") + part(b"x|2|note\n"))
put("accountverifier", "relay", b"\x10" + part(b"V\n") + part(b"\0" * 16) + part(b"x|0|\n"))
put("accountverifier", "direct-without-nul", b"\x40" + part(b"") + part(b"") + part(b"\x01" + b"n" * 600))


# Network replies: [mode] then the reply.
host_list = b"[Group1]\r\ns1=http://News1.Example/a/\r\ns2=news2.example\r\n[Group2]\r\ns1=news3.example\r\n"
put("netreplies", "http-host-list", b"\x04HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(host_list) + host_list)
put("netreplies", "http-not-a-list", b"\x04HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
put("netreplies", "http-no-length", b"\x00HTTP/1.0 200 OK\r\n\r\nbody without an end")
put("netreplies", "http-short-body", b"\x00HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabc")
put("netreplies", "http-404", b"\x00HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nabc")
ntp = bytes([0x1C, 2, 0, 0]) + b"\0" * 20 + b"\0" * 8 + struct.pack(">II", 3912345678, 0) * 2
put("netreplies", "time-server", b"\x05" + ntp)
put("netreplies", "time-server-other-zone", b"\x0d" + ntp)
put("netreplies", "time-server-short", b"\x05" + ntp[:40])
put("netreplies", "time-server-not-ours", b"\x01" + ntp)
put("netreplies", "host-list", b"\x02" + host_list + b"[Group2]\r\ns2=/\r\ns3=http://\r\n")
put("netreplies", "ping-reply", b"\x03" + b"\0\0\0\0\x4c\x4b" + b"\0" * 38)


# Information files: [mode] then the file (news types: two parts).
def notice(title, name, time=0x5e000000):
    r = bytearray(108)
    r[2:4] = struct.pack("<H", 7)
    r[8:8 + len(title)] = title
    r[88:88 + len(name)] = name
    r[104:108] = struct.pack("<I", time)
    return bytes(r)


put("infofiles", "info-mine-index", b"\x00" + mine(20191223, "公告一".encode("gbk")) + mine(20191226, b"T" * 200)
    + b"\x01" * 100)
put("infofiles", "notice-list", b"\x01" + notice("交易所通知".encode("gbk"), b"N0_1.txt")
    + notice(b"x" * 90, b"../../etc/passwd") + notice(b"", b"a" * 16) + notice(b"dots", b"..") + b"\x07" * 50)
put("infofiles", "news-types", b"\x02" + part(("[NEWSTYPE]\r\nFilter=7,0,0,-1\r\nID1=综合\r\nID1_BRANCH1=期货,铜,铝\r\n"
                                              "ID2=" + "长" * 20 + "\r\nID2_BRANCH1=名字很长很长很长,k\r\nID3=三\r\n"
                                              "ID3_BRANCH1=only\r\n[OEMNEWS]\r\nID128=oem\r\n").encode("gbk"))
    + part(b"[NEWSTYPE]\r\nFilter=99999999999,-5\r\n"))
put("infofiles", "news-types-many-keywords", b"\x02" + part(b"[NEWSTYPE]\r\nFilter=-1,-1,-1,-1\r\nID1=a\r\nID1_BRANCH1=b"
                                                            + b",kkkkkkkkkkkkkkkkkkkkkkkkk" * 30 + b"\r\n") + part(b""))


# Sealed values: [room] then the stored text.
put("sealedtext", "plain", b"\x0bdemo")
put("sealedtext", "sealed-form-bad-base64", b"\x1fKP1:!!!!")
put("sealedtext", "sealed-form-short", b"\x1fKP1:QUJD")
put("sealedtext", "sealed-form-altered", b"\x1fKP1:" + b"QUJD" * 20)
put("sealedtext", "gbk-cut", b"\x03" + "密码".encode("gbk"))


# Page bar files: the index, a user page file, the start page, each a part.
def page_index(paths):
    return struct.pack("<I", 1) + b"".join(p.ljust(260, b"\0")[:260] for p in paths)


def page_header(name, body=b"", magic=b"vxpage13"):
    return magic + name.ljust(64, b"\0")[:64] + struct.pack("<I", len(body)) + body


put("pagetable", "index-and-page", part(page_index([b"..\\cfg\\user\\vxpage1.ppg", b"..\\data\\vxpage5.ppg", b"",
                                                     b"..\\cfg\\vxpage0.ppg"]))
    + part(page_header("我的页面".encode("gbk"), b"\0" * 40)) + part(b"..\\cfg\\user\\vxpage1.ppg".ljust(260, b"\0")))
put("pagetable", "bad-page-set-aside", part(page_index([b"..\\cfg\\user\\vxpage1.ppg"]))
    + part(page_header(b"N" * 64, b"\0" * 10)[:80]) + part(b"x" * 300))
put("pagetable", "other-version", part(b"\x02\0\0\0" + b"p" * 260) + part(page_header(b"old", magic=b"vxpage05"))
    + part(b""))


# Trade account settings: Consign.ini, stopordr.ini, OptionShortcut.dat as parts.
put("tradeconfig", "account", part(("[AutoBuyStop]\r\nrb=10,20,5\r\ncu=-1,x,3\r\n[AutoSellStop]\r\nrb=0,0,9\r\n"
                                    "IF=99999999999,1,1\r\n[ShortCut]\r\nsc1=螺纹,rb2310\r\nsc2=,\r\nsc3=铜\r\n"
                                    "[Script]\r\nStopTrigger=-5\r\nStopLPrice=9\r\nPriceOffsetS=2147483647\r\n"
                                    "[DefVol]\r\nrb=3\r\n").encode("gbk"))
    + part(b"[Stop]\r\nrb231021=3650,5,3800,3700\r\nrb231031=3760,0,3600,0\r\ncu230921=nan,inf,1e308,-1\r\n")
    + part(b"a\x01\0\0\0\0\0\0" + b"b" + b"\xff" * 7 + b"\x05"))
put("tradeconfig", "entry-stops-hostile", part(b"") + part(b"[Stop]\r\nrb231021=1e400,1e400,1e400,1e400\r\n"
                                                             b"rb231031=-3,-3,-3,-3\r\ncu230921=1,2,3\r\n"
                                                             b"cu230921=1,2,3,4,5\r\n") + part(b"\0" * 7))


# Skin folders: [unused] then skin.ini and [picture index][length u16][bytes] pictures.
def bmp(width, height, colour=(0x20, 0x40, 0x80)):
    row = bytes(colour) * width
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)


skin_ini = b"[Color]\r\nStatusCol=255\r\nToolBarMask=16777215\r\n[UI]\r\nToolBarImageWidth=16\r\nToolBarImageHeight=16\r\n"
put("skin", "pictures", b"\0" + part(skin_ini) + b"\x00" + part(bmp(64, 16)) + b"\x01" + part(bmp(30, 20))
    + b"\x02" + part(bmp(40, 20, (0x80, 0x40, 0x20))) + b"\x03" + part(bmp(8, 22)))
put("skin", "huge-sizes", b"\0" + part(b"[UI]\r\nToolBarImageWidth=2000000000\r\nToolBarImageHeight=2000000000\r\n"
                                       b"ToolBarButtonWidth=-5\r\nToolBarButtonHeight=99999999\r\n"
                                       b"StatusBarHeight=-1\r\nToolBarWidth=2147483647\r\n")
    + b"\x00" + part(bmp(64, 16)))
put("skin", "broken-picture", b"\0" + part(b"") + b"\x00" + part(bmp(64, 16)[:70]) + b"\x01" + part(b"BM" + b"\xff" * 60))
