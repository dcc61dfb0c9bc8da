// render_icon <image> <out.cpp>: renders the program's icon at 32 x 32 into the C++ array of the
// windows' default icon, 4 bytes a pixel (red, green, blue, alpha, not premultiplied), rows top to
// bottom. The program then needs no image file, nor an SVG loader, when it runs.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int size = 32;

int failed(const std::string &why) {
  std::fprintf(stderr, "render_icon: %s\n", why.c_str());
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    return failed("usage: render_icon <image> <out.cpp>");
  GError *error = nullptr;
  GdkPixbuf *loaded = gdk_pixbuf_new_from_file_at_scale(argv[1], size, size, FALSE, &error);
  if (!loaded) {
    std::string why = std::string(argv[1]) + ": " + error->message;
    g_error_free(error);
    return failed(why);
  }
  GdkPixbuf *icon = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  if (gdk_pixbuf_get_width(icon) != size || gdk_pixbuf_get_height(icon) != size ||
      gdk_pixbuf_get_bits_per_sample(icon) != 8)
    return failed(std::string(argv[1]) + ": not rendered at 32 x 32 with 8 bits a channel");

  const std::string type = "std::array<uint8_t, " + std::to_string(size * size * 4) + ">";
  std::string text = "// Made by render_icon from " +
                     std::filesystem::path(argv[1]).filename().string() +
                     ".\n#include <array>\n#include <cstdint>\n\nnamespace tsl::desktop {\n\n"
                     "extern const " +
                     type +
                     " WINDOW_ICON_RGBA;\n"
                     "const " +
                     type + " WINDOW_ICON_RGBA = {{\n";
  const guchar *pixels = gdk_pixbuf_read_pixels(icon);
  const int stride = gdk_pixbuf_get_rowstride(icon);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size * 4; ++x)
      text += std::to_string(pixels[y * stride + x]) + (x % 16 == 15 ? ",\n" : ",");
  }
  text += "}};\n\n} // namespace tsl::desktop\n";
  g_object_unref(icon);
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  return out ? 0 : failed(std::string("cannot write ") + argv[2]);
}
