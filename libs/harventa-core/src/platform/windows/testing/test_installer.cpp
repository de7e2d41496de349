// A stand-in installer for the package tests: it leaves "<its path>.ran"
// beside itself and exits with the number after the last "-" of its name
// ("setup-3010.exe" exits with 3010), or 0.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

int main() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return 2;
  const std::filesystem::path path(self);
  std::filesystem::path mark = path;
  mark += ".ran";
  std::ofstream(mark) << "ran\n";
  const std::wstring stem = path.stem().wstring();
  const auto dash = stem.rfind(L'-');
  return dash == std::wstring::npos ? 0 : std::stoi(stem.substr(dash + 1));
}
