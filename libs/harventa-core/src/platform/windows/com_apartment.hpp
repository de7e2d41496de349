#pragma once

#include <objbase.h>

namespace harventa::core {

// Joins the calling thread to a single-threaded COM apartment, with OLE1 DDE
// off, for one shell call. A failed join does not stop the call (a thread
// already in another apartment mode simply goes on); the thread leaves again
// exactly when the join returned a non-negative result.
class ComApartment {
 public:
  ComApartment()
      : joined_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) >= 0) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() { leave(); }

  void leave() {
    if (joined_) CoUninitialize();
    joined_ = false;
  }

 private:
  bool joined_;
};

}  // namespace harventa::core
