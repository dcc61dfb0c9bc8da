/*
 * Answers page paths out of the embedded table of Brotli-compressed files. serve_path turns a path
 * into a key, tries a few candidate keys through look_up, and decompresses the first hit on each
 * request, since nothing is cached. The table must be sorted by key, because look_up searches it
 * by halves.
 */
#include "desktop/embedded_pages.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tsl::desktop {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> content_types = {{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".ico", "image/x-icon"},
    {".webp", "image/webp"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain"},
}};

// Rebuilds the path from its non-empty segments, so repeated and trailing slashes vanish: "//a/b/"
// gives "/a/b", and "" or "/" gives "/".
std::string key_of(std::string_view path) {
  std::string key;
  size_t i = 0;
  while (i <= path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string_view::npos)
      end = path.size();
    if (end > i)
      key += "/" + std::string(path.substr(i, end - i));
    i = end + 1;
  }
  return key.empty() ? "/" : key;
}

} // namespace

const EmbeddedFile *look_up(std::string_view key) {
  auto files = embedded_files();
  auto it = std::lower_bound(files.begin(), files.end(), key,
                             [](const EmbeddedFile &f, std::string_view k) { return f.key < k; });
  // lower_bound gives the first key not less than the wanted one, so equality must still be
  // checked; an entry with null data counts as absent.
  if (it == files.end() || it->key != key || it->data == nullptr)
    return nullptr;
  return &*it;
}

std::string content_type_of(std::string_view key) {
  for (auto [ext, type] : content_types)
    if (key.ends_with(ext))
      return std::string(type);
  return "application/octet-stream";
}

std::string decompress(const EmbeddedFile &file) {
  std::string out(file.size, '\0');
  size_t size = file.size;
  auto status = BrotliDecoderDecompress(file.compressed_size, file.data, &size,
                                        reinterpret_cast<uint8_t *>(out.data()));
  // size goes in as the buffer's capacity and comes back as the bytes written, so a stream shorter
  // than its recorded size is caught too.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != file.size)
    fatal("embedded file does not decode: " + std::string(file.key));
  return out;
}

std::optional<ServedFile> serve_path(std::string_view path) {
  std::string key = key_of(path);
  // "/settings" tries "/settings", "/settings.html", "/settings/index.html", then "/index.html".
  // An unknown path thus gets the start page, typed by the candidate found.
  for (const std::string &candidate :
       {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (const EmbeddedFile *file = look_up(candidate))
      return ServedFile{candidate, content_type_of(candidate), decompress(*file)};
  }
  return std::nullopt;
}

} // namespace tsl::desktop
