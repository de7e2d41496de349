#pragma once

#include <webkit2/webkit2.h>

namespace harventa::app {

// Prints to stderr the time from process start to the view's first render into
// #root, once, as "first render N ms after process start". The launcher and the
// bare WebKitGTK program of the benchmarks measure it the same way.
void trace_first_render(WebKitWebView* view);

}  // namespace harventa::app
