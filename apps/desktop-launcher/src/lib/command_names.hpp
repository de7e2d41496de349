/*
 * Holds the fixed list of command names and declares the membership test on it. The dispatcher
 * leaves a name outside the list unanswered, so a new command has to be added here. The array size
 * must grow with it: too small does not compile, too large adds an empty name that would match "".
 */
#pragma once

#include <array>
#include <string_view>

namespace harventa::app {

// Every command the page may call, exact and case-sensitive.
inline constexpr std::array<std::string_view, 26> kCommandNames = {
    "get_app_info",
    "get_session",
    "sign_in",
    "sign_out",
    "get_home",
    "get_catalog",
    "get_product",
    "get_product_actions",
    "get_library",
    "list_announcements",
    "claim_free_product",
    "start_download",
    "pause_download",
    "resume_download",
    "cancel_download",
    "retry_download",
    "list_downloads",
    "uninstall_product",
    "open_product",
    "open_external_link",
    "get_settings",
    "update_settings",
    "get_dev_state",
    "update_dev_state",
    "get_catalog_status",
    "refresh_catalog",
};

bool is_command_name(std::string_view name);

}  // namespace harventa::app
