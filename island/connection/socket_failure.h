#pragma once

#include <QAbstractSocket>
#include <exception>
#include <string>
#include <utility>

namespace island {

// A failure of a socket or a transfer itself (not a server's answer): the platform's kind of error and its
// description, which is what a user sees.
class SocketFailure : public std::exception {
  public:
    SocketFailure(QAbstractSocket::SocketError code, std::string description)
        : code_(code), description_(std::move(description)) {}

    QAbstractSocket::SocketError code() const { return code_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    QAbstractSocket::SocketError code_;
    std::string description_;
};

}  // namespace island
