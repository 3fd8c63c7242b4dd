#pragma once

#include <exception>
#include <string>
#include <utility>

namespace island {

// The island's one error type for failures a user may see: a link that refuses, a call that times out, a
// server that answers with "err". Its message is the text to show, exactly as written; code that shows an
// error shows `what()`.
struct VornError : std::exception {
    std::string message;

    explicit VornError(std::string text) : message(std::move(text)) {}

    const char* what() const noexcept override { return message.c_str(); }
    bool operator==(const VornError& other) const { return message == other.message; }
};

}  // namespace island
