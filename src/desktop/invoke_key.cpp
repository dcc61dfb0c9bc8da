/*
 * Draws random bytes from libsodium and writes them as printable text, five characters for every
 * four bytes.
 */
#include "desktop/invoke_key.h"

#include "core/result.h"

#include <sodium.h>

#include <cstdint>

namespace tsl::desktop {

std::string z85_encode(std::string_view bytes) {
  static constexpr char alphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  if (bytes.size() % 4 != 0)
    fatal("z85: length not a multiple of 4");
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    // The first byte is the most significant: 0, 0, 0, 86 make 86, which is 1 * 85 + 1 and gives
    // "00011".
    uint32_t value = 0;
    for (size_t j = 0; j < 4; ++j)
      value = value << 8 | static_cast<unsigned char>(bytes[i + j]);
    char group[5];
    // Remainders come lowest digit first, so the group is filled from its end.
    for (int k = 4; k >= 0; --k) {
      group[k] = alphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

std::string make_invoke_key() {
  if (sodium_init() < 0)
    fatal("the system random source is not available");
  std::string bytes(16, '\0');
  randombytes_buf(bytes.data(), bytes.size());
  return z85_encode(bytes);
}

} // namespace tsl::desktop
