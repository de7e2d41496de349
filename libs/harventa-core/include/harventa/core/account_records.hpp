#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "harventa/core/catalog_records.hpp"
#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"

// The session and library records.
namespace harventa::core {

// The account's right to a library item.
HARVENTA_NAMED_ENUM(EntitlementState, signed_out, not_owned, active, revoked, pending_verification,
                    account_unavailable);

// How the licence was obtained.
HARVENTA_NAMED_ENUM(EntitlementSource, purchase, redeem, free_claim, bundle, test_device);

// Variants of Session, tagged by `state`. `simulated` is true in the demo
// account mode and false with the web account.
struct SessionSignedOut {
  bool simulated = false;
  bool operator==(const SessionSignedOut&) const = default;
};

struct SessionSignedIn {
  std::string display_name{};
  bool simulated = false;
  bool operator==(const SessionSignedIn&) const = default;
};

// The last account's name is still shown.
struct SessionExpired {
  std::string display_name{};
  bool operator==(const SessionExpired&) const = default;
};

// Signing in is not available in this configuration.
struct SessionUnavailable {
  bool operator==(const SessionUnavailable&) const = default;
};

using Session = std::variant<SessionSignedOut, SessionSignedIn, SessionExpired, SessionUnavailable>;

struct LibraryItem {
  ProductCard card{};
  EntitlementState entitlement = EntitlementState::signed_out;
  std::optional<EntitlementSource> license_source{};
  bool operator==(const LibraryItem&) const = default;
};

struct LibraryPage {
  Session session{};
  std::vector<LibraryItem> items{};
  DataSource source{};
  bool operator==(const LibraryPage&) const = default;
};

Json to_json(const Session& session);
Json to_json(const LibraryItem& item);
Json to_json(const LibraryPage& page);

// The same JSON text as write_json(to_json(...)), written without building the value.
std::string to_json_text(const Session& session);
std::string to_json_text(const LibraryPage& page);

}  // namespace harventa::core
