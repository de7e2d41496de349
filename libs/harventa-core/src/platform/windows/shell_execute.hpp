#pragma once

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <string>

namespace harventa::core {

static_assert(sizeof(SHELLEXECUTEINFOW) == 112, "the shell-execute record of 64-bit Windows");

// The shell's "open" verb on `file` (which must outlive the request): no owner
// window, no parameters, no working folder, shown normally; `mask` as given.
inline SHELLEXECUTEINFOW open_verb_request(ULONG mask, const std::wstring& file) {
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof(request);
  request.fMask = mask;
  request.lpVerb = L"open";
  request.lpFile = file.c_str();
  request.nShow = SW_SHOWNORMAL;
  return request;
}

}  // namespace harventa::core
