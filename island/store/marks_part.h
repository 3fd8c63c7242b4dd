#pragma once

#include <map>
#include <string>

#include "island/protocol/pull_request_types.h"
#include "island/store/keyed.h"
#include "island/store/store_part.h"

namespace island {

// The pull-request mark of each branch, by project.
class MarksPart : public StorePart {
  public:
    const ProjectMap<std::map<std::string, PrMark>>& marks() const { return marks_; }

  private:
    friend class Store;
    ProjectMap<std::map<std::string, PrMark>> marks_;
};

}  // namespace island
