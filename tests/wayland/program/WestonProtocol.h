// What clients asked of weston, read from its protocol dump (weston-debug proto), which weston
// writes for every client from the moment the dump is subscribed to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// xdg_toplevel's set_min_size and set_max_size, as last asked; 0 where unset.
struct TSizeRequest {
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// For the toplevel made last on a wl_surface of that id, by any client: the dump names a client
// by an address of weston's, which nothing else shows, so the tests, which run one program at a
// time, take the newest. None when no toplevel was made on a surface of that id.
std::optional<TSizeRequest> SizeRequest(const std::filesystem::path& dump, std::uint32_t surface);
