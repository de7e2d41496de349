// Serves a folder of manifests on 127.0.0.1 as the cloud service and the
// maker's site (sign-in, owned library, downloads), so that the launcher can
// run locally against it. With --packages, every file of that folder is a
// package open to everyone, its product id the file name without extension;
// --library names a JSON array of the signed-in account's library items;
// --confirm-sign-in makes the authorize page ask before it approves;
// --sign-in-state FILE keeps the issued refresh tokens in FILE, so that a
// restarted service keeps its customers signed in; --download-rate N sends
// package files at about N bytes a second.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "harventa/cloud/testing/catalog_folder.hpp"
#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/cloud/testing/site_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/core/json.hpp"

int main(int argc, char** argv) {
  using namespace harventa::cloud::test_support;
  std::string folder;
  std::string packages;
  std::string library;
  std::string sign_in_state;
  bool confirm_sign_in = false;
  unsigned long port = 8787;
  unsigned long long download_rate = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--port" && i + 1 < argc) {
      port = std::strtoul(argv[++i], nullptr, 10);
    } else if (argument == "--packages" && i + 1 < argc) {
      packages = argv[++i];
    } else if (argument == "--library" && i + 1 < argc) {
      library = argv[++i];
    } else if (argument == "--download-rate" && i + 1 < argc) {
      download_rate = std::strtoull(argv[++i], nullptr, 10);
    } else if (argument == "--sign-in-state" && i + 1 < argc) {
      sign_in_state = argv[++i];
    } else if (argument == "--confirm-sign-in") {
      confirm_sign_in = true;
    } else if (folder.empty() && !argument.starts_with("-")) {
      folder = argument;
    } else {
      folder.clear();
      break;
    }
  }
  if (folder.empty() || port > 65535) {
    std::cerr << "usage: harventa-dev-service <catalog folder> [--port N] [--packages DIR]"
                 " [--library FILE] [--confirm-sign-in] [--sign-in-state FILE]"
                 " [--download-rate BYTES_PER_SECOND]\n";
    return 2;
  }

  // Signals are taken by sigwait below, not by the server's threads.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    TestService service(static_cast<std::uint16_t>(port));
    CloudRoutes routes(service);
    SiteRoutes site(service);
    if (confirm_sign_in) site.set_authorize_outcome(AuthorizeOutcome::Confirm);
    site.set_download_rate(download_rate);
    if (!sign_in_state.empty()) {
      if (auto kept = site.keep_sign_in_state(sign_in_state); !kept) {
        std::cerr << "harventa-dev-service: " << describe_sign_in_state_error(kept.error()) << "\n";
        return 1;
      }
    }
    if (!library.empty()) {
      std::ifstream in(library);
      std::ostringstream items;
      items << in.rdbuf();
      auto parsed = harventa::core::read_json_strict(items.str());
      if (!in || !parsed || !parsed->is_array()) {
        std::cerr << "harventa-dev-service: " << library << " is not a JSON array\n";
        return 1;
      }
      site.set_library_items(items.str());
    }
    if (!packages.empty()) {
      for (const std::string& id : serve_packages_folder(site, packages)) {
        std::cout << "package " << id << std::endl;
      }
    }
    if (auto served = serve_catalog_folder(routes, folder); !served) {
      std::cerr << "harventa-dev-service: " << describe_catalog_folder_error(served.error())
                << "\n";
      return 1;
    }
    std::cout << "serving " << folder << " at " << service.base_url() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
  } catch (const std::exception& error) {
    std::cerr << "harventa-dev-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
