/*
 * Turns the text of a release manifest into a Manifest, or into an error that names the faulty
 * member. The parser reads the members of the root first, then looks up the one platform it is
 * asked for. Two helpers fetch text members: one lets them be absent, the other insists on
 * content. The first fault ends the parse, so a caller never sees a half-filled result.
 */
#include "updater/manifest.h"

#include "json/reader.h"

namespace tsl::updater {

namespace {

Error malformed(const std::string &why) { return fail("The update manifest is malformed: " + why); }

// An optional text member: absent or null gives none; anything but a string is a fault.
Result<std::optional<std::string>> optional_text(const json::Value &object, const char *key,
                                                 const std::string &where) {
  const json::Value *v = object.find(key);
  if (!v || v->is_null())
    return std::optional<std::string>();
  if (!v->is_string())
    return malformed(where + "`" + key + "` is not a string");
  return std::optional<std::string>(v->as_string());
}

// An empty string counts as missing, so the version, url and signature that come from here hold at
// least one character.
Result<std::string> required_text(const json::Value &object, const char *key,
                                  const std::string &where) {
  const json::Value *v = object.find(key);
  if (!v || !v->is_string() || v->as_string().empty())
    return malformed(where + "`" + key + "` is missing or not a non-empty string");
  return v->as_string();
}

} // namespace

Result<Manifest> parse_manifest(std::string_view text, std::string_view target) {
  auto parsed = json::parse(text, json::Mode::Arguments);
  if (!parsed)
    return malformed(parsed.error());
  if (!parsed->is_object())
    return malformed("it is not a JSON object");
  const json::Value &root = *parsed;
  Manifest m;
  auto version = required_text(root, "version", "");
  if (!version)
    return std::move(version).take_error();
  // The text is kept as written beside the parsed version, because the offer, the package's file
  // name and the signed comment use the text, while the parsed form serves for comparing.
  m.version_text = *version;
  auto parsed_version = parse_version(m.version_text);
  if (!parsed_version)
    return malformed(parsed_version.error());
  m.version = std::move(*parsed_version);
  auto notes = optional_text(root, "notes", "");
  if (!notes)
    return std::move(notes).take_error();
  m.notes = std::move(*notes);
  auto date = optional_text(root, "pub_date", "");
  if (!date)
    return std::move(date).take_error();
  m.date = std::move(*date);

  const json::Value *platforms = root.find("platforms");
  if (!platforms || !platforms->is_object())
    return malformed("`platforms` is missing or not an object");
  // A manifest without this target is still valid and leaves `package` empty; offer_of() makes
  // that an error only when the version is newer.
  if (const json::Value *entry = platforms->find(target)) {
    std::string where = "the entry of " + std::string(target) + ": ";
    if (!entry->is_object())
      return malformed(where + "it is not an object");
    auto url = required_text(*entry, "url", where);
    if (!url)
      return std::move(url).take_error();
    auto signature = required_text(*entry, "signature", where);
    if (!signature)
      return std::move(signature).take_error();
    m.package = Package{std::move(*url), std::move(*signature)};
  }
  // This has to come last: `root` and `entry` refer into the parsed value, and moving it earlier
  // would empty it under the lookups.
  m.raw = std::move(*parsed);
  return m;
}

} // namespace tsl::updater
