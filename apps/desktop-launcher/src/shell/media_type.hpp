#pragma once

#include <string_view>

namespace harventa::app {

// The media type served for a path, by its extension.
std::string_view media_type_for_path(std::string_view path);

}  // namespace harventa::app
