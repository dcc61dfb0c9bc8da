/*
 * Writes the answer records as JSON objects by way of constant tables that pair each member with
 * its JSON name. The plain records pass their table to write_record. The terminal payload is a
 * variant, so it opens the object itself, lets the held alternative choose the table, and closes
 * the object afterwards.
 */
#include "records/answers.h"

namespace tsl::records {

namespace {

constexpr Field<CommandResult> command_result_fields[] = {
    field<&CommandResult::success>("success"), field<&CommandResult::out>("stdout"),
    field<&CommandResult::err>("stderr"),      field<&CommandResult::exitCode>("exitCode"),
    field<&CommandResult::error>("error"),
};

constexpr Field<MonitorResult> monitor_result_fields[] = {
    field<&MonitorResult::success>("success"),
    field<&MonitorResult::statusCode>("statusCode"),
    field<&MonitorResult::latencyMs>("latencyMs"),
    field<&MonitorResult::error>("error"),
    field<&MonitorResult::responseBody>("responseBody"),
};

constexpr Field<SecurityWarning> security_warning_fields[] = {
    field<&SecurityWarning::warning>("warning"),
    field<&SecurityWarning::severity>("severity"),
};

constexpr Field<InstalledBrowser> installed_browser_fields[] = {
    field<&InstalledBrowser::name>("name"),
    field<&InstalledBrowser::path>("path"),
    field<&InstalledBrowser::icon>("icon"),
};

using T = TerminalOutput;

// This table includes "type" because the alternative stores it; the two tables below leave it out,
// and write_value adds a fixed one.
constexpr Field<T::Output> output_fields[] = {
    field<&T::Output::data>("data"),
    field<&T::Output::type>("type"),
};

constexpr Field<T::Exit> exit_fields[] = {
    field<&T::Exit::code>("code"),
    field<&T::Exit::success>("success"),
};

constexpr Field<T::Failure> failure_fields[] = {
    field<&T::Failure::message>("message"),
};

} // namespace

void write_value(Writer &w, const CommandResult &result) {
  write_record<CommandResult>(w, result, command_result_fields);
}

void write_value(Writer &w, const MonitorResult &result) {
  write_record<MonitorResult>(w, result, monitor_result_fields);
}

void write_value(Writer &w, const SecurityWarning &warning) {
  write_record<SecurityWarning>(w, warning, security_warning_fields);
}

void write_value(Writer &w, const InstalledBrowser &browser) {
  write_record<InstalledBrowser>(w, browser, installed_browser_fields);
}

void write_value(Writer &w, const TerminalOutput &output) {
  // The object is opened here and filled with write_members, so that "type" can join the same
  // object after the table's members.
  w.begin_object();
  std::visit(
      [&](const auto &variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, T::Output>) {
          write_members<V>(w, variant, output_fields);
        } else if constexpr (std::is_same_v<V, T::Exit>) {
          // An exit with code 0 and success true becomes {"code":0,"success":true,"type":"exit"}.
          write_members<V>(w, variant, exit_fields);
          w.key("type");
          w.string("exit");
        } else {
          write_members<V>(w, variant, failure_fields);
          w.key("type");
          w.string("error");
        }
      },
      output.variant);
  w.end_object();
}

} // namespace tsl::records
