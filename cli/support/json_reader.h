#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/support/json.h"

namespace cli {

// A failure to read JSON. The message names the problem and, where the reader knows it, ends with
// " at line L column C".
class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A pull reader over one JSON text (UTF-8). Callers either take whole values with `read_value` or step
// through an object or array member by member, which lets a caller act on one member (a tag, say) before
// the rest of the object has been read. Arrays and objects nested `depth_limit` or more levels deep are
// refused, so a hostile reply cannot exhaust the stack.
class JsonReader {
  public:
    static constexpr int default_depth_limit = 128;

    explicit JsonReader(std::string_view text, int depth_limit = default_depth_limit);

    // The next byte after white space, or '\0' at the end of the text; consumes only the white space.
    char peek();
    // Bytes consumed so far.
    std::size_t offset() const { return at_; }

    Json read_value();

    void begin_object();
    // The next member's key, with its ':' consumed; nothing at the closing '}', which is consumed.
    std::optional<std::string> next_key();

    void begin_array();
    // True when another element follows (its separator consumed); false at the closing ']' (consumed).
    bool next_element();

    // Only white space may follow what has been read.
    void expect_end();

    // " at line L column C" for the byte offset `offset`: the column counts bytes and is 1-based for the
    // byte just before `offset`.
    std::string where(std::size_t offset) const;
    [[noreturn]] void fail(const std::string& message, std::size_t offset) const;

  private:
    [[noreturn]] void fail_at_next(const std::string& message) const;
    void enter();
    void leave();
    std::string read_string_body();
    void read_escape(std::string& out);
    unsigned read_hex4();
    Json read_number();
    void read_literal(std::string_view word);

    std::string_view text_;
    std::size_t at_ = 0;
    int depth_left_;
    std::vector<bool> first_;  // per open container: no member read yet
};

// Reads one whole JSON text into a value with the usual map view of objects (`Json::sorted`).
Json parse_json(std::string_view text);

}  // namespace cli
