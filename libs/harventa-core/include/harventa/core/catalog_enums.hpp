#pragma once

#include <array>
#include <string_view>

#include "harventa/core/enum_names.hpp"

// Value vocabularies of the catalog and product records. Each travels as the
// snake_case name of its enumerator.
namespace harventa::core {

HARVENTA_NAMED_ENUM(ProductKind, plugin, standalone, bundle);

HARVENTA_NAMED_ENUM(Category, dynamics, eq, reverb, delay, modulation, pitch, mastering, instrument,
                    sampler, utility, restoration);

HARVENTA_NAMED_ENUM(PluginFormat, vst3, au, clap, standalone);

HARVENTA_NAMED_ENUM(Os, windows, macos);

// The architecture of a build.
HARVENTA_NAMED_ENUM(Arch, x64, arm64, universal);

// The architecture of a computer.
HARVENTA_NAMED_ENUM(HostArch, x64, arm64);

// The release channel of a build.
HARVENTA_NAMED_ENUM(Channel, stable, beta);

// `new_` is written "new".
HARVENTA_NAMED_ENUM(Badge, new_, beta, free, archived);

HARVENTA_NAMED_ENUM(AnnouncementKind, news, new_product, update, maintenance);

// live: fetched from the service in this run; cache: read from the local
// snapshot cache; embedded: the demo data set inside the program.
HARVENTA_NAMED_ENUM(CatalogOrigin, live, cache, embedded);

HARVENTA_NAMED_ENUM(ProductState, ownership_unknown, not_owned, owned, installed, updatable,
                    not_compatible, revoked, pending_verification, unavailable);

// The first ten name something the user can do; the others label a state.
HARVENTA_NAMED_ENUM(PrimaryAction, buy_on_site, sign_in, claim_free, install, update, open,
                    view_included, pause, resume, retry, queued, verifying, installing, installed,
                    not_compatible, license_revoked, pending_verification, unavailable,
                    account_unavailable);

HARVENTA_NAMED_ENUM(SecondaryAction, view_on_site, sign_in, open, uninstall, cancel_download);

// The `code` of an ActionReason. Three codes carry a field: no_build_for_os
// (`os`), architecture_not_supported (`arch`) and os_too_old (`required`).
HARVENTA_NAMED_ENUM(ActionReasonCode, signed_out, account_unavailable, not_owned, not_claimed,
                    no_site_page, not_listed, archived, revoked, pending_verification, offline,
                    no_releases, beta_only, no_build_for_os, architecture_not_supported, os_too_old,
                    ambiguous_artifacts, ready_to_install, update_available, up_to_date,
                    installed_is_newer, bundle_includes_products, queued, download_in_progress,
                    download_paused, download_failed, verifying, installing);

}  // namespace harventa::core
