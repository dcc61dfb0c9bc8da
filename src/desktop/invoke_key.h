// The per-process invoke key: 16 random bytes in Z85, put into our pages' bridge script only.
#pragma once

#include <string>
#include <string_view>

namespace tsl::desktop {

// Z85 (ZeroMQ) encoding; the length must be a multiple of 4.
std::string z85_encode(std::string_view bytes);

std::string make_invoke_key();

} // namespace tsl::desktop
