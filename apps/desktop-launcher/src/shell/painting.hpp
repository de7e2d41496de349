#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace harventa::app {

// Whether the folder of DRM devices holds a render node (renderD128, ...): a GPU
// that WebKit can draw with. Virtual machines and remote desktops often have none.
bool has_render_node(const std::filesystem::path& dri_folder);

// Chooses, before the first web view exists, how WebKit paints the page. Without a
// render node its GPU painting runs on Mesa's software rasteriser, which is slower
// than painting on the CPU; so WebKit paints on the CPU and still composites the
// layers (the glass keeps its blur). A choice already in the environment stays.
void choose_painting(const std::filesystem::path& dri_folder = "/dev/dri");

// Whether WebKit paints on the CPU, as chosen above or by the environment.
bool paints_on_cpu();

// Tells the page, before its own scripts run, that it is painted on the CPU: the
// stylesheet then leaves out what is slow to paint there (blurred inset shadows).
void mark_cpu_painting(WebKitUserContentManager* content);

}  // namespace harventa::app
