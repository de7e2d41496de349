#pragma once

#include <webkit2/webkit2.h>

#include <chrono>

namespace harventa::app {

// Prints to stderr the time from process start to the view's first render into
// #root, once, as "first render N ms after process start", then to the page at
// rest (loaded with its fonts and the images in view, no element aria-busy, and
// painted so) as "page settled N ms after process start". The launcher and the
// bare WebKitGTK program of the benchmarks measure them the same way.
void trace_first_render(WebKitWebView* view);

// Prints to stderr the time from `ended` to the view's next render into #root,
// once, as "page shown again N ms after the web view's process ended".
void trace_render_again(WebKitWebView* view, std::chrono::steady_clock::time_point ended);

}  // namespace harventa::app
