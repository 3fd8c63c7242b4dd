/*
 * Fills a WaitingTask key by key: need and pr may be absent or null, while any other key that is
 * missing or mistyped fails the read.
 */
#include "island/protocol/waiting_task.h"

namespace island {

WaitingTask WaitingTask::read(const Reader& r) {
    WaitingTask task;
    task.id = r.required<std::string>("id");
    task.title = r.required<std::string>("title");
    task.projectPath = r.required<std::string>("projectPath");
    task.modified = r.required<std::string>("modified");
    task.need = r.optional<std::string>("need");
    task.ready = r.required<bool>("ready");
    task.pr = r.optional<PrMark>("pr");
    return task;
}

}  // namespace island
