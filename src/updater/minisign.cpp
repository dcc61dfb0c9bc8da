/*
 * Reads minisign public keys and signatures and checks a file against them. Both parsers split the
 * text into lines, decode the base64 ones and cut them into fixed fields after checking their
 * exact length. Verification compares the key ids, checks the file's signature and then the global
 * signature that covers the trusted comment. Only after that may the comment's version and target
 * be believed, so check_trusted_comment() must follow a successful verify_file() on the same
 * signature.
 */
#include "updater/minisign.h"

#include "platform/system_error.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tsl::updater {

namespace {

void init_sodium() {
  // The static makes the initialisation run once, even with several threads arriving together.
  // sodium_init() returns 1 when the library was already initialised, so only a negative result is
  // a failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready)
    fatal("libsodium could not be initialised");
}

// The lines are views into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a final
// newline adds no empty line, but an empty line in the middle is kept and counts.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto at = text.find('\n');
    auto line = text.substr(0, at);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    lines.push_back(line);
    if (at == std::string_view::npos)
      break;
    text.remove_prefix(at + 1);
  }
  return lines;
}

std::optional<std::vector<uint8_t>> from_base64(std::string_view text) {
  // Four characters give three bytes, and the extra three cover an incomplete last group: 56
  // characters get room for 45 bytes, of which 42 are used.
  std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
  size_t length = 0;
  const char *end = nullptr;
  // Given an end pointer, the decoder stops at the first character it does not know and still
  // reports success. Comparing that pointer with the end of the text is what refuses trailing
  // characters.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// Reads exactly N bytes without a check, so callers compare the decoded length first.
template <size_t N> void copy_into(std::array<uint8_t, N> &to, const uint8_t *from) {
  std::memcpy(to.data(), from, N);
}

Error bad_signature(const std::string &why) {
  return fail("The update signature is malformed: " + why);
}

// The file's bytes, mapped for reading; an empty file maps to nothing.
class MappedFile {
public:
  Result<void> open(const std::filesystem::path &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return fail("Cannot read the update package: " + platform::os_error_text(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      return fail("Cannot read the update package: " + platform::os_error_text(err));
    }
    m_size = static_cast<size_t>(st.st_size);
    // mmap() refuses a length of zero, so an empty file gets no mapping and is still opened
    // successfully. For other files the mapping stays valid after the descriptor is closed.
    if (m_size > 0) {
      void *p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
      // Saved before close(), which may change errno.
      int err = errno;
      ::close(fd);
      if (p == MAP_FAILED) {
        m_size = 0;
        return fail("Cannot read the update package: " + platform::os_error_text(err));
      }
      m_data = static_cast<const uint8_t *>(p);
    } else {
      ::close(fd);
    }
    return {};
  }
  ~MappedFile() {
    if (m_data)
      ::munmap(const_cast<uint8_t *>(m_data), m_size);
  }
  // Hands out a valid pointer even without a mapping, to go with a size of 0.
  const uint8_t *data() const { return m_data ? m_data : reinterpret_cast<const uint8_t *>(""); }
  size_t size() const { return m_size; }

private:
  const uint8_t *m_data = nullptr;
  size_t m_size = 0;
};

} // namespace

// The bytes 01 02 03 04 05 06 07 08 give "0807060504030201", two digits for each byte.
std::string key_id_text(const std::array<uint8_t, 8> &id) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // minisign keeps the id little-endian and prints it as a number.
  for (size_t i = id.size(); i-- > 0;) {
    out += digits[id[i] >> 4];
    out += digits[id[i] & 15];
  }
  return out;
}

Result<PublicKey> parse_public_key(std::string_view base64_file) {
  init_sodium();
  auto bad = [](const std::string &why) {
    return fail("The update public key of this build is malformed: " + why);
  };
  // There are two layers of base64: the configured text decodes to the key file, whose second line
  // is base64 again.
  auto file = from_base64(base64_file);
  if (!file)
    return bad("it is not base64");
  std::string text(file->begin(), file->end());
  auto lines = lines_of(text);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:"))
    return bad("it is not a minisign public-key file");
  auto bytes = from_base64(lines[1]);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 2 and
  // 10 below.
  if (!bytes || bytes->size() != 42)
    return bad("the key line is not 42 bytes of base64");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return bad("the key is not an Ed25519 key");
  PublicKey key;
  copy_into(key.key_id, bytes->data() + 2);
  copy_into(key.key, bytes->data() + 10);
  return key;
}

Result<Signature> parse_signature(std::string_view text) {
  init_sodium();
  auto lines = lines_of(text);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:"))
    return bad_signature("it is not the text of a minisign signature file");
  auto bytes = from_base64(lines[1]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  if (!bytes || bytes->size() != 74)
    return bad_signature("the signature line is not 74 bytes of base64");
  Signature s;
  // The case of the second letter decides: "ED" signs the hash of the file, "Ed" the file itself.
  // The key line says "Ed" for both.
  if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D')
    s.prehashed = true;
  else if (!((*bytes)[0] == 'E' && (*bytes)[1] == 'd'))
    return bad_signature("unknown signature algorithm");
  copy_into(s.key_id, bytes->data() + 2);
  copy_into(s.signature, bytes->data() + 10);
  constexpr std::string_view prefix = "trusted comment: ";
  if (!lines[2].starts_with(prefix))
    return bad_signature("the trusted comment is missing");
  // The prefix with its space is not part of what was signed; keeping any of it would make the
  // global signature fail.
  s.trusted_comment = std::string(lines[2].substr(prefix.size()));
  auto global = from_base64(lines[3]);
  if (!global || global->size() != 64)
    return bad_signature("the global signature is not 64 bytes of base64");
  copy_into(s.global_signature, global->data());
  return s;
}

Result<void> verify_file(const PublicKey &key, const Signature &signature,
                         const std::filesystem::path &file) {
  init_sodium();
  // The ids merely tell which key was used and give a clearer message than a failed check; the
  // proof is the signature below.
  if (key.key_id != signature.key_id)
    return fail("The update package is signed with another key (key id " +
                key_id_text(signature.key_id) + ", this build trusts " + key_id_text(key.key_id) +
                ")");
  MappedFile mapped;
  if (auto opened = mapped.open(file); !opened)
    return opened;
  int checked;
  if (signature.prehashed) {
    // The maximum is 64 bytes, the BLAKE2b-512 length that prehashed signatures are made over; a
    // shorter hash would never verify.
    std::array<uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), mapped.data(), mapped.size(), nullptr, 0);
    checked = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                          key.key.data());
  } else {
    checked = crypto_sign_verify_detached(signature.signature.data(), mapped.data(), mapped.size(),
                                          key.key.data());
  }
  if (checked != 0)
    return fail("The update package does not match its signature");
  // The global signature covers the 64 signature bytes followed directly by the comment, which
  // ties the comment to this file: one taken from another signature fails here.
  std::vector<uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    return fail("The trusted comment of the update signature is not signed by the key");
  return {};
}

Result<void> check_trusted_comment(const Signature &signature, std::string_view version,
                                   std::string_view target) {
  std::optional<std::string_view> signed_version, signed_target;
  std::string_view rest = signature.trusted_comment;
  // Splits at tabs: "file:x\tversion:1.6.0\ttarget:linux-x86_64" fills both slots and passes over
  // "file:x". An empty comment is a single empty token, fills neither slot and is refused below.
  for (;;) {
    auto at = rest.find('\t');
    auto token = rest.substr(0, at);
    for (auto [prefix, slot] : {std::pair{std::string_view("version:"), &signed_version},
                                std::pair{std::string_view("target:"), &signed_target}}) {
      if (!token.starts_with(prefix))
        continue;
      // A second token of the same kind is refused rather than letting the first or the last win.
      if (*slot)
        return fail("The update signature names its " +
                    std::string(prefix.substr(0, prefix.size() - 1)) + " twice");
      *slot = token.substr(prefix.size());
    }
    if (at == std::string_view::npos)
      break;
    rest.remove_prefix(at + 1);
  }
  if (!signed_version || !signed_target)
    return fail("The update signature does not name its version and target");
  // The texts are compared, not parsed versions, so "1.6" does not match "1.6.0".
  if (*signed_version != version)
    return fail("The update package is signed as version " + std::string(*signed_version) +
                ", not " + std::string(version));
  if (*signed_target != target)
    return fail("The update package is signed for " + std::string(*signed_target) + ", not " +
                std::string(target));
  return {};
}

} // namespace tsl::updater
