#!/usr/bin/env python3
# Writes tests/fixtures/encoding/decoded.txt.gz: what each encoding's decoder makes of a set of
# byte sequences, for the body decoding test. The decoders below follow the WHATWG Encoding
# Standard's decoder steps one by one, with its own index tables, and are written apart from the
# C++ decoders on purpose: the test compares the two.
#
# Usage: tools/encoding_fixture.py <folder holding encodings.json and the index-*.txt files>
#
# Portions incorporated from the Encoding Standard: Copyright © WHATWG (Apple, Google, Mozilla,
# Microsoft), BSD 3-Clause License.
#
# Each line: <encoding> <bytes> <code points>, or <encoding> <prefix>*<suffix> followed by 256
# results, one for each byte 00..FF put between prefix and suffix. Bytes and code points are hex,
# code points joined by ",", "-" for no output.
import gzip
import json
import os
import sys

EOQ = None
ERROR = 0xFFFD
FINISHED = object()


def read_index(folder, name):
    table = {}
    with open(os.path.join(folder, f"index-{name}.txt"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                pointer, code_point = line.split()[:2]
                table[int(pointer)] = int(code_point, 16)
    return table


class Stream:
    def __init__(self, data):
        self.items = list(data)

    def read(self):
        return self.items.pop(0) if self.items else EOQ

    def prepend(self, *items):
        self.items[0:0] = [i for i in items if i is not EOQ]


def ascii_byte(b):
    return b is not EOQ and b <= 0x7F


def in_range(b, lo, hi):
    return b is not EOQ and lo <= b <= hi


def run(decoder, data):
    stream, out = Stream(data), []
    while True:
        result = decoder(stream.read(), stream)
        if result is FINISHED:
            return out
        if result is not None:
            out.extend(result if isinstance(result, list) else [result])


def single_byte(index):
    def decoder(byte, stream):
        if byte is EOQ:
            return FINISHED
        if ascii_byte(byte):
            return byte
        return index.get(byte - 0x80, ERROR)

    return decoder


def utf8():
    s = {"cp": 0, "seen": 0, "needed": 0, "lower": 0x80, "upper": 0xBF}

    def decoder(byte, stream):
        if byte is EOQ:
            if s["needed"]:
                s["needed"] = 0
                return ERROR
            return FINISHED
        if s["needed"] == 0:
            if byte <= 0x7F:
                return byte
            if 0xC2 <= byte <= 0xDF:
                s["needed"], s["cp"] = 1, byte & 0x1F
            elif 0xE0 <= byte <= 0xEF:
                if byte == 0xE0:
                    s["lower"] = 0xA0
                if byte == 0xED:
                    s["upper"] = 0x9F
                s["needed"], s["cp"] = 2, byte & 0xF
            elif 0xF0 <= byte <= 0xF4:
                if byte == 0xF0:
                    s["lower"] = 0x90
                if byte == 0xF4:
                    s["upper"] = 0x8F
                s["needed"], s["cp"] = 3, byte & 0x7
            else:
                return ERROR
            return None
        if not s["lower"] <= byte <= s["upper"]:
            s.update(cp=0, needed=0, seen=0, lower=0x80, upper=0xBF)
            stream.prepend(byte)
            return ERROR
        s["lower"], s["upper"] = 0x80, 0xBF
        s["cp"] = (s["cp"] << 6) | (byte & 0x3F)
        s["seen"] += 1
        if s["seen"] != s["needed"]:
            return None
        cp = s["cp"]
        s.update(cp=0, needed=0, seen=0)
        return cp

    return decoder


def gb18030(index, ranges):
    starts = sorted(ranges)

    def ranges_code_point(pointer):
        if 39419 < pointer < 189000 or pointer > 1237575:
            return None
        if pointer == 7457:
            return 0xE7C7
        offset = max(p for p in starts if p <= pointer)
        return ranges[offset] + pointer - offset

    s = {"first": 0, "second": 0, "third": 0}

    def decoder(byte, stream):
        if byte is EOQ and s["first"] == s["second"] == s["third"] == 0:
            return FINISHED
        if byte is EOQ:
            s.update(first=0, second=0, third=0)
            return ERROR
        if s["third"]:
            if not in_range(byte, 0x30, 0x39):
                stream.prepend(s["second"], s["third"], byte)
                s.update(first=0, second=0, third=0)
                return ERROR
            cp = ranges_code_point(
                (((s["first"] - 0x81) * 10 + s["second"] - 0x30) * 126 + s["third"] - 0x81) * 10
                + byte
                - 0x30
            )
            s.update(first=0, second=0, third=0)
            return ERROR if cp is None else cp
        if s["second"]:
            if in_range(byte, 0x81, 0xFE):
                s["third"] = byte
                return None
            stream.prepend(s["second"], byte)
            s.update(first=0, second=0)
            return ERROR
        if s["first"]:
            if in_range(byte, 0x30, 0x39):
                s["second"] = byte
                return None
            lead, pointer = s["first"], None
            s["first"] = 0
            offset = 0x40 if byte < 0x7F else 0x41
            if in_range(byte, 0x40, 0x7E) or in_range(byte, 0x80, 0xFE):
                pointer = (lead - 0x81) * 190 + (byte - offset)
            cp = None if pointer is None else index.get(pointer)
            if cp is not None:
                return cp
            if ascii_byte(byte):
                stream.prepend(byte)
            return ERROR
        if ascii_byte(byte):
            return byte
        if byte == 0x80:
            return 0x20AC
        if in_range(byte, 0x81, 0xFE):
            s["first"] = byte
            return None
        return ERROR

    return decoder


def big5(index):
    s = {"lead": 0}

    def decoder(byte, stream):
        if byte is EOQ and s["lead"]:
            s["lead"] = 0
            return ERROR
        if byte is EOQ:
            return FINISHED
        if s["lead"]:
            lead, pointer = s["lead"], None
            s["lead"] = 0
            offset = 0x40 if byte < 0x7F else 0x62
            if in_range(byte, 0x40, 0x7E) or in_range(byte, 0xA1, 0xFE):
                pointer = (lead - 0x81) * 157 + (byte - offset)
            pairs = {1133: [0xCA, 0x304], 1135: [0xCA, 0x30C], 1164: [0xEA, 0x304], 1166: [0xEA, 0x30C]}
            if pointer in pairs:
                return pairs[pointer]
            cp = None if pointer is None else index.get(pointer)
            if cp is not None:
                return cp
            if ascii_byte(byte):
                stream.prepend(byte)
            return ERROR
        if ascii_byte(byte):
            return byte
        if in_range(byte, 0x81, 0xFE):
            s["lead"] = byte
            return None
        return ERROR

    return decoder


def euc_jp(jis0208, jis0212):
    s = {"jis0212": False, "lead": 0}

    def decoder(byte, stream):
        if byte is EOQ and s["lead"]:
            s["lead"] = 0
            return ERROR
        if byte is EOQ:
            return FINISHED
        if s["lead"] == 0x8E and in_range(byte, 0xA1, 0xDF):
            s["lead"] = 0
            return 0xFF61 - 0xA1 + byte
        if s["lead"] == 0x8F and in_range(byte, 0xA1, 0xFE):
            s["jis0212"], s["lead"] = True, byte
            return None
        if s["lead"]:
            lead, cp = s["lead"], None
            s["lead"] = 0
            if in_range(lead, 0xA1, 0xFE) and in_range(byte, 0xA1, 0xFE):
                table = jis0212 if s["jis0212"] else jis0208
                cp = table.get((lead - 0xA1) * 94 + byte - 0xA1)
            s["jis0212"] = False
            if cp is not None:
                return cp
            if ascii_byte(byte):
                stream.prepend(byte)
            return ERROR
        if ascii_byte(byte):
            return byte
        if byte in (0x8E, 0x8F) or in_range(byte, 0xA1, 0xFE):
            s["lead"] = byte
            return None
        return ERROR

    return decoder


def iso_2022_jp(jis0208):
    s = {"state": "ascii", "output_state": "ascii", "lead": 0, "output": False}

    def decoder(byte, stream):
        state = s["state"]
        if state in ("ascii", "roman", "katakana", "lead"):
            if byte == 0x1B:
                s["state"] = "escape start"
                return None
            if byte is EOQ:
                return FINISHED
            s["output"] = False
            if state == "ascii" and byte <= 0x7F and byte not in (0x0E, 0x0F):
                return byte
            if state == "roman":
                if byte == 0x5C:
                    return 0xA5
                if byte == 0x7E:
                    return 0x203E
                if byte <= 0x7F and byte not in (0x0E, 0x0F):
                    return byte
            if state == "katakana" and 0x21 <= byte <= 0x5F:
                return 0xFF61 - 0x21 + byte
            if state == "lead" and 0x21 <= byte <= 0x7E:
                s["lead"], s["state"] = byte, "trail"
                return None
            return ERROR
        if state == "trail":
            if byte == 0x1B:
                s["state"] = "escape start"
                return ERROR
            s["state"] = "lead"
            if in_range(byte, 0x21, 0x7E):
                cp = jis0208.get((s["lead"] - 0x21) * 94 + byte - 0x21)
                return ERROR if cp is None else cp
            if byte is EOQ:
                stream.prepend(byte)
            return ERROR
        if state == "escape start":
            if byte in (0x24, 0x28):
                s["lead"], s["state"] = byte, "escape"
                return None
            stream.prepend(byte)
            s["output"], s["state"] = False, s["output_state"]
            return ERROR
        lead = s["lead"]
        s["lead"] = 0
        new = None
        if lead == 0x28 and byte == 0x42:
            new = "ascii"
        elif lead == 0x28 and byte == 0x4A:
            new = "roman"
        elif lead == 0x28 and byte == 0x49:
            new = "katakana"
        elif lead == 0x24 and byte in (0x40, 0x42):
            new = "lead"
        if new is not None:
            s["state"] = s["output_state"] = new
            output = s["output"]
            s["output"] = True
            return ERROR if output else None
        stream.prepend(lead, byte)
        s["output"], s["state"] = False, s["output_state"]
        return ERROR

    return decoder


def shift_jis(jis0208):
    s = {"lead": 0}

    def decoder(byte, stream):
        if byte is EOQ and s["lead"]:
            s["lead"] = 0
            return ERROR
        if byte is EOQ:
            return FINISHED
        if s["lead"]:
            lead, pointer = s["lead"], None
            s["lead"] = 0
            offset = 0x40 if byte < 0x7F else 0x41
            lead_offset = 0x81 if lead < 0xA0 else 0xC1
            if in_range(byte, 0x40, 0x7E) or in_range(byte, 0x80, 0xFC):
                pointer = (lead - lead_offset) * 188 + byte - offset
            if pointer is not None and 8836 <= pointer <= 10715:
                return 0xE000 - 8836 + pointer
            cp = None if pointer is None else jis0208.get(pointer)
            if cp is not None:
                return cp
            if ascii_byte(byte):
                stream.prepend(byte)
            return ERROR
        if ascii_byte(byte) or byte == 0x80:
            return byte
        if in_range(byte, 0xA1, 0xDF):
            return 0xFF61 - 0xA1 + byte
        if in_range(byte, 0x81, 0x9F) or in_range(byte, 0xE0, 0xFC):
            s["lead"] = byte
            return None
        return ERROR

    return decoder


def euc_kr(index):
    s = {"lead": 0}

    def decoder(byte, stream):
        if byte is EOQ and s["lead"]:
            s["lead"] = 0
            return ERROR
        if byte is EOQ:
            return FINISHED
        if s["lead"]:
            lead, pointer = s["lead"], None
            s["lead"] = 0
            if in_range(byte, 0x41, 0xFE):
                pointer = (lead - 0x81) * 190 + (byte - 0x41)
            cp = None if pointer is None else index.get(pointer)
            if cp is not None:
                return cp
            if ascii_byte(byte):
                stream.prepend(byte)
            return ERROR
        if ascii_byte(byte):
            return byte
        if in_range(byte, 0x81, 0xFE):
            s["lead"] = byte
            return None
        return ERROR

    return decoder


def replacement():
    s = {"returned": False}

    def decoder(byte, stream):
        if byte is EOQ or s["returned"]:
            return FINISHED
        s["returned"] = True
        return ERROR

    return decoder


def utf16(big_endian):
    s = {"byte": None, "surrogate": None}

    def decoder(byte, stream):
        if byte is EOQ and (s["byte"] is not None or s["surrogate"] is not None):
            s.update(byte=None, surrogate=None)
            return ERROR
        if byte is EOQ:
            return FINISHED
        if s["byte"] is None:
            s["byte"] = byte
            return None
        unit = (s["byte"] << 8) + byte if big_endian else (byte << 8) + s["byte"]
        s["byte"] = None
        if s["surrogate"] is not None:
            lead, s["surrogate"] = s["surrogate"], None
            if 0xDC00 <= unit <= 0xDFFF:
                return 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00)
            b1, b2 = unit >> 8, unit & 0xFF
            stream.prepend(*([b1, b2] if big_endian else [b2, b1]))
            return ERROR
        if 0xD800 <= unit <= 0xDBFF:
            s["surrogate"] = unit
            return None
        if 0xDC00 <= unit <= 0xDFFF:
            return ERROR
        return unit

    return decoder


def x_user_defined():
    def decoder(byte, stream):
        if byte is EOQ:
            return FINISHED
        return byte if byte <= 0x7F else 0xF780 + byte - 0x80

    return decoder


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "encodings.json"), encoding="utf-8") as f:
        names = [e["name"] for group in json.load(f) for e in group["encodings"]]
    idx = {}

    def index(name):
        if name not in idx:
            idx[name] = read_index(folder, name)
        return idx[name]

    def make(name):
        if name == "UTF-8":
            return utf8()
        if name in ("GBK", "gb18030"):
            return gb18030(index("gb18030"), index("gb18030-ranges"))
        if name == "Big5":
            return big5(index("big5"))
        if name == "EUC-JP":
            return euc_jp(index("jis0208"), index("jis0212"))
        if name == "ISO-2022-JP":
            return iso_2022_jp(index("jis0208"))
        if name == "Shift_JIS":
            return shift_jis(index("jis0208"))
        if name == "EUC-KR":
            return euc_kr(index("euc-kr"))
        if name == "replacement":
            return replacement()
        if name in ("UTF-16BE", "UTF-16LE"):
            return utf16(name == "UTF-16BE")
        if name == "x-user-defined":
            return x_user_defined()
        table = "iso-8859-8" if name == "ISO-8859-8-I" else name.lower()
        return single_byte(index(table))

    def text(cps):
        return ",".join(f"{c:X}" for c in cps) or "-"

    lines = []

    def row(name, data):
        lines.append(f"{name} {bytes(data).hex().upper() or '-'} {text(run(make(name), data))}")

    def sweep(name, prefix, suffix=b""):
        results = [text(run(make(name), prefix + bytes([b]) + suffix)) for b in range(256)]
        lines.append(f"{name} {prefix.hex().upper()}*{suffix.hex().upper()} {' '.join(results)}")

    for name in names:
        sweep(name, b"")
    for name in ("gb18030", "Big5", "EUC-JP", "Shift_JIS", "EUC-KR"):
        for lead in range(0x80, 0x100):
            sweep(name, bytes([lead]))
    for second in range(0xA1, 0xFF):
        sweep("EUC-JP", bytes([0x8F, second]))
    for name in ("GBK", "gb18030"):
        for prefix in ("8130", "813081", "8431A4", "8431A5", "E3329A", "FE39FE", "8135F4"):
            sweep(name, bytes.fromhex(prefix))
        for four in ("81308130", "8431A439", "90308130", "E3329A35", "8431A530", "8135F437",
                     "84318730", "E3329A36", "FE39FE39", "81308131"):
            row(name, bytes.fromhex(four))
    # ISO-2022-JP: every byte after each state's way in, alone and before an "A".
    states = ("", "1B2842", "1B284A", "1B2849", "1B2440", "1B2442", "1B244230", "1B", "1B28",
              "1B24", "1B284A1B", "1B24421B", "1B2442301B", "1B28491B28")
    for prefix in states:
        sweep("ISO-2022-JP", bytes.fromhex(prefix))
        sweep("ISO-2022-JP", bytes.fromhex(prefix), b"A")
    for data in ("1B2442", "1B24421B2842", "1B2842412B1B2842", "1B284A1B284A5C", "1B2442302131",
                 "1B244230211B2842", "1B28491B2442", "0E410F", "1B284A5C7E1B28425C7E",
                 "1B244230213021", "1B2442307E", "1B24427421"):
        row("ISO-2022-JP", bytes.fromhex(data))
    # A text whole, after a stray byte, and with its last byte cut.
    texts = {
        "gb18030": "中文文本 abc €",
        "GBK": "中文文本 abc",
        "Big5": "中文文本 abc",
        "EUC-JP": "日本語のテキスト abc ｶﾀ",
        "Shift_JIS": "日本語のテキスト abc ｶﾀ",
        "EUC-KR": "한국어 텍스트 abc",
        "UTF-8": "Grüße 日本 😀",
        "UTF-16BE": "Grüße 日本 😀",
        "UTF-16LE": "Grüße 日本 😀",
    }
    codecs = {"gb18030": "gb18030", "GBK": "gbk", "Big5": "big5", "EUC-JP": "euc_jp",
              "Shift_JIS": "shift_jis", "EUC-KR": "euc_kr", "UTF-8": "utf-8",
              "UTF-16BE": "utf-16-be", "UTF-16LE": "utf-16-le"}
    iso_text = bytes.fromhex("1B2442467C4B5C1B2842206162631B28494A1B284A5C1B2842")
    for name, sample in list(texts.items()) + [("ISO-2022-JP", None)]:
        data = iso_text if sample is None else sample.encode(codecs[name])
        middle = len(data) // 2
        for variant in (data, b"\x80" + data, b"\xFF" + data, data[:middle] + b"\xFF" + data[middle:],
                        data[:-1]):
            row(name, variant)
    # Single bytes that once came out wrong, and short texts.
    for name, data in (("GBK", "80D6D0CEC4"), ("Shift_JIS", "80825082A0"), ("EUC-KR", "80B0A1B0A2"),
                       ("windows-1250", "81"), ("windows-1258", "61CC"), ("windows-1255", "61C4"),
                       ("macintosh", "C6F0"), ("x-mac-cyrillic", "FF"), ("KOI8-U", "AEBE"),
                       ("Big5", "8862886488A38866"), ("UTF-16LE", "00D861"), ("UTF-16BE", "D800DC"),
                       ("UTF-8", "F0909192E282"), ("replacement", "")):
        row(name, bytes.fromhex(data))

    out = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "encoding",
                       "decoded.txt.gz")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "wb") as f:
        with gzip.GzipFile(fileobj=f, mode="wb", mtime=0, filename="") as z:
            z.write(("\n".join(lines) + "\n").encode())


if __name__ == "__main__":
    main()
