#pragma once

// The sizes the island's texts are set in, in points: every view's text takes one of these, with its own
// weight and design.

namespace island::views::style::type {

// Headings inside a message (levels 1 and 2).
inline constexpr double heading = 15;
// Messages, rows, buttons: the island's running text.
inline constexpr double body = 13;
// Secondary lines under or beside body text (hints, counts, a failure's words).
inline constexpr double callout = 12;
// Code, key hints and small labels.
inline constexpr double caption = 11;

}  // namespace island::views::style::type
