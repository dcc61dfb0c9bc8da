// Versions, manifests and the signed trusted comment: the rules that decide what is offered.
#include "updater/manifest.h"
#include "updater/minisign.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

namespace tsl::updater {
namespace {

// Several neighbours would swap places if compared as text: beta.11 would come before beta.2, and
// 1.10.0 before 1.5.0. The list also shows that a leading "v" is accepted.
TEST(UpdaterVersion, SortsBySemanticVersionOrder) {
  // Each is older than the next.
  const char *ascending[] = {"0.9.9",      "1.0.0-alpha",   "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta", "1.0.0-beta.2",  "1.0.0-beta.11", "1.0.0-rc.1",
                             "1.0.0",      "1.4.10",        "1.5.0",         "v1.5.1",
                             "1.10.0",     "2.0.0+build.7", "10.0.0"};
  // Only neighbours are compared, 14 pairs for the 15 entries, so a new version must be inserted
  // at its place in the order. Each pair is tried both ways round, which catches a comparison that
  // ignores which side is older.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto a = parse_version(ascending[i]), b = parse_version(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(compare(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare(*b, *a), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Build metadata after "+" does not count: the two versions are equal, so neither is newer.
  EXPECT_EQ(compare(*parse_version("1.5.0+a"), *parse_version("1.5.0")), 0);
  // Refused are a wrong number of parts, an empty part, a part that is not a number, and leading
  // zeros, both in the three main numbers and in a numeric pre-release part such as "-01".
  for (const char *bad : {"", "1.5", "1.5.0.1", "01.5.0", "1.5.x", "1.5.0-", "1.5.0-01", "1..0"})
    EXPECT_FALSE(parse_version(bad)) << bad;
  EXPECT_EQ(parse_version("1.5").error(), "invalid version \"1.5\"");
}

TEST(UpdaterManifest, ReadsTheReleaseAndThisTargetsPackage) {
  auto m = parse_manifest(R"({"version":"1.6.0","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",
    "platforms":{"linux-aarch64":{"url":"https://x/a","signature":"s"},
                 "linux-x86_64":{"url":"https://x/b","signature":"sig"}},"extra":1})",
                          this_target);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version_text, "1.6.0");
  EXPECT_EQ(m->notes, "Fixes");
  EXPECT_EQ(m->date, "2026-12-01T00:00:00Z");
  ASSERT_TRUE(m->package);
  EXPECT_EQ(m->package->url, "https://x/b");
  EXPECT_EQ(m->package->signature, "sig");

  // A null notes reads like an absent one. A platforms object without this target is no error
  // either: the manifest parses and package stays empty, whereas leaving out platforms altogether
  // is refused below.
  auto bare = parse_manifest(R"({"version":"1.6.0","notes":null,"platforms":{}})", this_target);
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare->notes);
  EXPECT_FALSE(bare->date);
  EXPECT_FALSE(bare->package);
}

TEST(UpdaterManifest, NamesWhatIsWrong) {
  struct Case {
    const char *text, *fault;
  };
  const std::string prefix = "The update manifest is malformed: ";
  for (auto [text, fault] : std::initializer_list<Case>{
           {"", "EOF while parsing a value at line 1 column 0"},
           {"[]", "it is not a JSON object"},
           {R"({"platforms":{}})", "`version` is missing or not a non-empty string"},
           {R"({"version":"one","platforms":{}})", "invalid version \"one\""},
           {R"({"version":"1.6.0","notes":3,"platforms":{}})", "`notes` is not a string"},
           {R"({"version":"1.6.0"})", "`platforms` is missing or not an object"},
           {R"({"version":"1.6.0","platforms":{"linux-x86_64":[]}})",
            "the entry of linux-x86_64: it is not an object"},
           {R"({"version":"1.6.0","platforms":{"linux-x86_64":{"url":"https://x"}}})",
            "the entry of linux-x86_64: `signature` is missing or not a non-empty string"},
       }) {
    auto m = parse_manifest(text, this_target);
    ASSERT_FALSE(m) << text;
    // Only the beginning is compared, so a message may go on after the listed text. The prefix
    // must stand before each fault, the one from the JSON parser included.
    EXPECT_TRUE(m.error().starts_with(prefix + fault)) << m.error();
  }
}

TEST(UpdaterSignature, TrustedCommentMustNameThisVersionAndTarget) {
  struct Case {
    const char *comment;
    const char *fault; // empty: accepted
  };
  for (auto [comment, fault] : std::initializer_list<Case>{
           {"version:1.6.0\ttarget:linux-x86_64", ""},
           {"timestamp:1\ttarget:linux-x86_64\tfile:p\tversion:1.6.0", ""},
           {"version:1.6.0 target:linux-x86_64",
            "The update signature does not name its version and target"},
           {"version:1.5.0\ttarget:linux-x86_64",
            "The update package is signed as version 1.5.0, not 1.6.0"},
           {"version:1.6.0\ttarget:linux-aarch64",
            "The update package is signed for linux-aarch64, not linux-x86_64"},
           {"version:1.6.0\tversion:1.5.0\ttarget:linux-x86_64",
            "The update signature names its version twice"},
           {"version:1.6.0.1\ttarget:linux-x86_64",
            "The update package is signed as version 1.6.0.1, not 1.6.0"},
       }) {
    Signature s;
    // The other fields of the signature keep their defaults and the accepted cases still pass, so
    // this check judges the comment's text alone.
    s.trusted_comment = comment;
    auto ok = check_trusted_comment(s, "1.6.0", this_target);
    // Success is turned into an empty string, so accepted and refused comments go through the same
    // comparison.
    EXPECT_EQ(ok ? std::string() : ok.error(), fault) << comment;
  }
}

TEST(UpdaterAnswers, OfferAndEventsAreThePagesShapes) {
  Offer offer{7, "1.5.0", "1.6.0", std::nullopt, "Notes \"q\"", json::Value::object()};
  // The JSON is compared as text, so the order of the keys is fixed too. An absent date is written
  // as null instead of being left out, and quotes in the notes are escaped.
  EXPECT_EQ(offer_json(offer), R"({"id":7,"currentVersion":"1.5.0","version":"1.6.0",)"
                               R"("date":null,"body":"Notes \"q\"","rawJson":{}})");
  EXPECT_EQ(download_event_json({7, DownloadEvent::Kind::Started, 0}),
            R"({"id":7,"event":"Started"})");
  // Only Progress carries chunkLength; the zero given with Started and Finished does not appear in
  // their JSON.
  EXPECT_EQ(download_event_json({7, DownloadEvent::Kind::Progress, 65536}),
            R"({"id":7,"event":"Progress","chunkLength":65536})");
  EXPECT_EQ(download_event_json({7, DownloadEvent::Kind::Finished, 0}),
            R"({"id":7,"event":"Finished"})");
}

} // namespace
} // namespace tsl::updater
