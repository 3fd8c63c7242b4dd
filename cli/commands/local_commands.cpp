/*
 * Hands parsed command lines to the code that does the work: the maintenance functions for update,
 * skill and completion, and the setup and service code for the older spellings of the server
 * commands. Little is decided here beyond picking a service action from the mode and writing the
 * completion script.
 */
#include "cli/commands/local_commands.h"

#include <cerrno>
#include <cstdio>

#include "cli/maintenance/completion.h"
#include "cli/maintenance/skill.h"
#include "cli/maintenance/update.h"
#include "cli/service/service.h"
#include "cli/setup/setup.h"
#include "cli/support/error.h"
#include "cli/support/os_error.h"

namespace cli {

void run_update(const args::update::Update& args) {
    maintenance::update(args.force, args.channel);
}

void run_skill(const std::variant<cmd::SkillInstall>&) {
    maintenance::skill_install();
}

void run_completion(const args::completion::Completion& args) {
    const std::string script = maintenance::completion_script(args.shell);
    // fwrite may only fill the buffer, so a full disk or a closed pipe can first show at the
    // flush. Checking both keeps a cut-off script from passing as success.
    if (std::fwrite(script.data(), 1, script.size(), stdout) != script.size() || std::fflush(stdout) != 0) {
        throw Error("could not write the completion script: " + os_error_text(errno));
    }
}

void run_setup(const args::server::Install& args) {
    setup::run_setup(args.tools);
}

void run_serve(const args::server::Run& args) {
    service::run_in_foreground(args.args);
}

void run_service(ServiceMode mode) {
    using service::ServiceAction;
    switch (mode) {
        case ServiceMode::tunnel_on:
            return service::run_service_action(ServiceAction::tunnel_on);
        case ServiceMode::tunnel_off:
            return service::run_service_action(ServiceAction::tunnel_off);
        case ServiceMode::start:
            return service::run_service_action(ServiceAction::start);
        case ServiceMode::status:
            return service::run_service_action(ServiceAction::status);
        case ServiceMode::uninstall:
            return service::run_service_action(ServiceAction::stop);
    }
}

void run_legacy_tunnel() {
    service::switch_remote_access(true);
}

}  // namespace cli
