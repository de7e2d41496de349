/*
 * Derives what to offer for one product: its state, a main action with a reason, and side actions.
 * release_fit finds the version that suits the host, or the reason why there is none. ActionRule
 * compares that with the installed version, walks an ordered chain of cases in which the first
 * match wins, then filters the side actions and settles whether the main action is enabled.
 * Separate functions derive badges and recency. Results depend on the arguments alone, and the
 * current time is passed in.
 */
#include "harventa/core/product_actions.hpp"

#include <algorithm>
#include <array>
#include <ranges>
#include <span>
#include <variant>

#include "harventa/core/release_choice.hpp"

namespace harventa::core {
namespace {

// Thirty days, 2,592,000 seconds.
constexpr std::int64_t kRecentSeconds = 30 * 86'400;

// Joins the call operators of several lambdas into one visitor. There is no catch-all in
// reason_of, so a new kind of ArtifactError does not compile until it is given a reason there.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

enum class Comparison { not_installed, installed_without_fit, update, current, newer_installed };

ActionReason reason_of(const ArtifactError& error) {
  return std::visit(
      Overloaded{
          [](const BetaOnly&) { return ActionReason{.code = ActionReasonCode::beta_only}; },
          [](const NoBuildForOs& e) {
            return ActionReason{.code = ActionReasonCode::no_build_for_os, .os = e.os};
          },
          [](const ArchitectureNotSupported& e) {
            return ActionReason{.code = ActionReasonCode::architecture_not_supported,
                                .arch = e.arch};
          },
          [](const OsTooOld& e) {
            // Passes on the requirement's text rather than a parsed version, so "11.0" is not
            // shortened to "11".
            return ActionReason{.code = ActionReasonCode::os_too_old, .required = e.required.text};
          },
          [](const AmbiguousArtifacts&) {
            return ActionReason{.code = ActionReasonCode::ambiguous_artifacts};
          },
      },
      error);
}

ActionReason reason(ActionReasonCode code) { return ActionReason{.code = code}; }

// The fitting version is the left operand, so a positive order means it is newer: 1.1.0 against an
// installed 1.0.0 gives update. A product that is not installed is reported as such even when
// nothing fits; callers then look at the fit's reason.
Comparison compare(const std::optional<SemanticVersion>& installed, const ReleaseFit& fit) {
  if (!installed) return Comparison::not_installed;
  if (!fit.version) return Comparison::installed_without_fit;
  const auto order = compare_semver(*fit.version, *installed);
  if (order > 0) return Comparison::update;
  if (order < 0) return Comparison::newer_installed;
  return Comparison::current;
}

// These actions only report a condition. An action missing from the list falls to the default and
// may be enabled, so a new status-like action has to be added here.
bool never_enabled(PrimaryAction action) {
  using A = PrimaryAction;
  switch (action) {
    case A::queued:
    case A::verifying:
    case A::installing:
    case A::installed:
    case A::not_compatible:
    case A::license_revoked:
    case A::pending_verification:
    case A::unavailable:
    case A::account_unavailable:
      return true;
    default:
      return false;
  }
}

// Actions left out, such as open, pause and view_included, stay enabled without a connection.
bool disabled_offline(PrimaryAction action) {
  using A = PrimaryAction;
  return action == A::buy_on_site || action == A::sign_in || action == A::claim_free ||
         action == A::install || action == A::update || action == A::resume || action == A::retry;
}

class ActionRule {
 public:
  // Keeps references to both arguments, which must outlive the rule. An installed version given
  // for a bundle is ignored, so bundles always compare as not_installed.
  ActionRule(const ProductActionInput& in, const ReleaseFit& fit)
      : in_(in),
        fit_(fit),
        installed_version_(in.kind == ProductKind::bundle ? std::nullopt : in.installed_version),
        comparison_(compare(installed_version_, fit_)) {}

  // The order matters: decide picks the main action, which both the filter and the enabled check
  // read. The result is moved out at the end, so a rule can be used only once.
  ProductActions derive() {
    decide();
    clean_up_secondary();
    result_.primary.enabled = enabled(result_.primary.action);
    // Offline replaces the reason only when it is what turns the action off. A product without a
    // build for this system keeps that reason offline.
    if (in_.offline && result_.primary.enabled && disabled_offline(result_.primary.action)) {
      result_.primary.enabled = false;
      result_.reason = reason(ActionReasonCode::offline);
    }
    // Versions are reported whatever was decided, so even an unlisted product shows them.
    if (installed_version_) result_.installed_version = format_semver(*installed_version_);
    if (fit_.version) result_.available_version = format_semver(*fit_.version);
    return std::move(result_);
  }

 private:
  bool installed() const { return installed_version_.has_value(); }
  bool standalone_installed() const { return installed() && in_.kind == ProductKind::standalone; }
  bool has_reason() const { return fit_.reason.has_value(); }
  // Installed products are never bundles, so a missing fit always has a reason.
  ActionReason availability_reason() const { return *fit_.reason; }
  PrimaryAction open_or_installed() const {
    return in_.kind == ProductKind::standalone ? PrimaryAction::open : PrimaryAction::installed;
  }

  void set(ProductState state, PrimaryAction action, ActionReason why) {
    result_.state = state;
    result_.primary.action = action;
    result_.reason = std::move(why);
  }
  // Each action once, in the order first added.
  void add(SecondaryAction action, bool when = true) {
    // Dropping duplicates also keeps the index in range, as the array has one slot per name of the
    // enumeration.
    if (!when || std::ranges::find(secondary(), action) != secondary().end()) return;
    secondary_[secondary_count_++] = action;
  }
  // Only the filled part; the slots behind it hold zero values that would read as real actions.
  std::span<SecondaryAction> secondary() { return std::span(secondary_).first(secondary_count_); }

  // An installed version outweighs a missing fit. The argument is returned only when nothing is
  // installed and the fit gives no reason against it, which includes bundles.
  ProductState state_by_comparison(ProductState not_installed_fitting) const {
    switch (comparison_) {
      case Comparison::update:
        return ProductState::updatable;
      case Comparison::current:
      case Comparison::newer_installed:
      case Comparison::installed_without_fit:
        return ProductState::installed;
      case Comparison::not_installed:
        break;
    }
    return has_reason() ? ProductState::not_compatible : not_installed_fitting;
  }

  // Anything but a definite not_owned, such as signed_out or account_unavailable, leaves the
  // ownership unknown.
  ProductState other_state() const {
    return state_by_comparison(in_.entitlement == EntitlementState::not_owned
                                   ? ProductState::not_owned
                                   : ProductState::ownership_unknown);
  }

  void decide() {
    using A = PrimaryAction;
    using R = ActionReasonCode;
    using E = EntitlementState;
    const ProductStatus status = in_.status;
    // Comes before the entitlement, so an unlisted product offers nothing, not even uninstall, to
    // an owner who has it installed.
    if (status == ProductStatus::draft || status == ProductStatus::scheduled ||
        status == ProductStatus::hidden) {
      set(ProductState::unavailable, A::unavailable, reason(R::not_listed));
      return;
    }
    // Must precede the general case for owners: a bundle has no installed version and no reason
    // against it, so it would be offered install.
    if (in_.entitlement == E::active && in_.kind == ProductKind::bundle) {
      set(ProductState::owned, A::view_included, reason(R::bundle_includes_products));
      add(SecondaryAction::view_on_site, in_.site_link);
      return;
    }
    if (in_.entitlement == E::active) {
      decide_owned();
      return;
    }
    if (in_.entitlement == E::revoked) {
      set(ProductState::revoked, A::license_revoked, reason(R::revoked));
      // A revoked product can still be removed, but open is not offered.
      add(SecondaryAction::uninstall, installed());
      add(SecondaryAction::view_on_site, in_.site_link);
      return;
    }
    if (in_.entitlement == E::pending_verification) {
      set(ProductState::pending_verification, A::pending_verification,
          reason(R::pending_verification));
      // The opposite of the revoked case: open is offered and uninstall is not.
      add(SecondaryAction::open, standalone_installed());
      add(SecondaryAction::view_on_site, in_.site_link);
      return;
    }
    decide_not_owned();
    // Added without regard to the main action; clean_up_secondary later removes what the main
    // action already covers.
    add(SecondaryAction::sign_in, in_.entitlement == E::signed_out);
    add(SecondaryAction::open, standalone_installed());
    add(SecondaryAction::uninstall, installed());
    add(SecondaryAction::view_on_site, in_.site_link);
  }

  void decide_owned() {
    using A = PrimaryAction;
    using R = ActionReasonCode;
    // The state comes from the versions, not from the download: an update being downloaded still
    // shows as updatable.
    const ProductState state = state_by_comparison(ProductState::owned);
    const DownloadPhase phase = in_.download_phase;
    // A download in any phase outranks the version comparison, and neither open nor uninstall is
    // offered meanwhile.
    switch (phase) {
      case DownloadPhase::none:
        decide_owned_without_download(state);
        return;
      case DownloadPhase::queued:
        set(state, A::queued, reason(R::queued));
        break;
      case DownloadPhase::downloading:
        set(state, A::pause, reason(R::download_in_progress));
        break;
      case DownloadPhase::paused:
        set(state, A::resume, reason(R::download_paused));
        break;
      case DownloadPhase::failed:
        set(state, A::retry, reason(R::download_failed));
        break;
      case DownloadPhase::verifying:
        set(state, A::verifying, reason(R::verifying));
        break;
      case DownloadPhase::installing:
        set(state, A::installing, reason(R::installing));
        break;
    }
    // Queued, downloading, paused and failed downloads can be cancelled; once verification starts
    // they cannot.
    add(SecondaryAction::cancel_download,
        phase != DownloadPhase::verifying && phase != DownloadPhase::installing);
    add(SecondaryAction::view_on_site, in_.site_link);
  }

  void decide_owned_without_download(ProductState state) {
    using A = PrimaryAction;
    using R = ActionReasonCode;
    switch (comparison_) {
      case Comparison::not_installed:
        // The reason is an optional and may be read only after this check.
        if (has_reason()) {
          set(state, A::not_compatible, availability_reason());
        } else {
          set(state, A::install, reason(R::ready_to_install));
        }
        break;
      case Comparison::current:
        set(state, open_or_installed(), reason(R::up_to_date));
        break;
      case Comparison::update:
        set(state, A::update, reason(R::update_available));
        break;
      case Comparison::newer_installed:
        set(state, open_or_installed(), reason(R::installed_is_newer));
        break;
      case Comparison::installed_without_fit:
        set(state, open_or_installed(), availability_reason());
        break;
    }
    add(SecondaryAction::open, standalone_installed());
    add(SecondaryAction::uninstall, installed());
    add(SecondaryAction::view_on_site, in_.site_link);
  }

  // Rows for an account that does not own the product, in their order.
  void decide_not_owned() {
    using A = PrimaryAction;
    using R = ActionReasonCode;
    using E = EntitlementState;
    const bool archived = in_.status == ProductStatus::archived;
    // An archived product that would fit is simply unavailable. One that does not fit goes to the
    // next branch, where the state becomes not_compatible but the reason stays archived.
    if (archived && !installed() && !has_reason()) {
      set(ProductState::unavailable, A::unavailable, reason(R::archived));
    } else if (archived) {
      set(other_state(), installed() ? open_or_installed() : A::unavailable, reason(R::archived));
    } else if (!installed() && has_reason()) {
      set(ProductState::not_compatible, A::not_compatible, availability_reason());
    } else if (in_.entitlement == E::account_unavailable) {
      set(other_state(), A::account_unavailable, reason(R::account_unavailable));
    } else if (in_.access == ProductAccess::free) {
      // Free products are handled before the site link is looked at, so a missing page does not
      // stop a claim.
      if (in_.entitlement == E::signed_out) {
        set(other_state(), A::sign_in, reason(R::signed_out));
      } else {
        set(other_state(), A::claim_free, reason(R::not_claimed));
      }
    } else if (!in_.site_link) {
      set(other_state(), A::buy_on_site, reason(R::no_site_page));
    } else if (in_.entitlement == E::signed_out) {
      set(other_state(), A::buy_on_site, reason(R::signed_out));
    } else {
      set(other_state(), A::buy_on_site, reason(R::not_owned));
    }
  }

  void clean_up_secondary() {
    const PrimaryAction main = result_.primary.action;
    // The view filters lazily over secondary_, so its elements are copied into the result. The
    // pairs removed would offer the same thing twice, for example view_on_site beside buy_on_site.
    auto shown = std::views::filter(secondary(), [main](SecondaryAction action) {
      return !(action == SecondaryAction::view_on_site && main == PrimaryAction::buy_on_site) &&
             !(action == SecondaryAction::sign_in && main == PrimaryAction::sign_in) &&
             !(action == SecondaryAction::open && main == PrimaryAction::open);
    });
    result_.secondary.assign(shown.begin(), shown.end());
  }

  bool enabled(PrimaryAction action) const {
    if (never_enabled(action)) return false;
    if (action == PrimaryAction::resume || action == PrimaryAction::retry) {
      // Without a fitting version there is nothing to fetch, so the button stays visible but off
      // and keeps its download reason.
      return fit_.version.has_value();
    }
    // Matches the no_site_page row, which still names buy_on_site as the main action.
    if (action == PrimaryAction::buy_on_site) return in_.site_link;
    return true;
  }

  const ProductActionInput& in_;
  const ReleaseFit& fit_;
  std::optional<SemanticVersion> installed_version_;
  // Must stay declared after fit_ and installed_version_: members are initialised in declaration
  // order and this one is computed from both.
  Comparison comparison_;
  // The secondary actions as they are added, each once.
  std::array<SecondaryAction, kEnumNames<SecondaryAction>.size()> secondary_{};
  std::size_t secondary_count_ = 0;
  ProductActions result_;
};

}  // namespace

ReleaseFit release_fit(const ProductActionInput& in) {
  // A bundle gets neither a version nor a reason.
  if (in.kind == ProductKind::bundle) return {};
  if (auto choice = newest_fitting_release(in.releases, in.product_id, in.host, in.beta_allowed)) {
    return {.version = choice->release->version};
  }
  // Nothing fits: the reason comes from the newest release of the channel.
  bool has_releases = false;
  // Stays null when betas are not allowed and the product has no stable release.
  const ReleaseManifest* newest = nullptr;
  for (const ReleaseManifest& release : in.releases) {
    if (release.product_id != in.product_id) continue;
    // Set before the channel check, so that a product with betas alone is not reported as having
    // no releases.
    has_releases = true;
    if (!in.beta_allowed && release.channel != Channel::stable) continue;
    if (!newest || compare_semver(release.version, newest->version) > 0) newest = &release;
  }
  if (!has_releases) return {.reason = reason(ActionReasonCode::no_releases)};
  // Asks again with betas allowed. If stable 1.0.0 needs a newer system but beta 1.1.0-rc.1 fits,
  // the reason is beta_only and not os_too_old.
  if (!in.beta_allowed && newest_fitting_release(in.releases, in.product_id, in.host, true)) {
    return {.reason = reason(ActionReasonCode::beta_only)};
  }
  // Here no beta fits either, but the channel is still the reason given.
  if (!newest) return {.reason = reason(ActionReasonCode::beta_only)};
  auto artifact = fitting_artifact(*newest, in.host, in.beta_allowed);
  if (!artifact) return {.reason = reason_of(artifact.error())};
  return {.version = newest->version};
}

ProductActions derive_product_actions(const ProductActionInput& input) {
  return derive_product_actions(input, release_fit(input));
}

// Takes a fit worked out beforehand. Except for a bundle it must hold a version or a reason,
// because the case of an installed product without a fit reads the reason directly.
ProductActions derive_product_actions(const ProductActionInput& input, const ReleaseFit& fit) {
  return ActionRule(input, fit).derive();
}

// The order of the checks is the order of the badges. Whether only betas exist is for the caller
// to find out, for instance with has_only_beta_releases.
std::vector<Badge> product_badges(const ProductManifest& product, bool beta_only,
                                  const UtcTimestamp& now) {
  std::vector<Badge> badges;
  if (is_recently_listed(product, now)) badges.push_back(Badge::new_);
  if (beta_only) badges.push_back(Badge::beta);
  if (product.access == ProductAccess::free) badges.push_back(Badge::free);
  if (product.status == ProductStatus::archived) badges.push_back(Badge::archived);
  return badges;
}

bool has_only_beta_releases(std::string_view product_id,
                            std::span<const ReleaseManifest> releases) {
  bool has_release = false;
  for (const ReleaseManifest& release : releases) {
    if (release.product_id != product_id) continue;
    // One stable release settles it, whatever its age. A product without releases gives false as
    // well.
    if (release.channel == Channel::stable) return false;
    has_release = true;
  }
  return has_release;
}

bool is_recent(const UtcTimestamp& instant, const UtcTimestamp& now) {
  // Keeps a future instant from passing as recent through a negative elapsed time.
  if (instant > now) return false;
  // Whole seconds elapsed: a fraction still to run in the current second does not count.
  const std::int64_t elapsed =
      now.unix_seconds - instant.unix_seconds - (instant.nanos > now.nanos ? 1 : 0);
  // The limit itself counts. An instant thirty days and half a second back differs by 2,592,001 in
  // whole seconds; the fraction takes one off, and 2,592,000 is still recent.
  return elapsed <= kRecentSeconds;
}

bool is_recently_listed(const ProductManifest& product, const UtcTimestamp& now) {
  // A product without a listing time is not recent.
  return product.listed_at && is_recent(*product.listed_at, now);
}

}  // namespace harventa::core
