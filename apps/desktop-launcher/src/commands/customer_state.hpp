#pragma once

#include <memory>

#include "harventa/cloud/account_store.hpp"
#include "harventa/core/platform/url_opener.hpp"

namespace harventa::app {

// The state `customer`: the account store, absent without site sign-in
// settings, and the browser that opens external links while there is one.
struct CustomerState {
  std::shared_ptr<cloud::AccountStore> store;
  std::shared_ptr<const core::UrlOpener> browser;
};

}  // namespace harventa::app
