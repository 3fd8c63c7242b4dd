#pragma once

#include <string>

namespace cli::testing {

// A new folder with a short path under /tmp (socket paths must stay short), removed with everything in
// it when dropped.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

}  // namespace cli::testing
