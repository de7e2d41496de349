#pragma once

#include "hooks/app_handle.hpp"
#include "hooks/invoke.hpp"

namespace harventa::app {

// With an account store: the browser sign-in first, on the blocking pool and
// without the backend lock; a failure is answered at once as its error
// payload, a success goes on to the backend's own sign-in. Without a store
// the backend alone answers.
void sign_in(AppHandle& app, InvokeCall call);

}  // namespace harventa::app
