// A release server for the updater's tests: a test CA and an HTTPS server on 127.0.0.1 with a
// certificate it signed, minisign key pairs made by the real minisign program, and the manifest
// and packages a release publishes.
#pragma once

#include "support/https_server.h"
#include "support/temp_dir.h"
#include "json/writer.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace tsl::testing {

inline std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string sh_quote(const std::string &text) { return "'" + text + "'"; }
inline std::string sh_quote(const std::filesystem::path &path) { return sh_quote(path.string()); }

// Runs a command of the test's named tools; a failure fails the test.
inline void run_tool(const std::string &command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// A minisign key pair without a password.
struct KeyPair {
  std::filesystem::path public_file, secret_file;
  // The configured form of the public key: the base64 text of its file.
  std::string config_text() const {
    std::string file = read_file(public_file);
    std::string out(sodium_base64_encoded_len(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(file.data()),
                      file.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
  }
};

class ReleaseServer {
public:
  ReleaseServer() {
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    auto d = [this](const char *name) { return sh_quote(dir() / name); };
    run_tool("openssl req -x509 " + ec + "-days 2 -subj '/CN=Tessaline Test CA' -keyout " +
             d("ca.key") + " -out " + d("ca.pem"));
    run_tool("openssl req -new " + ec + "-subj /CN=127.0.0.1 -keyout " + d("server.key") +
             " -out " + d("server.csr"));
    write_file(dir() / "ext.cnf", "subjectAltName=IP:127.0.0.1\n");
    run_tool("openssl x509 -req -days 2 -in " + d("server.csr") + " -CA " + d("ca.pem") +
             " -CAkey " + d("ca.key") + " -CAcreateserial -extfile " + d("ext.cnf") + " -out " +
             d("server.pem"));
    m_server = std::make_unique<HttpsServer>(dir() / "server.pem", dir() / "server.key");
    trusted = make_keys("trusted");
    foreign = make_keys("foreign");
  }

  const std::filesystem::path &dir() const { return m_dir.path(); }
  HttpsServer &server() { return *m_server; }
  std::string ca_file() const { return (dir() / "ca.pem").string(); }
  std::string manifest_url() const { return m_server->url("/v/latest.json"); }

  // The .minisig text of the file, signed by minisign with this trusted comment.
  std::string sign(const std::filesystem::path &file, const KeyPair &key,
                   const std::string &comment, bool legacy = false) const {
    std::filesystem::path out = file.string() + ".minisig";
    run_tool(std::string("minisign -S") + (legacy ? " -l" : "") + " -s " +
             sh_quote(key.secret_file) + " -m " + sh_quote(file) + " -t " + sh_quote(comment) +
             " -x " + sh_quote(out));
    return read_file(out);
  }

  static std::string comment_for(const std::string &version,
                                 const std::string &target = "linux-x86_64") {
    return "version:" + version + "\ttarget:" + target;
  }

  // Publishes the manifest of a release at manifest_url().
  void publish(const std::string &version, const std::string &package_url,
               const std::string &signature) {
    std::string manifest = R"({"version":")" + version +
                           R"(","notes":"What is new","pub_date":"2026-12-01T00:00:00Z",)"
                           R"("platforms":{"linux-x86_64":{"url":)" +
                           json::quote(package_url) + R"(,"signature":)" + json::quote(signature) +
                           "}}}";
    m_server->set("/v/latest.json", {200, manifest, {"Content-Type: application/json"}});
  }

  KeyPair trusted, foreign;

private:
  KeyPair make_keys(const std::string &name) {
    KeyPair k{dir() / (name + ".pub"), dir() / (name + ".key")};
    run_tool("minisign -G -W -f -p " + sh_quote(k.public_file) + " -s " + sh_quote(k.secret_file));
    return k;
  }

  TempDir m_dir;
  std::unique_ptr<HttpsServer> m_server;
};

} // namespace tsl::testing
