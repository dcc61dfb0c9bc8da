// System error texts in the program's one form: the system's message, " (os error N)".
#pragma once

#include <string>

namespace tsl::platform {

std::string os_error_text(int error_number);

// The text of a program that cannot be found by the program search.
inline constexpr const char *program_not_found = "program not found";

} // namespace tsl::platform
