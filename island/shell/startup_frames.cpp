// For startup_cpu.sh: watches the X server for top-level windows and prints, for each, the CPU its process
// had used when the window was mapped, when it was first drawn, and when a drawing first left something to
// see in it. These differ: a window is mapped before its first frame is drawn, and a first frame may be clear
// (a card that fades in draws nothing at first).
//   island_startup_frames      prints "ready", then one line per event:
//     <pid> mapped <cpu ms> <page faults>
//     <pid> drawn <cpu ms> <page faults>
//     <pid> visible <cpu ms> <page faults>
// "visible" is the first drawing after which the window holds a pixel that is neither clear nor black. The
// CPU is the process's (all its threads, from schedstat) read as the event arrives; the process is named by
// the window's _NET_WM_PID. Runs until killed.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct Usage {
    double cpuMs = 0;
    long faults = 0;
};

Usage usageOf(std::uint32_t pid) {
    Usage usage;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double ns = 0;
        if (schedstat >> ns) usage.cpuMs += ns / 1e6;
    }
    std::ifstream stat(proc + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may hold spaces; the fields after its closing parenthesis are plain.
    if (auto close = line.rfind(')'); close != std::string::npos) {
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        // state ppid pgrp session tty_nr tpgid flags minflt: minflt is the eighth after the name.
        for (int i = 0; i < 8 && fields >> field; ++i) {
            if (i == 7) usage.faults = std::strtol(field.c_str(), nullptr, 10);
        }
    }
    return usage;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return found;
}

std::uint32_t pidOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netWmPid) {
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::uint32_t pid = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&pid, xcb_get_property_value(reply), sizeof pid);
    std::free(reply);
    return pid;
}

struct Watched {
    xcb_damage_damage_t damage = XCB_NONE;
    std::uint32_t pid = 0;      // once mapped
    std::uint16_t armedAt = 0;  // the request that asked for changes after the map
    bool drawn = false;
    bool visible = false;
};

// Whether `area` of `window` (its own coordinates) holds a pixel with some colour. Pixels of four bytes,
// blue, green, red and then alpha or padding, as on every little-endian server of depth 24 or 32; any other
// answers true.
bool showsSomething(xcb_connection_t* connection, xcb_window_t window, const xcb_rectangle_t& area) {
    if (area.width == 0 || area.height == 0) return false;
    auto* image = xcb_get_image_reply(connection,
                                      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, area.x,
                                                    area.y, area.width, area.height, ~std::uint32_t(0)),
                                      nullptr);
    if (!image) return false;  // gone meanwhile
    bool something = true;
    const int length = xcb_get_image_data_length(image);
    if ((image->depth == 24 || image->depth == 32) && length == int(area.width) * int(area.height) * 4 &&
        xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) {
        const std::uint8_t* pixels = xcb_get_image_data(image);
        something = false;
        for (int at = 0; at < length && !something; at += 4)
            something = pixels[at] != 0 || pixels[at + 1] != 0 || pixels[at + 2] != 0;
    }
    std::free(image);
    return something;
}

// The part of `window` (of size `geometry`) that lies on its screen, in its own coordinates: the X server
// reads back no pixels beyond the screen's edges.
xcb_rectangle_t onScreen(xcb_connection_t* connection, xcb_window_t window, const xcb_rectangle_t& geometry) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    auto* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
    if (!origin) return {0, 0, 0, 0};
    const int left = std::max(0, -int(origin->dst_x));
    const int top = std::max(0, -int(origin->dst_y));
    const int right = std::min(int(geometry.width), int(screen->width_in_pixels) - origin->dst_x);
    const int bottom = std::min(int(geometry.height), int(screen->height_in_pixels) - origin->dst_y);
    std::free(origin);
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {std::int16_t(left), std::int16_t(top), std::uint16_t(right - left), std::uint16_t(bottom - top)};
}

void report(std::uint32_t pid, const char* what) {
    const Usage usage = usageOf(pid);
    std::printf("%u %s %.1f %ld\n", pid, what, usage.cpuMs, usage.faults);
    std::fflush(stdout);
}

}  // namespace

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "island_startup_frames: no X display\n");
        return 1;
    }
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damageExtension || !damageExtension->present) {
        std::fprintf(stderr, "island_startup_frames: the X server has no DAMAGE extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(
        connection, xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t netWmPid = atom(connection, "_NET_WM_PID");
    const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    std::free(xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &rootEvents)));
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<xcb_window_t, Watched> watched;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Watched from its creation, so its first drawing is seen however soon it comes. A window manager
            // may reparent it into a frame: its own map events are asked of it, not of the root.
            const xcb_window_t window = reinterpret_cast<xcb_create_notify_event_t*>(event)->window;
            Watched& entry = watched[window];
            entry.damage = xcb_generate_id(connection);
            xcb_damage_create(connection, entry.damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            const std::uint32_t own = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &own);
            xcb_flush(connection);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            auto found = watched.find(map->window);
            // Both the root and the window itself report the map of a window still on the root.
            if (found != watched.end() && found->second.pid == 0) {
                found->second.pid = pidOf(connection, map->window, netWmPid);
                if (found->second.pid != 0) report(found->second.pid, "mapped");
                // The server paints a window's background as it maps it, a change reported after this event.
                // The client's own drawing is what changes it after this request.
                found->second.armedAt = std::uint16_t(
                    xcb_damage_subtract(connection, found->second.damage, XCB_NONE, XCB_NONE).sequence);
                xcb_flush(connection);
            }
        } else if (type == damageExtension->first_event + XCB_DAMAGE_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            auto found = watched.find(notify->drawable);
            if (found == watched.end()) {
                // Not a window of the measure.
            } else if (found->second.pid == 0) {
                // Before it was mapped: asked to report the next change.
                xcb_damage_subtract(connection, found->second.damage, XCB_NONE, XCB_NONE);
                xcb_flush(connection);
            } else if (!found->second.visible &&
                       std::int16_t(notify->sequence - found->second.armedAt) >= 0) {
                Watched& entry = found->second;
                if (!entry.drawn) {
                    entry.drawn = true;
                    report(entry.pid, "drawn");
                }
                if (showsSomething(connection, notify->drawable,
                                   onScreen(connection, notify->drawable, notify->geometry))) {
                    entry.visible = true;
                    report(entry.pid, "visible");
                } else {
                    // Told again at the next change.
                    xcb_damage_subtract(connection, entry.damage, XCB_NONE, XCB_NONE);
                    xcb_flush(connection);
                }
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            watched.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
