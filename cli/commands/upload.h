#pragma once

// `vorn upload FILE…`: puts screenshots and recordings on the maker's upload service for a pull request
// against Vorn itself, signing in with the user's GitHub token, and prints one Markdown line per file.
// The files go out through the outside program `curl`; the token reaches it only on its standard input.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// Uploads every file in order: each Markdown line on standard output, each file's failure on standard
// error as it happens. Throws `Error` when no token can be had (nothing is sent then), when the upload
// address is refused, and at the end with "{} of {} uploads failed" when any file failed.
void run_upload(const std::vector<std::filesystem::path>& files);

// GITHUB_TOKEN trimmed, else what `gh auth token` prints, trimmed. Throws `Error` when there is none, or
// when it holds a character that could break out of curl's configuration line.
std::string github_token();

// VORN_UPLOAD_URL trimmed (else the built-in service), without its trailing slashes, plus one "/".
// Throws `Error` for a plain http:// address to another machine: it would carry the token in the clear.
std::string upload_address();

// Sends one file: its Markdown line, or `Error` with why it failed.
std::string upload_file(const std::filesystem::path& path, const std::string& token,
                        const std::string& address);

// A byte count in megabytes of 1,048,576 bytes: "20 MB" when whole, else one decimal ("23.4 MB").
std::string size_in_mb(std::uint64_t bytes);

}  // namespace cli
