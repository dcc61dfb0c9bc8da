#include "platform/text_decoding.h"

#include "platform/utf8.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <vector>

namespace tsl::platform {

namespace {

constexpr std::string_view replacement = replacement_character;

std::string utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  std::size_t i = 0;
  auto unit = [&](std::size_t k) -> uint32_t {
    auto a = static_cast<unsigned char>(bytes[k]), b = static_cast<unsigned char>(bytes[k + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  while (i + 1 < bytes.size()) {
    uint32_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < bytes.size()) {
        uint32_t low = unit(i);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          i += 2;
          continue;
        }
      }
      out += replacement;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out += replacement;
    } else {
      append_utf8(out, u);
    }
  }
  if (i < bytes.size())
    out += replacement; // a lone last byte
  return out;
}

// windows-1252 as the Encoding Standard has it: the five bytes glibc leaves undefined map to
// their C1 controls.
std::string windows_1252(std::string_view bytes) {
  static constexpr uint16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    append_utf8(out, c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c);
  }
  return out;
}

std::string x_user_defined(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    append_utf8(out, c < 0x80 ? c : 0xF780 + c - 0x80);
  }
  return out;
}

struct IconvCodec {
  std::string_view encoding;
  const char *iconv_name;
  bool double_byte; // a bad pair of non-ASCII bytes is one error, as the standard's decoders do
};

constexpr IconvCodec codecs[] = {
    {"IBM866", "IBM866", false},
    {"ISO-8859-2", "ISO-8859-2", false},
    {"ISO-8859-3", "ISO-8859-3", false},
    {"ISO-8859-4", "ISO-8859-4", false},
    {"ISO-8859-5", "ISO-8859-5", false},
    {"ISO-8859-6", "ISO-8859-6", false},
    {"ISO-8859-7", "ISO-8859-7", false},
    {"ISO-8859-8", "ISO-8859-8", false},
    {"ISO-8859-8-I", "ISO-8859-8", false},
    {"ISO-8859-10", "ISO-8859-10", false},
    {"ISO-8859-13", "ISO-8859-13", false},
    {"ISO-8859-14", "ISO-8859-14", false},
    {"ISO-8859-15", "ISO-8859-15", false},
    {"ISO-8859-16", "ISO-8859-16", false},
    {"KOI8-R", "KOI8-R", false},
    {"KOI8-U", "KOI8-RU", false},
    {"macintosh", "MACINTOSH", false},
    {"windows-874", "CP874", false},
    {"windows-1250", "CP1250", false},
    {"windows-1251", "CP1251", false},
    {"windows-1253", "CP1253", false},
    {"windows-1254", "CP1254", false},
    {"windows-1255", "CP1255", false},
    {"windows-1256", "CP1256", false},
    {"windows-1257", "CP1257", false},
    {"windows-1258", "CP1258", false},
    {"x-mac-cyrillic", "MAC-CYRILLIC", false},
    {"GBK", "GB18030", true},
    {"gb18030", "GB18030", true},
    {"Big5", "BIG5-HKSCS", true},
    {"EUC-JP", "EUC-JP", true},
    {"ISO-2022-JP", "ISO-2022-JP", false},
    {"Shift_JIS", "CP932", true},
    {"EUC-KR", "CP949", true},
};

// iconv stops at the first bad byte, so decoding goes on piece by piece after each error.
std::string with_iconv(std::string_view bytes, const IconvCodec &codec) {
  iconv_t cd = iconv_open("UTF-8", codec.iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return utf8_lossy(bytes);
  std::string out;
  std::vector<char> buffer(4096);
  char *in = const_cast<char *>(bytes.data());
  std::size_t in_left = bytes.size();
  while (true) {
    char *o = buffer.data();
    std::size_t o_left = buffer.size();
    std::size_t rc =
        in_left ? iconv(cd, &in, &in_left, &o, &o_left) : iconv(cd, nullptr, nullptr, &o, &o_left);
    out.append(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
    if (rc != static_cast<std::size_t>(-1)) {
      if (in_left == 0) {
        char *f = buffer.data();
        std::size_t f_left = buffer.size();
        iconv(cd, nullptr, nullptr, &f, &f_left);
        out.append(buffer.data(), static_cast<std::size_t>(f - buffer.data()));
        break;
      }
      continue;
    }
    if (errno == E2BIG)
      continue;
    out += replacement;
    if (errno == EINVAL)
      break; // an incomplete sequence at the end
    std::size_t skip = 1;
    if (codec.double_byte && in_left >= 2 && static_cast<unsigned char>(in[0]) >= 0x80 &&
        static_cast<unsigned char>(in[1]) >= 0x80)
      skip = 2;
    in += skip;
    in_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

} // namespace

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
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        return std::string(value);
      }
    }
    pos = end == std::string_view::npos ? end : pos + 1 + end;
  }
  return std::nullopt;
}

std::string decode_body(std::string_view bytes, std::optional<std::string_view> label) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return utf8_lossy(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFE\xFF")
    return utf16(bytes.substr(2), true);
  if (bytes.substr(0, 2) == "\xFF\xFE")
    return utf16(bytes.substr(2), false);
  std::string_view encoding = "UTF-8";
  if (label)
    if (auto e = encoding_for_label(*label))
      encoding = *e;
  if (encoding == "UTF-8")
    return utf8_lossy(bytes);
  if (encoding == "UTF-16LE")
    return utf16(bytes, false);
  if (encoding == "UTF-16BE")
    return utf16(bytes, true);
  if (encoding == "windows-1252")
    return windows_1252(bytes);
  if (encoding == "x-user-defined")
    return x_user_defined(bytes);
  if (encoding == "replacement")
    return bytes.empty() ? std::string() : std::string(replacement);
  for (const auto &codec : codecs)
    if (codec.encoding == encoding)
      return with_iconv(bytes, codec);
  return utf8_lossy(bytes);
}

} // namespace tsl::platform
