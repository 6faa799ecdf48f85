#!/usr/bin/env python3
# Writes cipher_vectors.txt, the known answers the formula-store cipher is
# checked against. A separate, deliberately plain implementation (lists of
# bits, tables indexed from 1 as printed in FIPS 46-3), so that a fault in the
# C++ one cannot hide in both.
#   python3 tests/formula/data/make_cipher_vectors.py > tests/formula/data/cipher_vectors.txt
# Before writing, the same code run in the standard DES bit order is checked
# against the classic published DES example, which proves the tables.

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22, 14, 6,
      64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
FP = [IP.index(i) + 1 for i in range(1, 65)]  # the inverse, derived rather than typed
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
     16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27, 19, 11, 3,
       60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37,
       29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
S = [
    "14 4 13 1 2 15 11 8 3 10 6 12 5 9 0 7 0 15 7 4 14 2 13 1 10 6 12 11 9 5 3 8 "
    "4 1 14 8 13 6 2 11 15 12 9 7 3 10 5 0 15 12 8 2 4 9 1 7 5 11 3 14 10 0 6 13",
    "15 1 8 14 6 11 3 4 9 7 2 13 12 0 5 10 3 13 4 7 15 2 8 14 12 0 1 10 6 9 11 5 "
    "0 14 7 11 10 4 13 1 5 8 12 6 9 3 2 15 13 8 10 1 3 15 4 2 11 6 7 12 0 5 14 9",
    "10 0 9 14 6 3 15 5 1 13 12 7 11 4 2 8 13 7 0 9 3 4 6 10 2 8 5 14 12 11 15 1 "
    "13 6 4 9 8 15 3 0 11 1 2 12 5 10 14 7 1 10 13 0 6 9 8 7 4 15 14 3 11 5 2 12",
    "7 13 14 3 0 6 9 10 1 2 8 5 11 12 4 15 13 8 11 5 6 15 0 3 4 7 2 12 1 10 14 9 "
    "10 6 9 0 12 11 7 13 15 1 3 14 5 2 8 4 3 15 0 6 10 1 13 8 9 4 5 11 12 7 2 14",
    "2 12 4 1 7 10 11 6 8 5 3 15 13 0 14 9 14 11 2 12 4 7 13 1 5 0 15 10 3 9 8 6 "
    "4 2 1 11 10 13 7 8 15 9 12 5 6 3 0 14 11 8 12 7 1 14 2 13 6 15 0 9 10 4 5 3",
    "12 1 10 15 9 2 6 8 0 13 3 4 14 7 5 11 10 15 4 2 7 12 9 5 6 1 13 14 0 11 3 8 "
    "9 14 15 5 2 8 12 3 7 0 4 10 1 13 11 6 4 3 2 12 9 5 15 10 11 14 1 7 6 0 8 13",
    "4 11 2 14 15 0 8 13 3 12 9 7 5 10 6 1 13 0 11 7 4 9 1 10 14 3 5 12 2 15 8 6 "
    "1 4 11 13 12 3 7 14 10 15 6 8 0 5 9 2 6 11 13 8 1 4 10 7 9 5 0 15 14 2 3 12",
    "13 2 8 4 6 15 11 1 10 9 3 14 5 0 12 7 1 15 13 8 10 3 7 4 12 5 6 11 0 14 9 2 "
    "7 11 4 1 9 12 14 2 0 6 10 13 15 3 5 8 2 1 14 7 4 10 8 13 15 12 9 0 3 5 6 11",
]
S = [[int(x) for x in box.split()] for box in S]
for box in S:
    for row in range(4):
        assert sorted(box[16 * row:16 * row + 16]) == list(range(16))


def to_bits(data, lsb_first):
    bits = []
    for byte in data:
        order = range(8) if lsb_first else range(7, -1, -1)
        bits += [(byte >> k) & 1 for k in order]
    return bits


def from_bits(bits, lsb_first):
    out = bytearray()
    for i in range(0, len(bits), 8):
        group = bits[i:i + 8]
        if not lsb_first:
            group = group[::-1]
        out.append(sum(b << k for k, b in enumerate(group)))
    return bytes(out)


def permute(bits, table):
    return [bits[t - 1] for t in table]


def subkeys(half, lsb_first):
    cd = permute(to_bits(half, lsb_first), PC1)
    c, d = cd[:28], cd[28:]
    keys = []
    for s in SHIFTS:
        c = c[s:] + c[:s]
        d = d[s:] + d[:s]
        keys.append(permute(c + d, PC2))
    return keys


def f(half, key, lsb_out):
    x = [a ^ b for a, b in zip(permute(half, E), key)]
    out = []
    for g in range(8):
        b = x[6 * g:6 * g + 6]
        v = S[g][16 * (2 * b[0] + b[5]) + 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4]]
        order = range(4) if lsb_out else range(3, -1, -1)
        out += [(v >> k) & 1 for k in order]
    return permute(out, P)


def block(data, keys, encipher, standard=False):
    lsb = not standard
    bits = permute(to_bits(data, lsb), IP)
    l, r = bits[:32], bits[32:]
    if encipher:
        for k in keys:
            l, r = r, [a ^ b for a, b in zip(l, f(r, k, lsb))]
    else:
        for k in reversed(keys):
            l, r = [a ^ b for a, b in zip(r, f(l, k, lsb))], l
    joined = (r + l) if standard else (l + r)
    return from_bits(permute(joined, FP), lsb)


class Cipher:
    def __init__(self, key):
        assert 0 < len(key) <= 16
        self.key = key.ljust(16, b"\0")
        self.k1 = subkeys(self.key[:8], True)
        self.k2 = subkeys(self.key[8:], True) if len(key) > 8 else None

    def one(self, data, encipher):
        if self.k2 is None:
            return block(data, self.k1, encipher)
        data = block(data, self.k1, encipher)
        data = block(data, self.k2, not encipher)
        return block(data, self.k1, encipher)

    def run(self, data, encipher):
        return b"".join(self.one(data[i:i + 8], encipher) for i in range(0, len(data) // 8 * 8, 8))

    def container(self, plain):
        body = plain + b"\0" * ((-len(plain)) % 8)
        return (b"\x01\0\0\0" + len(plain).to_bytes(4, "little") + self.run(self.key, True) +
                self.run(body, True))


# The classic worked example of standard DES proves the tables.
assert block(bytes.fromhex("0123456789ABCDEF"), subkeys(bytes.fromhex("133457799BBCDFF1"), False), True,
             standard=True) == bytes.fromhex("85E813540F0AB405")

print("# key(ascii) plain(hex) cipher(hex): block vectors, ECB over the whole plain")
plains = [bytes(8), bytes.fromhex("0123456789abcdef"), b"VxIndex\x01" + b"MACD\0\0\0\0" + b"MACD\0\0\0\0"]
for key in [b"A", b"KALO", b"12345678", b"123456789", b"7Q42MWRTZ5KHX83J", b"QWHZRMTKX46VB2LN"]:
    c = Cipher(key)
    for p in plains:
        enc = c.run(p, True)
        assert c.run(enc, False) == p
        print("block", key.decode(), p.hex(), enc.hex())
print("# key(ascii) plain(hex) container(hex)")
for key, plain in [(b"7Q42MWRTZ5KHX83J", b""), (b"7Q42MWRTZ5KHX83J", b"Hello"),
                   (b"QWHZRMTKX46VB2LN", b"ViOutprt\x01\0\0\0\0")]:
    print("container", key.decode(), plain.hex() or "-", Cipher(key).container(plain).hex())
