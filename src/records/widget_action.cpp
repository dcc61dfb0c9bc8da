/*
 * Converts widget actions between JSON and a tagged union. Reading goes in two steps: read_value
 * finds the tag and turns it into an index, then read_variant fills the chosen alternative from
 * that variant's own table. Writing puts the tag first and the members beside it in the same
 * object. The tags, the variant names, the switch and the alternatives of the std::variant are
 * tied together by index, so they must stay in one order.
 */
#include "records/widget_action.h"

#include <array>

namespace tsl::records {

namespace {

using A = WidgetAction;

// Only mode must be given; no entry ties the other members to a particular mode.
constexpr Field<ValidationConfig> validation_fields[] = {
    field<&ValidationConfig::mode>("mode"),
    field<&ValidationConfig::expectedExitCode>("expectedExitCode"),
    field<&ValidationConfig::jsonPath>("jsonPath"),
    field<&ValidationConfig::expectedValue>("expectedValue"),
    field<&ValidationConfig::okColor>("okColor"),
    field<&ValidationConfig::koColor>("koColor"),
};

// Required are shell and command. The number of entries also fixes the length of the array form: a
// command array has its tag and then nine elements.
constexpr Field<A::Command> command_fields[] = {
    field<&A::Command::shell>("shell"),
    field<&A::Command::command>("command"),
    field<&A::Command::args>("args"),
    field<&A::Command::openInTerminal>("openInTerminal"),
    field<&A::Command::workingDirectory>("workingDirectory"),
    field<&A::Command::timeout>("timeout"),
    field<&A::Command::interval>("interval"),
    field<&A::Command::validation>("validation"),
    field<&A::Command::autoClose>("autoClose"),
};

constexpr Field<A::Monitor> monitor_fields[] = {
    field<&A::Monitor::url>("url"),
    field<&A::Monitor::method>("method"),
    field<&A::Monitor::interval>("interval"),
    field<&A::Monitor::headers>("headers"),
    field<&A::Monitor::validation>("validation"),
    field<&A::Monitor::autoClose>("autoClose"),
};

constexpr Field<A::File> file_fields[] = {
    field<&A::File::path>("path"),
    field<&A::File::args>("args"),
};

constexpr Field<A::Browser> browser_fields[] = {
    field<&A::Browser::url>("url"),
    field<&A::Browser::browser>("browser"),
    field<&A::Browser::customPath>("customPath"),
    field<&A::Browser::privateMode>("privateMode"),
};

// The position is the alternative's index in WidgetAction::variant: read_value switches on it and
// write_value looks the tag up by it.
constexpr std::array<std::string_view, 5> tags = {"command", "monitor", "file", "browser", "none"};
// Used in fault texts only, never matched against input.
constexpr std::array<std::string_view, 5> variant_names = {"Command", "Monitor", "File", "Browser",
                                                           "None"};
// The position is the numeric value of the ValidationMode, in both directions of the conversion.
constexpr std::array<std::string_view, 3> mode_names = {"none", "exitCode", "jsonPath"};

// For a mode "x" this gives: unknown variant `x`, expected one of `none`, `exitCode`, `jsonPath`,
// followed by the position.
std::string unknown_variant(const std::string &found, std::span<const std::string_view> names,
                            json::Position pos) {
  std::string text = "unknown variant `" + found + "`, expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i)
      text += ", ";
    text += "`" + std::string(names[i]) + "`";
  }
  return json::at_position(std::move(text), pos);
}

// The match is exact, so "Command" is an unknown variant; a null or numeric tag is a type fault
// instead.
Result<std::size_t> tag_index(const Value &tag) {
  if (!tag.is_string())
    return fail(json::invalid_type(tag, "variant identifier"));
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (tags[i] == tag.as_string())
      return i;
  return fail(unknown_variant(tag.as_string(), tags, tag.pos));
}

// Reads the chosen variant's members from the object (skipping the tag) or from the elements
// that follow the tag in the array form.
template <class V>
Result<void> read_variant(WidgetAction &out, const Value &v, std::span<const Field<V>> fields,
                          std::size_t index) {
  // Filled apart from out, so a fault leaves the caller's action unchanged.
  V variant{};
  if (v.is_object()) {
    auto r = read_object<V>(variant, v, fields, "type");
    if (!r)
      return r;
  } else {
    // Dropping the first element needs a non-empty array, which read_value has ensured by finding
    // the tag there.
    std::span<const Value> rest = std::span<const Value>(v.as_array()).subspan(1);
    std::string expected = "struct variant WidgetAction::" + std::string(variant_names[index]) +
                           " with " + std::to_string(fields.size()) + " elements";
    // The length must match exactly, which is stricter than read_elements: ["file", "a.txt"] has
    // one element after the tag where two are needed, so it is refused, while ["file", "a.txt",
    // null] is accepted.
    if (rest.size() != fields.size())
      return fail(detail::invalid_length(rest.size(), expected, v.pos));
    auto r = read_elements<V>(variant, rest, v.pos, fields, expected);
    if (!r)
      return r;
  }
  out.variant = std::move(variant);
  return {};
}

} // namespace

// The cast holds only while mode_names lists the modes in enum order.
std::optional<ValidationMode> validation_mode_from_name(std::string_view name) {
  for (std::size_t i = 0; i < mode_names.size(); ++i)
    if (mode_names[i] == name)
      return static_cast<ValidationMode>(i);
  return std::nullopt;
}

std::string_view validation_mode_name(ValidationMode mode) {
  return mode_names[static_cast<std::size_t>(mode)];
}

// Accepts a mode as plain text or as a map with one member, whose key is the name. Out is set only
// after the name has been recognised.
Result<void> read_value(ValidationMode &out, const Value &v) {
  const Value *name = &v;
  if (v.is_object()) {
    // {"exitCode": null} names the mode as a one-member map.
    const auto &members = v.as_object();
    // Checked before members[0] is used, so an empty map never reaches it.
    if (members.size() != 1)
      return fail(json::invalid_value(v, "map with a single key"));
    const Value &unit = members[0].value;
    // The modes carry no data, so the value may only be null or an empty object: {"exitCode": {}}
    // is accepted and {"exitCode": 0} is not.
    if (!unit.is_null() && !(unit.is_object() && unit.as_object().empty()))
      return fail(json::invalid_type(unit, "unit variant"));
    auto mode = validation_mode_from_name(members[0].key);
    // The name is a key here, so the fault points at the key and not at the value.
    if (!mode)
      return fail(unknown_variant(members[0].key, mode_names, members[0].key_pos));
    out = *mode;
    return {};
  }
  if (!name->is_string())
    return fail(json::invalid_type(v, "string or map"));
  auto mode = validation_mode_from_name(name->as_string());
  if (!mode)
    return fail(unknown_variant(name->as_string(), mode_names, v.pos));
  out = *mode;
  return {};
}

Result<void> read_value(ValidationConfig &out, const Value &v) {
  return read_record<ValidationConfig>(out, v, validation_fields, "ValidationConfig");
}

// The tag is looked for first because it decides which table applies, and in an object it may
// stand after the members it governs.
Result<void> read_value(WidgetAction &out, const Value &v) {
  const Value *tag = nullptr;
  if (v.is_object()) {
    for (const auto &m : v.as_object()) {
      if (m.key != "type")
        continue;
      // Repeats must be caught here, since read_object passes over each "type" key and the "none"
      // case does not call it.
      if (tag)
        return fail(detail::duplicate_field("type", m.key_pos));
      tag = &m.value;
    }
  } else if (v.is_array()) {
    // An empty array leaves the tag unset and so gets the missing "type" fault below.
    if (!v.as_array().empty())
      tag = &v.as_array().front();
  } else {
    return fail(json::invalid_type(v, "internally tagged enum WidgetAction"));
  }
  if (!tag)
    return fail(detail::missing_field("type", v.pos));
  auto index = tag_index(*tag);
  if (!index)
    return std::move(index).take_error();
  // The literal passed along picks the name for fault texts and must equal the case. tag_index
  // returns 0 to 4, so the default case is "none" alone.
  switch (*index) {
  case 0:
    return read_variant<A::Command>(out, v, command_fields, 0);
  case 1:
    return read_variant<A::Monitor>(out, v, monitor_fields, 1);
  case 2:
    return read_variant<A::File>(out, v, file_fields, 2);
  case 3:
    return read_variant<A::Browser>(out, v, browser_fields, 3);
  default:
    // "none" holds nothing: every other member of an object is skipped.
    if (v.is_array() && v.as_array().size() != 1)
      return fail(detail::invalid_length(
          v.as_array().size() - 1, "struct variant WidgetAction::None with 0 elements", v.pos));
    out.variant = A::None{};
    return {};
  }
}

void write_value(Writer &w, ValidationMode mode) { w.string(validation_mode_name(mode)); }

void write_value(Writer &w, const ValidationConfig &config) {
  write_record<ValidationConfig>(w, config, validation_fields);
}

// Written as an object even if it was read from the array form.
void write_value(Writer &w, const WidgetAction &action) {
  w.begin_object();
  w.key("type");
  w.string(tags[action.variant.index()]);
  // The type tests are made at compile time because each table fits only its own variant. None
  // matches none of them, so it writes just its tag.
  std::visit(
      [&](const auto &variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, A::Command>)
          write_members<V>(w, variant, command_fields);
        if constexpr (std::is_same_v<V, A::Monitor>)
          write_members<V>(w, variant, monitor_fields);
        if constexpr (std::is_same_v<V, A::File>)
          write_members<V>(w, variant, file_fields);
        if constexpr (std::is_same_v<V, A::Browser>)
          write_members<V>(w, variant, browser_fields);
      },
      action.variant);
  w.end_object();
}

// A fault is returned in place of the action, so callers never see a half-read one.
Result<WidgetAction> widget_action_from_value(const Value &v) {
  WidgetAction action;
  auto r = read_value(action, v);
  if (!r)
    return std::move(r).take_error();
  return action;
}

Result<WidgetAction> read_widget_action(std::string_view text) {
  return read_text<WidgetAction>(text, widget_action_from_value);
}

std::string write_widget_action_pretty(const WidgetAction &action) {
  return write_text(action, Writer::Style::Pretty);
}

std::string write_widget_action_compact(const WidgetAction &action) {
  return write_text(action, Writer::Style::Compact);
}

} // namespace tsl::records
