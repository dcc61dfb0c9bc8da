/*
 * Turns bytes in one of the web's encodings into UTF-8 text. decode_body lets a byte order mark
 * decide first, then the caller's label, and hands the bytes to decode_without_bom, which picks a
 * decoder by exact encoding name; charset_parameter gets such a label out of a Content-Type value.
 * The decoders here read from front to back, collect their text in an Output of their own and turn
 * malformed input into replacement characters instead of failing. They share only constant tables,
 * indexed by a pointer computed from the bytes, so the range checks must come before the table
 * reads.
 */
#include "platform/text_decoding.h"

#include "platform/encoding_tables.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tsl::platform {

namespace {

namespace t = encoding_tables;

// The decoders below take their encodings' decoder steps one by one. Where a step puts bytes back
// in front of the input, the read position steps back over them: they are always the bytes just
// read.

class Output {
public:
  // The input size is only a first guess: one byte can become two or three in UTF-8, and the
  // string then grows.
  explicit Output(std::size_t size) { m_text.reserve(size); }
  void ascii(unsigned char b) { m_text += static_cast<char>(b); }
  void code_point(char32_t c) { append_utf8(m_text, c); }
  void error() { m_text += replacement_character; }
  // A table entry; 0 stands for a pointer the table has no code point for.
  void entry(char32_t c) { c ? code_point(c) : error(); }
  std::string take() { return std::move(m_text); }

private:
  std::string m_text;
};

unsigned char byte_at(std::string_view s, std::size_t i) {
  // Where char is signed, a byte such as 0x81 would be negative without the cast, and the range
  // tests and table indexes would go wrong.
  return static_cast<unsigned char>(s[i]);
}

bool in(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// The table begins at byte 0x80 and must hold 128 entries: 0xE9 reads entry 105.
std::string single_byte(std::string_view bytes, const char16_t *table) {
  Output out(bytes.size());
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    b < 0x80 ? out.ascii(b) : out.entry(table[b - 0x80]);
  }
  return out.take();
}

std::string x_user_defined(std::string_view bytes) {
  Output out(bytes.size());
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    // Bytes 0x80 to 0xFF become U+F780 to U+F7FF, so the low eight bits of the code point still
    // give the original byte.
    b < 0x80 ? out.ascii(b) : out.code_point(0xF780 + b - 0x80);
  }
  return out.take();
}

// The four-byte area: 207 ranges, each a run of consecutive code points.
char32_t gb18030_range(uint32_t pointer) {
  // These pointers belong to no range. Without the test, the search below would run on from the
  // range before them and make up a code point; 0 becomes an error in Output::entry.
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
    return 0;
  if (pointer == 7457)
    return 0xE7C7;
  const auto *first = std::begin(t::index_gb18030_ranges_pointer);
  // upper_bound finds the first range that starts above the pointer, so the one before it holds
  // the pointer. This needs the starts sorted, with the first no higher than any pointer passed
  // in.
  const auto *at = std::upper_bound(first, std::end(t::index_gb18030_ranges_pointer), pointer) - 1;
  return t::index_gb18030_ranges_code_point[at - first] + (pointer - *at);
}

// gb18030 and GBK share this decoder.
std::string gb18030(std::string_view bytes) {
  Output out(bytes.size());
  std::size_t i = 0, n = bytes.size();
  while (i < n) {
    unsigned b = byte_at(bytes, i);
    if (b < 0x80) {
      out.ascii(static_cast<unsigned char>(b));
      ++i;
      continue;
    }
    // Past this test b is 0x81 to 0xFE, so the subtractions of 0x81 below cannot wrap.
    if (b == 0x80 || b == 0xFF) {
      b == 0x80 ? out.code_point(0x20AC) : out.error();
      ++i;
      continue;
    }
    if (i + 1 == n) {
      out.error();
      break;
    }
    unsigned b2 = byte_at(bytes, i + 1);
    if (in(b2, 0x30, 0x39)) {
      // A bad third byte is dealt with before the length check, so it counts even when no fourth
      // byte follows: 81 30 41 gives an error, then "0A". If the bytes present fit but the input
      // ends, as in 81 30 81, the whole rest is one error.
      if (i + 2 < n && !in(byte_at(bytes, i + 2), 0x81, 0xFE)) {
        out.error();
        i += 1; // the second byte and on are read again
        continue;
      }
      if (i + 3 >= n) {
        out.error();
        break;
      }
      unsigned b3 = byte_at(bytes, i + 2), b4 = byte_at(bytes, i + 3);
      if (!in(b4, 0x30, 0x39)) {
        out.error();
        i += 1;
        continue;
      }
      // The four bytes are digits of a mixed-base number, with 10, 126 and 10 values after the
      // lead: 90 30 81 30 gives 15 * 10 * 126 * 10 = 189000, the first pointer above the gap in
      // gb18030_range.
      out.entry(gb18030_range((((b - 0x81) * 10 + b2 - 0x30) * 126 + b3 - 0x81) * 10 + b4 - 0x30));
      i += 4;
      continue;
    }
    char32_t c = 0;
    // A lead has 190 second bytes. 0x7F is not among them, so the offset changes there to keep the
    // pointers dense: 0x7E gives 62 and 0x80 gives 63.
    if (in(b2, 0x40, 0x7E) || in(b2, 0x80, 0xFE))
      c = t::index_gb18030[(b - 0x81) * 190 + b2 - (b2 < 0x7F ? 0x40 : 0x41)];
    if (c) {
      out.code_point(c);
      i += 2;
    } else {
      out.error();
      // A broken pair must not swallow a delimiter: 81 3C gives an error and then "<".
      i += b2 < 0x80 ? 1 : 2; // an ASCII byte is read again
    }
  }
  return out.take();
}

// The shape the double-byte decoders share: a lead byte, then one byte that with it makes a code
// point (non-zero) or an error, an ASCII byte after an error being read again.
template <typename Single, typename Pair>
std::string double_byte(std::string_view bytes, Single single, Pair pair) {
  // single returns true once it has dealt with the byte, and false, having written nothing, for a
  // lead byte. pair may write only when it returns true, since the error for a false is written
  // here.
  Output out(bytes.size());
  std::size_t i = 0, n = bytes.size();
  while (i < n) {
    unsigned b = byte_at(bytes, i);
    if (!single(b, out)) { // b is a lead byte
      if (i + 1 == n) {
        out.error();
        break;
      }
      unsigned b2 = byte_at(bytes, i + 1);
      if (!pair(b, b2, out)) {
        out.error();
        i += b2 < 0x80 ? 1 : 2;
        continue;
      }
      i += 2;
      continue;
    }
    ++i;
  }
  return out.take();
}

// Big5's and EUC-KR's byte outside a pair: ASCII, a lead byte (0x81 to 0xFE, false), or an error.
bool ascii_or_lead(unsigned b, Output &out) {
  if (b < 0x80)
    out.ascii(static_cast<unsigned char>(b));
  else if (!in(b, 0x81, 0xFE))
    out.error();
  else
    return false;
  return true;
}

std::string big5(std::string_view bytes) {
  auto pair = [](unsigned lead, unsigned b, Output &out) {
    if (!in(b, 0x40, 0x7E) && !in(b, 0xA1, 0xFE))
      return false;
    // 157 second bytes to a lead: 0x7E gives 62 and 0xA1 goes on with 63.
    unsigned pointer = (lead - 0x81) * 157 + b - (b < 0x7F ? 0x40 : 0x62);
    // Four pointers give a letter and a combining mark.
    switch (pointer) {
    // These cannot come from the table, which holds one code point to a pointer. 88 62 gives 7 *
    // 157 + 34 = 1133, hence U+00CA followed by U+0304.
    case 1133:
    case 1135:
    case 1164:
    case 1166:
      out.code_point(pointer < 1150 ? 0x00CA : 0x00EA);
      out.code_point(pointer == 1133 || pointer == 1164 ? 0x0304 : 0x030C);
      return true;
    }
    char32_t c = t::index_big5[pointer];
    // Table entries have 16 bits, so a separate bit map marks those that lie in plane 2. Pointer
    // 11205 is bit 5 of byte 1400.
    if (t::index_big5_plane_2[pointer / 8] >> (pointer % 8) & 1)
      c += 0x20000;
    if (!c)
      return false;
    out.code_point(c);
    return true;
  };
  return double_byte(bytes, ascii_or_lead, pair);
}

std::string shift_jis(std::string_view bytes) {
  auto single = [](unsigned b, Output &out) {
    // 0x80 passes through as U+0080. It goes through code_point because ascii would append the
    // bare byte, which is not valid UTF-8.
    if (b <= 0x80)
      out.code_point(b);
    else if (in(b, 0xA1, 0xDF))
      out.code_point(0xFF61 - 0xA1 + b);
    else if (!in(b, 0x81, 0x9F) && !in(b, 0xE0, 0xFC))
      out.error();
    else
      return false;
    return true;
  };
  auto pair = [](unsigned lead, unsigned b, Output &out) {
    if (!in(b, 0x40, 0x7E) && !in(b, 0x80, 0xFC))
      return false;
    // The two lead ranges are joined into one run: 0x9F gives 30 and 0xE0 gives 31.
    unsigned pointer = (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + b - (b < 0x7F ? 0x40 : 0x41);
    // Pointers 8836 to 10715 are computed, not looked up, and land in the private use area: F0 40
    // gives 47 * 188 = 8836, hence U+E000.
    char32_t c = in(pointer, 8836, 10715) ? 0xE000 - 8836 + pointer : t::index_jis0208[pointer];
    if (!c)
      return false;
    out.code_point(c);
    return true;
  };
  return double_byte(bytes, single, pair);
}

std::string euc_kr(std::string_view bytes) {
  auto pair = [](unsigned lead, unsigned b, Output &out) {
    // The range check keeps b - 0x41 within 0 to 189, so a second byte cannot reach into the next
    // lead's row.
    char32_t c = in(b, 0x41, 0xFE) ? t::index_euc_kr[(lead - 0x81) * 190 + b - 0x41] : 0;
    if (!c)
      return false;
    out.code_point(c);
    return true;
  };
  return double_byte(bytes, ascii_or_lead, pair);
}

std::string euc_jp(std::string_view bytes) {
  Output out(bytes.size());
  std::size_t i = 0, n = bytes.size();
  // Both tables are grids of 94 by 94. A byte outside the grid gives 0, which the loop below
  // treats as an error.
  auto jis = [](const char16_t *table, unsigned lead, unsigned b) -> char32_t {
    return in(lead, 0xA1, 0xFE) && in(b, 0xA1, 0xFE) ? table[(lead - 0xA1) * 94 + b - 0xA1] : 0;
  };
  while (i < n) {
    unsigned b = byte_at(bytes, i);
    if (b < 0x80 || !(b == 0x8E || b == 0x8F || in(b, 0xA1, 0xFE))) {
      b < 0x80 ? out.ascii(static_cast<unsigned char>(b)) : out.error();
      ++i;
      continue;
    }
    std::size_t used = 2;
    const char16_t *table = t::index_jis0208;
    unsigned lead = b;
    // Without a fitting second byte, 0x8F stays a two-byte lead that jis refuses, so 8F 41 gives
    // an error and then "A".
    if (i + 1 < n && b == 0x8F && in(byte_at(bytes, i + 1), 0xA1, 0xFE)) {
      table = t::index_jis0212; // three bytes: 0x8F is only the way in
      lead = byte_at(bytes, i + 1);
      used = 3;
    }
    if (i + used > n) {
      out.error();
      break;
    }
    unsigned last = byte_at(bytes, i + used - 1);
    // 0x8E brings in half-width katakana: 8E B1 gives U+FF71. With any other second byte it falls
    // to jis, where 0x8E is no valid lead.
    char32_t c = b == 0x8E && in(last, 0xA1, 0xDF) ? 0xFF61 - 0xA1 + last : jis(table, lead, last);
    if (c) {
      out.code_point(c);
      i += used;
    } else {
      out.error();
      // Only the last byte is read again, and only if it is ASCII: 8F A1 41 moves on by two and
      // then reads "A".
      i += last < 0x80 ? used - 1 : used;
    }
  }
  return out.take();
}

std::string iso_2022_jp(std::string_view bytes) {
  enum class State { ascii, roman, katakana, lead_byte, trail_byte, escape_start, escape };
  // state says how the next byte is read; output_state remembers the character set chosen last, to
  // which a failed escape sequence returns. lead serves twice, for the first byte of a pair and
  // for the byte after ESC.
  State state = State::ascii, output_state = State::ascii;
  unsigned lead = 0;
  bool output = false; // an escape sequence came last, with nothing after it yet
  Output out(bytes.size());
  std::size_t i = 0;
  while (true) {
    bool end = i >= bytes.size();
    unsigned b = end ? 0 : byte_at(bytes, i);
    ++i; // a byte read again steps back
    switch (state) {
    case State::ascii:
    case State::roman:
    case State::katakana:
    case State::lead_byte:
      // The function returns only here. Input that ends inside a pair or an escape sequence first
      // writes its error and goes back to one of these four states.
      if (end)
        return out.take();
      if (b == 0x1B) {
        state = State::escape_start;
        break;
      }
      // This comes after the ESC test, so an ESC right behind an escape sequence leaves the flag
      // set and the second sequence can be noticed.
      output = false;
      if (state == State::ascii && b < 0x80 && b != 0x0E && b != 0x0F)
        out.ascii(static_cast<unsigned char>(b));
      else if (state == State::roman && b < 0x80 && b != 0x0E && b != 0x0F)
        out.code_point(b == 0x5C ? 0xA5 : b == 0x7E ? 0x203E : b);
      else if (state == State::katakana && in(b, 0x21, 0x5F))
        out.code_point(0xFF61 - 0x21 + b);
      else if (state == State::lead_byte && in(b, 0x21, 0x7E)) {
        lead = b;
        state = State::trail_byte;
      } else
        out.error();
      break;
    case State::trail_byte:
      if (!end && b == 0x1B) {
        state = State::escape_start;
        out.error();
        break;
      }
      // Unlike in the other double-byte decoders, a bad second byte is used up even if it is
      // ASCII: after lead 24, a 0A gives one error and no line break.
      state = State::lead_byte;
      if (!end && in(b, 0x21, 0x7E))
        out.entry(t::index_jis0208[(lead - 0x21) * 94 + b - 0x21]);
      else
        out.error();
      break;
    case State::escape_start:
      if (!end && (b == 0x24 || b == 0x28)) {
        lead = b;
        state = State::escape;
        break;
      }
      // Only the ESC becomes an error; the byte after it is read in the former character set. At
      // the end of input the step back cancels the increment above.
      --i;
      output = false;
      state = output_state;
      out.error();
      break;
    case State::escape: {
      // State::escape here means that no known sequence was found.
      State next = State::escape;
      if (!end && lead == 0x28 && b == 0x42)
        next = State::ascii;
      else if (!end && lead == 0x28 && b == 0x4A)
        next = State::roman;
      else if (!end && lead == 0x28 && b == 0x49)
        next = State::katakana;
      else if (!end && lead == 0x24 && (b == 0x40 || b == 0x42))
        next = State::lead_byte;
      lead = 0;
      if (next != State::escape) {
        state = output_state = next;
        // 1B 28 42 1B 28 4A therefore gives one error, although both sequences are valid and both
        // take effect.
        if (output)
          out.error(); // two escape sequences in a row
        output = true;
        break;
      }
      // With ASCII chosen, 1B 28 41 gives an error and then "(A". At the end of input, 1B 28
      // likewise gives an error and "(".
      i -= 2; // the byte after ESC and this one are read again
      output = false;
      state = output_state;
      out.error();
      break;
    }
    }
  }
}

std::string utf16(std::string_view bytes, bool big_endian) {
  Output out(bytes.size());
  std::size_t i = 0, n = bytes.size();
  char32_t lead_surrogate = 0;
  while (i + 1 < n) {
    unsigned a = byte_at(bytes, i), b = byte_at(bytes, i + 1);
    char32_t unit = big_endian ? (a << 8 | b) : (b << 8 | a);
    i += 2;
    if (lead_surrogate) {
      char32_t high = lead_surrogate;
      lead_surrogate = 0;
      if (in(unit, 0xDC00, 0xDFFF)) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        out.code_point(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      } else {
        out.error();
        // The unit may be an ordinary character or start a pair itself: D83D 0041 gives an error
        // and then "A".
        i -= 2; // this unit is read again
      }
    } else if (in(unit, 0xD800, 0xDBFF)) {
      lead_surrogate = unit;
    } else if (in(unit, 0xDC00, 0xDFFF)) {
      out.error();
    } else {
      out.code_point(unit);
    }
  }
  if (lead_surrogate || i < n)
    out.error(); // one for whatever was left unfinished at the end
  return out.take();
}

struct SingleByteTable {
  std::string_view encoding;
  const char16_t *table;
};

// Names are compared exactly, case included, by decode_without_bom.
constexpr SingleByteTable single_byte_tables[] = {
    {"IBM866", t::index_ibm866},
    {"ISO-8859-2", t::index_iso_8859_2},
    {"ISO-8859-3", t::index_iso_8859_3},
    {"ISO-8859-4", t::index_iso_8859_4},
    {"ISO-8859-5", t::index_iso_8859_5},
    {"ISO-8859-6", t::index_iso_8859_6},
    {"ISO-8859-7", t::index_iso_8859_7},
    {"ISO-8859-8", t::index_iso_8859_8},
    {"ISO-8859-8-I", t::index_iso_8859_8},
    {"ISO-8859-10", t::index_iso_8859_10},
    {"ISO-8859-13", t::index_iso_8859_13},
    {"ISO-8859-14", t::index_iso_8859_14},
    {"ISO-8859-15", t::index_iso_8859_15},
    {"ISO-8859-16", t::index_iso_8859_16},
    {"KOI8-R", t::index_koi8_r},
    {"KOI8-U", t::index_koi8_u},
    {"macintosh", t::index_macintosh},
    {"windows-874", t::index_windows_874},
    {"windows-1250", t::index_windows_1250},
    {"windows-1251", t::index_windows_1251},
    {"windows-1252", t::index_windows_1252},
    {"windows-1253", t::index_windows_1253},
    {"windows-1254", t::index_windows_1254},
    {"windows-1255", t::index_windows_1255},
    {"windows-1256", t::index_windows_1256},
    {"windows-1257", t::index_windows_1257},
    {"windows-1258", t::index_windows_1258},
    {"x-mac-cyrillic", t::index_x_mac_cyrillic},
};

} // namespace

// Reading starts at the first semicolon, so the media type itself is skipped. The first charset
// parameter decides, and an empty value comes back as an empty string, not as nullopt.
std::optional<std::string> charset_parameter(std::string_view content_type) {
  std::size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = content_type.substr(pos + 1);
    std::size_t end = rest.find(';');
    std::string_view param = rest.substr(0, end);
    while (!param.empty() && (param.front() == ' ' || param.front() == '\t'))
      param.remove_prefix(1);
    std::size_t eq = param.find('=');
    if (eq != std::string_view::npos) {
      std::string name(param.substr(0, eq));
      for (char &c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (name == "charset") {
        std::string_view value = param.substr(eq + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
          value.remove_suffix(1);
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        return std::string(value);
      }
    }
    // end counts from pos + 1, where rest begins: in "a;b;c" pos is 1 and end is 1, so the next
    // semicolon is at 3.
    pos = end == std::string_view::npos ? end : pos + 1 + end;
  }
  return std::nullopt;
}

// A byte order mark gets no special treatment here: utf16 would put it out as U+FEFF. decode_body
// removes it beforehand.
std::string decode_without_bom(std::string_view bytes, std::string_view encoding) {
  if (encoding == "UTF-16LE" || encoding == "UTF-16BE")
    return utf16(bytes, encoding == "UTF-16BE");
  if (encoding == "GBK" || encoding == "gb18030")
    return gb18030(bytes);
  if (encoding == "Big5")
    return big5(bytes);
  if (encoding == "EUC-JP")
    return euc_jp(bytes);
  if (encoding == "ISO-2022-JP")
    return iso_2022_jp(bytes);
  if (encoding == "Shift_JIS")
    return shift_jis(bytes);
  if (encoding == "EUC-KR")
    return euc_kr(bytes);
  if (encoding == "x-user-defined")
    return x_user_defined(bytes);
  // The content is not decoded at all: input of any length above zero gives a single replacement
  // character.
  if (encoding == "replacement")
    return bytes.empty() ? std::string() : std::string(replacement_character);
  for (const auto &row : single_byte_tables)
    if (row.encoding == encoding)
      return single_byte(bytes, row.table);
  // UTF-8 has no branch of its own; it ends here together with any name not matched above.
  return utf8_lossy(bytes);
}

std::string decode_body(std::string_view bytes, std::optional<std::string_view> label) {
  // A mark overrides the label and is cut off, so it does not show up in the text. substr shortens
  // its result for smaller inputs, so an empty body simply matches none of the three.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return utf8_lossy(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFE\xFF")
    return utf16(bytes.substr(2), true);
  if (bytes.substr(0, 2) == "\xFF\xFE")
    return utf16(bytes.substr(2), false);
  std::optional<std::string_view> encoding;
  if (label)
    encoding = encoding_for_label(*label);
  // A missing label and one that encoding_for_label does not know both lead to UTF-8.
  return decode_without_bom(bytes, encoding.value_or("UTF-8"));
}

} // namespace tsl::platform
