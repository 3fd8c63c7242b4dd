#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"

namespace island {

// The message being composed beyond the typed text: its rows, a screen capture in progress, the send in
// flight and the confirmation flashed after it.
class DraftPart : public ComposerPart {
  public:
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual void setRows(std::vector<Row> rows) = 0;
        virtual bool canSend() const = 0;
        virtual std::string prompt() const = 0;
        virtual QCoro::Task<bool> send() = 0;
        virtual QCoro::Task<> saveDraft() = 0;
        virtual QUuid reserveShot() = 0;
        virtual void fillShot(const QUuid& id, std::optional<std::string> path) = 0;

      protected:
        ~Actions() = default;
    };

    explicit DraftPart(Actions& actions) : actions_(actions) {}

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
    // A file row's label: "Image <n>" for the n-th row whose file counts as an image, else the file's name.
    std::string label(const Row& row) const;
    std::string prompt() const;
    // The rows' files, in row order.
    std::vector<std::string> attachments() const;
    QCoro::Task<bool> send();
    // Saves the message as a draft for its target (text only; nothing while dictating, sending or saving).
    QCoro::Task<> saveDraft();
    QUuid reserveShot();
    void fillShot(const QUuid& id, std::optional<std::string> path);
    // A screen capture started or ended.
    void setCapturing(bool capturing) { assign(capturing_, capturing); }

    // Whether the file's name is one a picture has: png, jpg, jpeg, gif or webp, in any case.
    static bool namedLikeImage(const std::string& path);

    // ---- The Composer's ----
    bool putRows(std::vector<Row> rows) { return assign(rows_, std::move(rows)); }
    void putSending(bool sending) { assign(sending_, sending); }
    void putSent(bool sent) { assign(sent_, sent); }
    void putSentLabel(std::string label) { assign(sentLabel_, std::move(label)); }
    // A draft is being saved (not observed).
    bool saving() const { return saving_; }
    void putSaving(bool saving) { saving_ = saving; }
    // Whether a row's file counts as an image as far as the main thread knows: what the last check of the
    // file found, or until one has answered, what its name says.
    bool knownImage(const std::string& path) const;
    // Forgets the checks of files no row holds, and answers the rows' files never checked and not being
    // checked, which are counted as being checked from now on.
    std::vector<std::string> uncheckedFiles();
    // A first check of the file answered; a label that changes with it announces the part. A check made
    // since (for a send) is the newer answer, and a file no row holds is not kept.
    void checked(const std::string& path, bool image);
    // Every row's file checked again, `images[i]` answering for `files[i]`.
    void rechecked(const std::vector<std::string>& files, const std::vector<char>& images);

  private:
    Actions& actions_;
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
