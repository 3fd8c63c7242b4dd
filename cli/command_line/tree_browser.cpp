/*
 * Declares the commands that deal with pages, media and links: `browser`, `video`, `image`,
 * `share` and `upload`. Each builder fills in the definition it is handed and returns it. They
 * differ in shape: video and image are groups, browser and upload take their words directly, and
 * share accepts either a subcommand or a bare port. Two helpers supply the arguments that pairs of
 * subcommands have in common, and `share ls` borrows its set from the session commands.
 */
#include "cli/command_line/browser_verb_list.h"
#include "cli/command_line/cli_command.h"
#include "cli/command_line/tree_parts.h"

namespace cli::tree {
namespace {

// Used by `video add` and `image add`, which differ only in wording. The three parameters have the
// same type, so the compiler will not notice if two are swapped: keep the order file, name,
// session.
std::vector<ArgDef> media_args(const char* file_help, const char* name_help, const char* session_help) {
    return arg_set(positional("file", "FILE").set_required().set_kind(ValueKind::path).with_help(file_help),
                   positional("name", "NAME").with_help(name_help),
                   option("session").with_help(session_help));
}

// For `share start` and `share stop`, where the port is required, unlike the optional one on
// `share` itself.
std::vector<ArgDef> port_arg() {
    return arg_set(positional("port", "PORT").set_required().set_kind(ValueKind::port));
}

}  // namespace

// Browser verbs are not subcommands but the first words of one repeated positional, so the options
// of the various verbs are declared side by side. The prefix in an option's help, such as
// `screenshot:`, tells the reader which verb it is for; nothing here ties it to that verb.
// Accepting negative numbers lets a word such as -120 stay a word instead of being read as a short
// option like -i.
CommandDef browser_command(CommandDef browser) {
    browser.add_args(
        arg_set(positional("words", "VERB")
                    .set_required()
                    .set_multiple()
                    .negative_numbers()
                    .with_help("A verb and its words; the list is below"),
                option("session").with_help(
                    "The session whose browser to drive. Defaults to the session running this command"),
                flag("json").with_help("Answer as JSON rather than text"),
                flag("interactive").set_short('i').with_help("snapshot: interactive elements only"),
                flag("compact").set_short('c').with_help("snapshot: interactive elements and headings only"),
                option("selector").set_short('s').with_help("snapshot: only inside this selector"),
                option("name").with_help("find role: the accessible name"),
                flag("exact").with_help("find: match the whole string, not a part of it"),
                option("url").with_help("wait: for the URL to contain this"),
                option("text").with_help("wait: for this text to be on the page"),
                option("load").with_help("wait: for the page to finish loading"),
                flag("full").with_help("screenshot: the whole document rather than the viewport")));
    // The help for the verb argument says the list is below, and this is the text it points to.
    browser.after_help = std::string(browser_verb_list);
    return browser;
}

CommandDef video_command(CommandDef video) {
    video.group();
    video.add(
        command(
            "add",
            "File a video on this machine for the chat, converting it to MP4 if it needs it, and print the path to put in your reply")
            .add_args(media_args(
                "The video. It must be on this machine: copy one made elsewhere here first",
                "What to call it, since the file travels by its name. Defaults to the file's own",
                "The session whose chat it plays in. Defaults to the session running this command")));
    return video;
}

CommandDef image_command(CommandDef image) {
    image.group();
    image.add(
        command("add",
                "File a PNG or JPEG on this machine for the chat, and print the path to put in your reply")
            .add_args(
                media_args("The screenshot. It must be on this machine: copy one made elsewhere here first",
                           "What to call it. Defaults to the file's own name",
                           "The session whose chat shows it. Defaults to the session running this command")));
    return image;
}

CommandDef share_command(CommandDef share) {
    share.after_help = "Anyone with a link can open it. Only the session's own dev servers can be shared.";
    // Not a group: `vorn share <port>` is the older spelling of `share start`, so the subcommand is optional,
    // and once `share`'s own arguments are matched a later word is the port, never a subcommand.
    share.help_when_bare = true;
    share.args_block_subcommands = true;
    // --session is global, so it also works after a subcommand, as in `vorn share start 3000
    // --session ID`, though start lists only a port. The port here is not marked required, because
    // `vorn share ls` has none.
    share.add_args(arg_set(
        positional("port", "PORT")
            .set_kind(ValueKind::port)
            .set_hidden()
            .with_help("`vorn share <port>`, the spelling before `share start`"),
        option("session").set_global().with_help(
            "The session whose dev servers these are. Defaults to the session running this command")));
    share.add(command("start", "Publish a dev server and print its public link").add_args(port_arg()));
    share.add(command("stop", "Take a link down").add_args(port_arg()));
    // The same set as `session ls`, so a change to that list changes this one as well.
    share.add(command("ls", "List live links: this project's, or every one with --all").add_args(ls_args()));
    return share;
}

CommandDef upload_command(CommandDef upload) {
    // The files are required, so a bare call would otherwise end in a missing-argument error; with
    // this it prints help.
    upload.help_when_bare = true;
    upload.add_args(arg_set(
        positional("files", "FILE")
            .set_required()
            .set_multiple()
            .set_kind(ValueKind::path)
            .with_help(
                "Files to upload: png, jpg, gif or webp up to 20 MB, or mp4, webm or mov up to 100 MB. Prints one markdown line per file, ready for a PR body")));
    return upload;
}

}  // namespace cli::tree
