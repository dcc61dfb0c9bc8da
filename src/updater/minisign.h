// minisign keys and signatures, checked with libsodium: the Ed25519 signature of the file (plain,
// or of its BLAKE2b-512 hash), the key id, and the global signature over the signature and its
// trusted comment. Whoever holds the secret key alone can make a package pass.
#pragma once

#include "core/result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tsl::updater {

struct PublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false; // "ED": the signature is over the file's BLAKE2b-512 hash
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};
};

// The configured form: the base64 text of a whole minisign public-key file.
Result<PublicKey> parse_public_key(std::string_view base64_file);
// The text of a .minisig file.
Result<Signature> parse_signature(std::string_view text);

// The key id as minisign prints it (upper-case hex, most significant byte first).
std::string key_id_text(const std::array<uint8_t, 8> &id);

// Checks the file's signature and the trusted comment's against the key; the file is read whole.
Result<void> verify_file(const PublicKey &key, const Signature &signature,
                         const std::filesystem::path &file);

// The trusted comment's tab-separated tokens must hold exactly one "version:" and one "target:",
// equal to these: a package signed for another release is refused.
Result<void> check_trusted_comment(const Signature &signature, std::string_view version,
                                   std::string_view target);

} // namespace tsl::updater
