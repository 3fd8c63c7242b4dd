#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"

namespace island {

// The message being composed beyond the typed text: its rows, a screen capture in progress, the send in
// flight and the confirmation flashed after it.
class DraftPart : public ComposerPart {
  public:
    using ComposerPart::ComposerPart;

    const std::vector<Row>& rows() const { return rows_; }
    bool capturing() const { return capturing_; }
    bool sending() const { return sending_; }
    // A short confirmation is being flashed, with this text.
    bool sent() const { return sent_; }
    const std::string& sentLabel() const { return sentLabel_; }

    // Every change clears the notice.
    void setRows(std::vector<Row> rows);
    // Reads the typed text and dictation too (a view showing it observes those parts as well).
    bool canSend() const;
    std::string label(const Row& row) const;
    std::string prompt() const;
    std::vector<std::string> attachments() const;
    QCoro::Task<bool> send();
    // Saves the message as a draft for its target (text only; nothing while dictating, sending or saving).
    QCoro::Task<> saveDraft();
    QUuid reserveShot();
    void fillShot(const QUuid& id, std::optional<std::string> path);
    // A screen capture started or ended.
    void setCapturing(bool capturing);

  private:
    friend class Composer;
    std::vector<Row> rows_;
    bool capturing_ = false;
    bool sending_ = false;
    bool sent_ = false;
    std::string sentLabel_ = "Sent";
    bool saving_ = false;
    // What the checks of the rows' files found (whether each counts as an image), and the files whose
    // first check is on its way.
    std::map<std::string, bool> images_;
    std::set<std::string> checkingImages_;
};

}  // namespace island
