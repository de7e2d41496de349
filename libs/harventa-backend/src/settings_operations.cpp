#include "demo_launcher.hpp"

namespace harventa::backend {

core::Settings DemoLauncher::get_settings() { return settings_.current(); }

Answer<core::Settings> DemoLauncher::update_settings(const core::SettingsPatch& patch) {
  auto settings = settings_.update(patch);
  if (settings && patch.bandwidth_limit_kbps) {
    downloads_->set_transfer_limit(*patch.bandwidth_limit_kbps);
  }
  return settings;
}

}  // namespace harventa::backend
