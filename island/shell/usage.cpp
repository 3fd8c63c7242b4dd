/*
 * Decides from the command line whether the program starts or prints something and leaves. Only
 * the first argument is examined, and the answer is a value holding text, stream and status, so
 * nothing is printed here and the caller does the output and the exit.
 */
#include "island/shell/usage.h"

namespace island {

namespace {

constexpr char usage[] = R"(Usage: vorn-island [--help | --version]

The Vorn island: a panel floating above your windows at the top (or bottom) of the screen that shows the
desktop app's coding-agent sessions and takes new messages for them. It waits for the desktop app's local
server (the serve-port and serve-token files in $VORN_HOME, by default ~/.vorn), then stays hidden until
you tap Ctrl alone (by default) or the desktop app asks it to show. It needs an X11 display (XWayland
under Wayland).

Settings: $XDG_CONFIG_HOME/vorn-island/defaults.json (~/.config/vorn-island/ when XDG_CONFIG_HOME is not set).

To try it without the desktop app, from a build of the source tree: scripts/stand-in serves a sample scene
in place of the app, and scripts/desktop gives it a private X11 desktop of its own:
  scripts/desktop scripts/stand-in island/testing/scenes/sample.json build/island/vorn-island

Options:
  -h, --help     Print this help
  -V, --version  Print the version
)";

}  // namespace

std::optional<Leaving> leavingFor(const std::vector<std::string_view>& arguments, std::string_view version) {
    if (arguments.empty()) return std::nullopt;
    const std::string_view first = arguments.front();
    if (first == "--help" || first == "-h") return Leaving{usage, false, 0};
    if (first == "--version" || first == "-V") {
        // A string_view need not end in a null byte, so its size is passed along with its data.
        return Leaving{"vorn-island " + QByteArray(version.data(), qsizetype(version.size())) + "\n", false,
                       0};
    }
    const QByteArray given(first.data(), qsizetype(first.size()));
    // The leading dash only picks the wording: "show" is an unexpected argument, "-x" an unknown
    // option. An empty argument has no dash and is refused as '' with status 2.
    const char* what = first.starts_with('-') ? "unknown option" : "unexpected argument";
    return Leaving{
        QByteArray("vorn-island: ") + what + " '" + given + "' (vorn-island --help says what it takes)\n",
        true, 2};
}

}  // namespace island
