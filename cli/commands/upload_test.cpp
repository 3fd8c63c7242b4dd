// Uploads against stand-ins for `gh` and `curl`: small scripts first on PATH that record their arguments
// and standard input and answer as each case tells them. One case runs the real curl against a loopback
// service to show that the argument list and the configuration line do what they should.

#include "cli/commands/upload.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "cli/commands/vorn_process.h"
#include "cli/support/error.h"
#include "cli/support/file_descriptor.h"
#include "cli/testing/files.h"
#include "cli/testing/temp_folder.h"

namespace cli {
namespace {

using testing::read_whole;
using testing::TempFolder;

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
  public:
    void set(const std::string& name, const std::optional<std::string>& value) {
        // The first call for a name saves what was there before the test. Later calls for that
        // name skip this, so a value set halfway through a test is not mistaken for the original.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            // The old value is copied into a string at once, because the pointer from `getenv` may
            // not survive the `setenv` below. `nullopt` means the variable did not exist, which
            // differs from being empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // GoogleTest builds a new fixture for each test, so this runs after each one. A variable that
    // did not exist before is removed again, not left behind as an empty one.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Replaces whatever the file held, which lets a test change a stub's answer between two calls. The
// temporary stream closes at the end of the statement, so the content is written out before the
// next line runs.
void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A file of `size` bytes that takes no room on disk.
std::string sized_file(const TempFolder& folder, const std::string& name, off_t size) {
    const std::string path = folder.file(name);
    FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    // `ftruncate` stretches the emptied file to `size`; the gap reads back as zeros. Size checks
    // see the full length, which keeps the 100 MB cases cheap.
    EXPECT_EQ(ftruncate(fd.get(), size), 0);
    return path;
}

// A program that records what it was given (arguments NUL-separated, standard input whole) and answers
// with `<name>.out`, `<name>.err` and the exit status in `<name>.status`.
constexpr const char* stub_script = R"sh(#!/bin/sh
here=$(dirname "$0"); me=$(basename "$0")
printf '%s\0' "$@" > "$here/$me.args"
cat > "$here/$me.stdin"
[ -f "$here/$me.out" ] && cat "$here/$me.out"
[ -f "$here/$me.err" ] && cat "$here/$me.err" >&2
exit "$(cat "$here/$me.status" 2>/dev/null || echo 0)"
)sh";

// Each test gets its own stubs, folders and environment. By default both stubs exit with 0 and
// print nothing; a test scripts them by writing `.out`, `.err` or `.status` files into `bin`, and
// afterwards reads what they recorded there.
class Upload : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both programs are the same script, which takes its name from `$0` and so keeps the
        // records and answers of `curl` and `gh` apart.
        for (const char* program : {"curl", "gh"}) {
            const std::string path = bin.file(program);
            write_file(path, stub_script);
            chmod(path.c_str(), 0755);
        }
        // `bin` comes first so that the stubs hide any installed `curl` or `gh`. The system
        // folders must stay, because the script itself calls `cat`, `dirname` and `basename`.
        env.set("PATH", bin.path() + ":/usr/bin:/bin");
        env.set("GITHUB_TOKEN", "ghp_token");
        // Removed so that a value in the environment of whoever runs the tests cannot change the
        // address under test.
        env.set("VORN_UPLOAD_URL", std::nullopt);
    }

    // The next curl run prints `body`, a line feed and `code`, and exits with 0.
    void service_answers(const std::string& code, const std::string& body) {
        // This is the shape real curl gives with `-w "\n%{http_code}"`: code "403" with body "{}"
        // is stored as "{}\n403", so the code is what follows the last line feed.
        write_file(bin.file("curl.out"), body + "\n" + code);
    }

    // Splits the record of the program's latest run, since each run overwrites it. NUL ends every
    // argument, so one holding a line feed, such as curl's "\n%{http_code}", stays whole. For
    // "auth\0token\0" the ends are found at 4 and 10, and `start` reaches 11, the size, which
    // stops the loop.
    std::vector<std::string> arguments(const std::string& program) {
        const std::string recorded = read_whole(bin.file(program + ".args"));
        std::vector<std::string> args;
        for (std::size_t start = 0; start < recorded.size();) {
            const std::size_t end = recorded.find('\0', start);
            args.push_back(recorded.substr(start, end - start));
            start = end + 1;
        }
        return args;
    }

    // The stub writes its `.args` file as its first act, so the file shows that it was started.
    // Nothing deletes the file during a test: once true this stays true, and a check that a
    // program did not run must come before any call that runs it.
    bool ran(const std::string& program) { return access(bin.file(program + ".args").c_str(), F_OK) == 0; }

    // The failure of uploading `path`, or "" when it succeeded.
    std::string failure_of(const std::string& path) {
        // Only `Error` is turned into text; any other exception escapes and fails the test. The
        // token and address are fixed because the cases using this depend on the file or on curl's
        // behaviour.
        try {
            upload_file(path, "ghp_token", "https://up.example.net/");
            return "";
        } catch (const Error& error) {
            return error.message();
        }
    }

    std::string token_failure() {
        try {
            github_token();
            return "";
        } catch (const Error& error) {
            return error.message();
        }
    }

    // Declared first and therefore destroyed last: the old environment comes back after both
    // folders are gone.
    ScopedEnvironment env;
    // Holds the stub programs together with their scripted answers and their records.
    TempFolder bin;
    // Holds the files to upload. It is kept apart from `bin` so that its path can also serve as a
    // PATH on which neither `curl` nor `gh` exists.
    TempFolder files;
};

// The whole argument list is compared, not just parts of it, so a token added to any argument
// would fail the test. Command lines can be seen by other processes, standard input cannot.
TEST_F(Upload, CurlGetsTheExactArgumentsAndTheTokenOnlyOnItsInput) {
    const std::string shot = sized_file(files, "shot.png", 1000);
    service_answers("200", R"({"url":"https://cdn.example.net/a.png","type":"image/png"})");
    EXPECT_EQ(upload_file(shot, "ghp_token", "https://up.example.net/"),
              "![shot.png](https://cdn.example.net/a.png)");
    EXPECT_EQ(arguments("curl"),
              (std::vector<std::string>{"-sS", "-X", "POST", "-K", "-", "-H",
                                        "Content-Type: application/octet-stream", "-w", "\n%{http_code}",
                                        "--data-binary", "@" + shot, "https://up.example.net/"}));
    // `-K -` makes curl read its configuration from standard input, and this single line is all it
    // gets there.
    EXPECT_EQ(read_whole(bin.file("curl.stdin")), "header = \"Authorization: Bearer ghp_token\"\n");
}

TEST_F(Upload, TheServiceAnswerDecidesTheLineOrTheFailure) {
    // The brackets would end a Markdown label early, so the expected label drops them:
    // "bug[1].png" becomes "bug1.png".
    const std::string bug = sized_file(files, "bug[1].png", 10);
    // In each row either `line` or `failure` is filled, never both. The rows also cover answers
    // that are only partly usable: JSON followed by more JSON, HTML instead of JSON, and a
    // `max_bytes` that is negative or fractional, which gives plain "too large" where 104857600
    // gives "100 MB".
    const struct {
        std::string code, body, line, failure;
    } cases[] = {
        {"200", R"({"url":"https://c/x","type":"image/png"})", "![bug1.png](https://c/x)", ""},
        {"200", R"({"url":"https://c/x","type":"video/mp4"})", "[bug1.png](https://c/x)", ""},
        {"200", R"( {"url":"https://c/x"} )", "![bug1.png](https://c/x)", ""},
        {"200", R"({"type":"image/png"})", "", "the upload service answered 200"},
        {"200", R"({"error":"storage full"})", "", "the upload service answered 200: storage full"},
        {"200", R"({"url":"https://c/x"} {})", "", "the upload service answered 200"},
        {"401", R"({"error":"github_token_invalid"})", "",
         "GitHub refused the token. Run `gh auth login`, or set GITHUB_TOKEN to a user's token"},
        {"401", "<html>nope</html>", "", "the upload service wants a GitHub token"},
        {"403", "{}", "",
         "uploads are for Vorn contributors: collaborators of orlavik/vorn and authors of an open pull request there. Open your PR first, then upload"},
        {"413", R"({"max_bytes":104857600})", "", "over the 100 MB limit for this kind of file"},
        {"413", R"({"max_bytes":-1})", "", "too large"},
        {"413", R"({"max_bytes":2.5})", "", "too large"},
        {"413", "{}", "", "too large"},
        {"415", "{}", "", "not a png, jpg, gif, webp, mp4, webm or mov file"},
        {"429", "{}", "", "too many uploads; each GitHub user gets 300 an hour. Try again later"},
        {"503", "{}", "", "uploads are not set up on this service"},
        {"500", R"({"error":"boom"})", "", "the upload service answered 500: boom"},
        {"500", "", "", "the upload service answered 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + " " + c.body);
        service_answers(c.code, c.body);
        // Stays empty when the upload throws, so the comparison after the `catch` also holds for
        // the failing rows. A row that should fail but succeeds is caught by the check inside the
        // `try`.
        std::string line;
        try {
            line = upload_file(bug, "ghp_token", "https://up.example.net/");
            EXPECT_EQ(c.failure, "");
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), c.failure);
        }
        EXPECT_EQ(line, c.line);
    }
    // Without any line feed, the whole output is the code and the body is empty.
    write_file(bin.file("curl.out"), "502");
    EXPECT_EQ(failure_of(bug), "the upload service answered 502");
}

TEST_F(Upload, CurlsOwnFailuresAreItsErrorTextWithoutItsName) {
    const std::string shot = sized_file(files, "shot.png", 10);
    // A non-zero exit status means curl got no answer to judge, so the message comes from its
    // error text: the "curl: " in front and the line feed at the end are dropped. With no error
    // text, the exit status is reported instead.
    write_file(bin.file("curl.status"), "6");
    write_file(bin.file("curl.err"), "curl: (6) Could not resolve host: up.example.net\n");
    EXPECT_EQ(failure_of(shot), "(6) Could not resolve host: up.example.net");
    write_file(bin.file("curl.err"), "");
    EXPECT_EQ(failure_of(shot), "curl failed (exit status: 6)");

    // `files` holds only the screenshot, so the lookup of `curl` finds nothing; the message then
    // differs from that of a curl which ran and failed.
    env.set("PATH", files.path());  // no curl anywhere
    EXPECT_EQ(failure_of(shot), "curl is missing; install it and try again");
}

TEST_F(Upload, SizesAreCheckedBeforeAnythingIsSent) {
    // 22020096 is 21 × 1,048,576, one megabyte over the image limit. The capital extension shows
    // that the limit is chosen without regard to case.
    EXPECT_EQ(failure_of(sized_file(files, "shot.PNG", 22020096)), "21 MB is over the 20 MB limit");
    // One byte over is not a whole number of megabytes, so the size gets a decimal: "20.0 MB",
    // which differs from the limit's own "20 MB".
    EXPECT_EQ(failure_of(sized_file(files, "edge.png", 20971521)), "20.0 MB is over the 20 MB limit");
    EXPECT_EQ(failure_of(sized_file(files, "big.mov", 104857601)), "100.0 MB is over the 100 MB limit");
    // Must stand before the uploads below, which do start the stub and leave its record behind.
    EXPECT_FALSE(ran("curl"));
    service_answers("200", R"({"url":"u"})");
    EXPECT_EQ(failure_of(sized_file(files, ".png", 22020096)), "");  // no extension: the larger limit
    EXPECT_EQ(failure_of(sized_file(files, "clip.mov", 22020096)), "");
    // Exactly 20 × 1,048,576 bytes: the limit itself is still allowed.
    EXPECT_EQ(failure_of(sized_file(files, "exact.jpeg", 20971520)), "");
    EXPECT_EQ(failure_of(files.file("missing.png")), "No such file or directory (os error 2)");
}

TEST_F(Upload, SizesReadInMegabytes) {
    EXPECT_EQ(size_in_mb(20971520), "20 MB");
    EXPECT_EQ(size_in_mb(104857600), "100 MB");
    // 24536678 / 1,048,576 is just under 23.4 (about 23.3999996), so the decimal has to be
    // rounded; cutting it off would give "23.3 MB".
    EXPECT_EQ(size_in_mb(24536678), "23.4 MB");
    EXPECT_EQ(size_in_mb(0), "0 MB");
    // A single byte is not a whole megabyte and so gets the decimal form, while 0 counts as whole
    // and prints without one.
    EXPECT_EQ(size_in_mb(1), "0.0 MB");
}

TEST_F(Upload, AFileNamedLikeCurlsOwnSpellingsIsStillThatFile) {
    service_answers("200", R"({"url":"u"})");
    // The names have to be passed bare, as "-" and "@x.png", since a folder in front would hide
    // the very spelling under test. That needs the working folder to be the one that holds them.
    ASSERT_EQ(chdir(files.path().c_str()), 0);
    sized_file(files, "-", 10);
    sized_file(files, "@x.png", 10);
    EXPECT_EQ(upload_file("-", "t", "https://a/"), "![-](u)");
    // Index 10 is the value after `--data-binary`; the address follows at 11.
    EXPECT_EQ(arguments("curl")[10], "@./-");  // "@-" would be curl's standard input: the token line
    EXPECT_EQ(upload_file("@x.png", "t", "https://a/"), "![@x.png](u)");
    EXPECT_EQ(arguments("curl")[10], "@@x.png");  // curl takes one "@" off and reads "@x.png"
    // The working folder belongs to the whole process, so it is moved out of this test's temporary
    // folder before later tests run.
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(Upload, LabelsComeFromTheLastPathComponent) {
    service_answers("200", R"({"url":"u"})");
    const std::string folder = files.file("dir");
    // `sized_file` creates files but no folders, so the folder must exist first.
    mkdir(folder.c_str(), 0755);
    sized_file(files, "dir/a.gif", 10);
    EXPECT_EQ(upload_file(folder + "/./a.gif", "t", "https://a/"), "![a.gif](u)");
    // A trailing slash still names the folder. The stub never opens the path it is given, so a
    // folder can stand in for a file here and only the label matters.
    EXPECT_EQ(upload_file(folder + "/", "t", "https://a/"), "![dir](u)");
    // ".." and "/" leave no usable last name, so the label falls back to "screenshot".
    EXPECT_EQ(upload_file(folder + "/..", "t", "https://a/"), "![screenshot](u)");
    EXPECT_EQ(upload_file("/", "t", "https://a/"), "![screenshot](u)");
}

TEST_F(Upload, TheTokenComesFromTheEnvironmentElseFromGh) {
    env.set("GITHUB_TOKEN", "  ghp_env \n");
    EXPECT_EQ(github_token(), "ghp_env");
    // Checked before the cases below run the stub: a token in the environment must be enough
    // without starting `gh`.
    EXPECT_FALSE(ran("gh"));

    // Only white space counts as no token at all, so `gh` is asked.
    env.set("GITHUB_TOKEN", " \t ");
    write_file(bin.file("gh.out"), "gho_from_gh\n");
    EXPECT_EQ(github_token(), "gho_from_gh");
    EXPECT_EQ(arguments("gh"), (std::vector<std::string>{"auth", "token"}));
    EXPECT_EQ(read_whole(bin.file("gh.stdin")), "");

    // `gh` succeeds here but prints nothing useful, which is treated like being signed out.
    write_file(bin.file("gh.out"), " \n");
    EXPECT_EQ(token_failure(), "no GitHub token: run `gh auth login`, or set GITHUB_TOKEN");
    write_file(bin.file("gh.out"), "gho_x\n");
    // The exit status outweighs the output: "gho_x" was printed, yet it is not used because `gh`
    // reported failure.
    write_file(bin.file("gh.status"), "1");
    EXPECT_EQ(token_failure(), "no GitHub token: run `gh auth login`, or set GITHUB_TOKEN");

    env.set("GITHUB_TOKEN", std::nullopt);
    // With no `gh` to be found, the advice changes to installing it, since `gh auth login` alone
    // could not work.
    env.set("PATH", files.path());  // no gh anywhere
    EXPECT_EQ(token_failure(), "no GitHub token: set GITHUB_TOKEN, or install gh and run `gh auth login`");
}

TEST_F(Upload, ATokenThatCouldBreakOutOfCurlsConfigurationIsRefusedUnshown) {
    const std::string refusal =
        "the GitHub token holds a quote, a backslash or a line break, which no GitHub token has; check GITHUB_TOKEN or `gh auth token`";
    for (const std::string bad : {"ab\"\nurl = \"http://evil", "a\\b", "a\rb", "a\nb"}) {
        env.set("GITHUB_TOKEN", bad);
        EXPECT_EQ(token_failure(), refusal);
        env.set("GITHUB_TOKEN", std::nullopt);
        // The added line feed imitates a program's normal output and is trimmed away; the one
        // inside "a\nb" is not at the end, so it survives trimming and must be refused.
        write_file(bin.file("gh.out"), bad + "\n");
        EXPECT_EQ(token_failure(), refusal);
    }
}

TEST_F(Upload, TheAddressIsHttpsOrThisMachine) {
    const struct {
        std::optional<std::string> set;
        std::string address;  // empty: refused
    } cases[] = {
        {std::nullopt, "https://upload.vorn.dev/"},
        {"   ", "https://upload.vorn.dev/"},
        {" https://up.example.net// ", "https://up.example.net/"},
        {"https://up.example.net/v1", "https://up.example.net/v1/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"http://127.9.9.9", "http://127.9.9.9/"},
        {"http://LocalHost:9/x/", "http://LocalHost:9/x/"},
        {"http://[::1]:9", "http://[::1]:9/"},
        {"http://user@127.0.0.1/", "http://user@127.0.0.1/"},
        {"http://up.example.net", ""},
        {"HTTP://up.example.net", ""},
        {"http://127.0.0.1@up.example.net/", ""},
        {"http://127.0.0.1.example.net/", ""},
        {"http://[::2]/", ""},
        {"HTTPS://up.example.net", "HTTPS://up.example.net/"},
        // curl would guess http for a bare host and mend a lone slash: each posted the token in the clear.
        {"upload.example.org:8767", ""},
        {"127.0.0.1:8767", ""},
        {"http:/up.example.net", ""},
        {"http:up.example.net", ""},
        {"//up.example.net", ""},
        {"https:/up.example.net", ""},
        {"ftp://up.example.net", ""},
        {"https://", ""},
        {"http://127.0.0.1\\@up.example.net/", ""},
        {"http://127.0.0.1:80x/", ""},
        {"http://127.0.0.1 up.example.net/", ""},
        {"http://[::1/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set.value_or("(unset)"));
        env.set("VORN_UPLOAD_URL", c.set);
        try {
            EXPECT_EQ(upload_address(), c.address);
        } catch (const Error& error) {
            // Reached only by a refusal, so a row that expects an address fails here. The opposite
            // mistake, an address returned for a refused row, fails the comparison with "" above.
            EXPECT_EQ(c.address, "");
            EXPECT_EQ(
                error.message(),
                "VORN_UPLOAD_URL must be an https:// address: over http:// the GitHub token would travel in the clear (only this machine's own address may use http://)");
        }
    }
}

// A one-request HTTP service on a loopback port that keeps the request and answers 200.
class LoopbackService {
  public:
    // The port is left at 0, so the system picks a free one and `getsockname` reads it back.
    // Listening begins before the thread starts, so a client may connect before `accept` is
    // reached: the connection waits in the queue.
    LoopbackService() : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_.get(), 1), 0);
        socklen_t length = sizeof address;
        getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Waits for `serve` to finish, and `serve` waits in `accept` without a time limit, so whoever
    // creates this object must make one connection to it.
    ~LoopbackService() { thread_.join(); }
    int port() const { return port_; }
    // Meant to be read after the client has its answer: `serve` adds nothing to the request once
    // it begins to answer.
    const std::string& request() const { return request_; }

  private:
    void serve() {
        FileDescriptor client(accept(listener_.get(), nullptr, nullptr));
        char buffer[4096];
        // Headers, then as many body bytes as Content-Length says.
        while (true) {
            // The request may arrive in pieces, so both searches run again on everything received
            // so far until the blank line after the headers is found.
            const std::size_t end = request_.find("\r\n\r\n");
            if (end != std::string::npos) {
                const std::size_t at = request_.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", and `stoul` stops at the carriage return
                // after the digits. Without that header the body counts as empty.
                const std::size_t length = at == std::string::npos ? 0 : std::stoul(request_.substr(at + 16));
                // The 4 covers the blank line's "\r\n\r\n". With `end` at 200 and a body of 10
                // bytes, reading stops once 214 bytes are there.
                if (request_.size() >= end + 4 + length) break;
            }
            const ssize_t count = read(client.get(), buffer, sizeof buffer);
            // The client closed the connection or reading failed; whatever came so far is kept for
            // the test to judge.
            if (count <= 0) break;
            request_.append(buffer, static_cast<std::size_t>(count));
        }
        const std::string body = R"({"url":"https://cdn.example.net/v.webm","type":"video/webm"})";
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        EXPECT_EQ(write(client.get(), answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    }

    FileDescriptor listener_;
    int port_ = 0;
    std::string request_;
    // Joined in the destructor's body, so it has ended before the listener and the request text it
    // uses are destroyed.
    std::thread thread_;
};

TEST_F(Upload, TheRealCurlSendsTheFileNamedDashWithTheTokenInItsHeader) {
    // Leaves out `bin`, so this one test reaches the installed curl instead of the stub.
    env.set("PATH", "/usr/bin:/bin");
    ASSERT_EQ(access("/usr/bin/curl", X_OK), 0) << "curl is needed for this test";
    ASSERT_EQ(chdir(files.path().c_str()), 0);
    // The length is given because the text holds a NUL, at which a plain literal would end: 3 + 1
    // + 5 + 1 = 10 bytes.
    write_file(files.file("-"), std::string("the\0bytes\n", 10));
    std::string line;
    {
        LoopbackService service;
        line = upload_file("-", "ghp_real", "http://127.0.0.1:" + std::to_string(service.port()) + "/");
        const std::string& request = service.request();
        // `rfind` with position 0 can match only at the very start, which makes it a test for the
        // request's first line.
        EXPECT_EQ(request.rfind("POST / HTTP/1.1\r\n", 0), 0u);
        EXPECT_NE(request.find("\r\nAuthorization: Bearer ghp_real\r\n"), std::string::npos);
        EXPECT_NE(request.find("\r\nContent-Type: application/octet-stream\r\n"), std::string::npos);
        // Everything after the blank line must equal the file byte for byte. The NUL and the line
        // feed show that `--data-binary` passes the content on unchanged.
        EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), std::string("the\0bytes\n", 10));
    }
    EXPECT_EQ(line, "[-](https://cdn.example.net/v.webm)");
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(Upload, EachFilesLineOrFailureAsItGoesThenTheCount) {
    const std::string first = sized_file(files, "a.png", 10);
    const std::string missing = files.file("gone.png");
    const std::string third = sized_file(files, "c.mp4", 10);
    // Both uploads get this same answer. That is why a.png is printed below as a plain link
    // without "!": the type the service reports decides, not the file's extension.
    service_answers("200", R"({"url":"https://c/x","type":"video/mp4"})");
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"PATH", bin.path() + ":/usr/bin:/bin"}, {"GITHUB_TOKEN", "ghp_token"}};
    // Runs the built program in its own process, so output, error text and exit code are checked
    // together. With VORN_UPLOAD_URL removed, the built-in address is used.
    const testing::VornRun run =
        testing::run_vorn({"upload", first, missing, third}, environment, {"VORN_UPLOAD_URL"});
    EXPECT_EQ(run.out, "[a.png](https://c/x)\n[c.mp4](https://c/x)\n");
    // The missing file is reported and counted, yet c.mp4 after it was still uploaded and printed.
    EXPECT_EQ(run.err,
              "vorn: " + missing + ": No such file or directory (os error 2)\nvorn: 1 of 3 uploads failed\n");
    EXPECT_EQ(run.exit_code, 1);
    // The record is from the stub's last run, the one for c.mp4.
    EXPECT_EQ(arguments("curl").back(), "https://upload.vorn.dev/");

    const testing::VornRun all_good = testing::run_vorn({"upload", first}, environment, {"VORN_UPLOAD_URL"});
    EXPECT_EQ(all_good.err, "");
    EXPECT_EQ(all_good.exit_code, 0);
}

TEST_F(Upload, NothingIsSentWithoutAToken) {
    const std::string shot = sized_file(files, "a.png", 10);
    write_file(bin.file("gh.status"), "1");  // gh is there but signed out
    // GITHUB_TOKEN has to be removed by name: `SetUp` put it into this process's environment,
    // which the child would otherwise inherit.
    const testing::VornRun run =
        testing::run_vorn({"upload", shot}, {{"PATH", bin.path() + ":/usr/bin:/bin"}}, {"GITHUB_TOKEN"});
    EXPECT_EQ(run.err, "vorn: no GitHub token: run `gh auth login`, or set GITHUB_TOKEN\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(ran("curl"));
}

}  // namespace
}  // namespace cli
