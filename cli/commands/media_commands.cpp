#include "cli/commands/media_commands.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "cli/commands/helpers.h"
#include "cli/commands/output.h"
#include "cli/commands/session_context.h"
#include "cli/support/os_error.h"
#include "cli/support/utf8.h"

namespace cli {
namespace {

enum class Media { video, image };

// The file's canonical path as text, or the failure that says what to do about it.
std::string absolute_file(const Path& file, Media kind) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr), &std::free);
    if (!resolved) {
        throw Error(fmt::format("{}: {}. A {} made on another machine has to be copied here first.",
                                utf8_lossy(file.native()), os_error_text(errno),
                                kind == Media::video ? "video" : "screenshot"));
    }
    return utf8_lossy(resolved.get());
}

template <class RequestKind, class Args>
void add_media(const Args& args, Media kind) {
    std::string session = session_or_env(args.session);
    RequestKind request;
    request.session_id = std::move(session);
    request.path = absolute_file(args.file, kind);
    request.name = args.name;
    // The app answers both kinds with the path where it filed the media.
    const auto filed = ask_app<response::Video>(Request{std::move(request)});
    out("{}\n", filed.path);
}

}  // namespace

void run_video(VideoSubcommand command) {
    add_media<request::AddVideo>(std::get<cmd::VideoAdd>(command).args, Media::video);
}

void run_image(ImageSubcommand command) {
    add_media<request::AddImage>(std::get<cmd::ImageAdd>(command).args, Media::image);
}

}  // namespace cli
