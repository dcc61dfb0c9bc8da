// The program's diagnostic lines, all on the standard error stream. A line goes out whole in one
// write, so lines that threads log at the same time never tear each other apart.
#pragma once

#include <string>
#include <string_view>

namespace tsl {

// Writes the line and its line feed.
void log_line(std::string_view line);

// A text built as printf builds it, for lines that show numbers the way printf does ("%g").
std::string format_text(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace tsl
