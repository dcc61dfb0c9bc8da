// What a widget or template does when it runs: a tagged union of five variants, stored as one
// object whose member "type" holds the tag, with the validation settings of commands and monitors.
#pragma once

#include "records/fields.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tsl::records {

// The values index the name list in widget_action.cpp, so a new mode must be added at the same
// position in both.
enum class ValidationMode : uint8_t { None, ExitCode, JsonPath };

// Reading does not check that the members suit the mode: ExitCode without an expectedExitCode is
// accepted.
struct ValidationConfig {
  ValidationMode mode = ValidationMode::None;
  std::optional<uint32_t> expectedExitCode;
  std::optional<std::string> jsonPath;
  std::optional<std::string> expectedValue;
  std::optional<std::string> okColor;
  std::optional<std::string> koColor;
  bool operator==(const ValidationConfig &) const = default;
};

// Two actions are equal only if they hold the same alternative with equal members. A new variant
// needs a tag, a name, a table, a case in the reader and a branch in the writer.
struct WidgetAction {
  struct Command {
    std::string shell;
    std::string command;
    // Unset and an empty list differ: the first is written as null, the second as an empty array.
    std::optional<std::vector<std::string>> args;
    std::optional<bool> openInTerminal;
    std::optional<std::string> workingDirectory;
    std::optional<uint32_t> timeout;
    std::optional<uint32_t> interval;
    // When present, this must be a whole record with its own mode; null leaves it unset.
    std::optional<ValidationConfig> validation;
    std::optional<bool> autoClose;
    bool operator==(const Command &) const = default;
  };
  struct Monitor {
    std::string url;
    std::string method;
    std::optional<uint32_t> interval;
    // The map sorts headers by name, so the order they had in the file is not kept.
    std::optional<std::map<std::string, std::string>> headers;
    std::optional<ValidationConfig> validation;
    std::optional<bool> autoClose;
    bool operator==(const Monitor &) const = default;
  };
  struct File {
    std::string path;
    std::optional<std::vector<std::string>> args;
    bool operator==(const File &) const = default;
  };
  struct Browser {
    std::string url;
    std::optional<std::string> browser;
    std::optional<std::string> customPath;
    std::optional<bool> privateMode;
    bool operator==(const Browser &) const = default;
  };
  // Empty, but it still needs its own comparison for the std::variant to be comparable.
  struct None {
    bool operator==(const None &) const = default;
  };

  // Numbered in this order: command 0, monitor 1, file 2, browser 3, none 4.
  std::variant<Command, Monitor, File, Browser, None> variant = None{};
  bool operator==(const WidgetAction &) const = default;
};

// "none", "exitCode", "jsonPath"; nullopt for any other text.
std::optional<ValidationMode> validation_mode_from_name(std::string_view name);
// The view refers to constant text, so it stays valid for the whole run.
std::string_view validation_mode_name(ValidationMode mode);

// Also takes the map form {"exitCode": null}, though writing gives plain text.
Result<void> read_value(ValidationMode &out, const Value &v);
Result<void> read_value(ValidationConfig &out, const Value &v);
Result<void> read_value(WidgetAction &out, const Value &v);
void write_value(Writer &w, ValidationMode mode);
void write_value(Writer &w, const ValidationConfig &config);
void write_value(Writer &w, const WidgetAction &action);

Result<WidgetAction> read_widget_action(std::string_view text);
// For a value that is already parsed; read_widget_action ends here after parsing its text.
Result<WidgetAction> widget_action_from_value(const Value &v);
std::string write_widget_action_pretty(const WidgetAction &action);
std::string write_widget_action_compact(const WidgetAction &action);

} // namespace tsl::records
