// Whether the pages' drawing may go through the GPU. Without a GPU the system's OpenGL is a
// software one: WebKit's compositing then draws every frame on the processor a second time and
// compiles its shaders there, which under a stream of output into a terminal cost more than the
// page itself; WebKit draws straight into the window instead.
#pragma once

#include <filesystem>

namespace tsl::desktop {

// True when the directory of the system's graphics devices holds a render node (renderD...).
bool has_gpu_render_node(const std::filesystem::path &devices = "/dev/dri");

} // namespace tsl::desktop
