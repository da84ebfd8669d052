#include "WestonProtocol.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace {

// "[time][proto] client 0x55d0 rq xdg_surface@21.get_toplevel(new id xdg_toplevel@17)": the
// client and what follows "rq ", for a request.
bool Request(const std::string& line, std::string& client, std::string& call)
{
    const std::size_t at = line.find(" client "), rq = line.find(" rq ");
    if (at == std::string::npos || rq == std::string::npos || rq < at)
        return false;
    client = line.substr(at + 8, rq - at - 8);
    call = line.substr(rq + 4);
    return true;
}

} // namespace

std::optional<TSizeRequest> SizeRequest(const std::filesystem::path& dump, std::uint32_t surface)
{
    using TObject = std::pair<std::string, unsigned>; // a client's object id
    std::map<TObject, unsigned> surfaceOfXdgSurface;
    std::map<TObject, TSizeRequest> requests;
    std::optional<TObject> newest;
    std::ifstream in(dump);
    std::string client, call;
    for (std::string line; std::getline(in, line);) {
        if (!Request(line, client, call))
            continue;
        unsigned object = 0, made = 0, of = 0;
        int width = 0, height = 0;
        if (std::sscanf(call.c_str(), "xdg_wm_base@%u.get_xdg_surface(new id xdg_surface@%u, wl_surface@%u)", &object,
                        &made, &of) == 3) {
            surfaceOfXdgSurface[{client, made}] = of;
        } else if (std::sscanf(call.c_str(), "xdg_surface@%u.get_toplevel(new id xdg_toplevel@%u)", &object, &made) ==
                   2) {
            requests[{client, made}] = {};
            if (surfaceOfXdgSurface[{client, object}] == surface)
                newest = TObject{client, made};
        } else if (std::sscanf(call.c_str(), "xdg_toplevel@%u.set_min_size(%d, %d)", &object, &width, &height) == 3) {
            requests[{client, object}].MinWidth = width;
            requests[{client, object}].MinHeight = height;
        } else if (std::sscanf(call.c_str(), "xdg_toplevel@%u.set_max_size(%d, %d)", &object, &width, &height) == 3) {
            requests[{client, object}].MaxWidth = width;
            requests[{client, object}].MaxHeight = height;
        }
    }
    if (!newest)
        return std::nullopt;
    return requests[*newest];
}
