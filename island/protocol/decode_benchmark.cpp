// How fast a large transcript page becomes typed values, beside nlohmann::json's parse of the same bytes
// (a parse into its DOM only, no typed values), and how much memory the decode takes at its peak.
//
// The message is a `get_session_by_id` reply of about 64 MiB, the largest a server sends: thousands of
// agent events of every common kind, long assistant texts and tool outputs full of escapes, tool inputs,
// and screenshot results that carry base64 image data beside their image references.
//
//   BUILD_DIR=build-release scripts/build -DCMAKE_BUILD_TYPE=Release
//   build-release/island/protocol/island_protocol_benchmark
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "island/protocol/agent_event.h"
#include "island/protocol/frames.h"
#include "island/protocol/json.h"
#include "island/protocol/reader.h"

namespace island {
namespace {

constexpr std::size_t targetSize = 64u << 20;

class TranscriptWriter {
  public:
    QByteArray page() {
        std::string out;
        out.reserve(targetSize + (1 << 20));
        out +=
            R"({"id":4711,"ok":{"sessionId":"s-8c41","harness":"claude_code","cwd":"/home/ana/src/atlas",)"
            R"("projectPath":"/home/ana/src/atlas","title":"Port the uploader to the new queue","model":"opus",)"
            R"("effort":"high","permissionMode":"default","status":"in_progress",)"
            R"("modified":"2026-12-15T10:09:06.123Z","branch":"uploader-queue","events":[)";
        int turn = 0;
        while (out.size() < targetSize - (512 << 10)) writeTurn(out, turn++);
        out += R"(],"olderBefore":)" + std::to_string(events_) + "}}";
        QByteArray bytes;
        // Received into a buffer with room for the parser's padding, as the connection does.
        bytes.reserve(qsizetype(out.size() + jsonPadding + 1));
        bytes.append(out.data(), qsizetype(out.size()));
        return bytes;
    }
    int events() const { return events_; }

  private:
    std::mt19937 random_{42};

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Prose with the escapes real text has: line breaks, quotes, backslashes, tabs and non-ASCII.
    std::string prose(int length) {
        static const char* words[] = {"the",     "queue",   "upload",     "retry",      "handler",
                                      "returns", "café",    "\\\"ok\\\"", "path\\\\to", "🚀",
                                      "failing", "test",    "because",    "é",          "`make`",
                                      "config",  "timeout", "\\tindent",  "function",   "error"};
        std::string text;
        while (int(text.size()) < length) {
            text += words[between(0, 19)];
            text += between(0, 12) == 0 ? "\\n" : " ";
        }
        return text;
    }

    std::string code(int length) {
        std::string text;
        while (int(text.size()) < length) {
            text += "    if (queue.size() > limit) {\\n        return \\\"full\\\";\\n    }\\n";
            text += "\\t// retry with backoff: " + std::to_string(between(0, 1 << 20)) + "\\n";
        }
        return text;
    }

    std::string base64(int length) {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text(std::size_t(length), 'A');
        for (char& c : text) c = alphabet[between(0, 63)];
        return text;
    }

    void begin(std::string& out, const char* type) {
        if (events_++) out += ',';
        out += R"({"id":"ev-)" + std::to_string(events_) + R"(","sessionId":"s-8c41","ts":"2026-12-15T10:)" +
               std::to_string(10 + events_ % 50) + R"(:06.)" + std::to_string(100 + events_ % 900) +
               R"(Z","harness":"claude_code","payload":{"type":")" + type + "\"";
    }
    void end(std::string& out) { out += "}}"; }

    void writeTurn(std::string& out, int turn) {
        begin(out, "user_message");
        out += R"(,"text":")" + prose(between(80, 1500)) + '"';
        if (turn % 7 == 0)
            out += R"(,"images":[{"path":"/tmp/vorn-island/Screenshot 4f2a.png","mimeType":"image/png"}])";
        if (turn % 11 == 0) out += R"(,"from":{"title":"Planner","sessionId":"s-77","botId":null})";
        end(out);

        int calls = between(2, 8);
        for (int call = 0; call < calls; ++call) {
            std::string id = "call-" + std::to_string(turn) + "-" + std::to_string(call);
            begin(out, "tool_call_started");
            switch (call % 3) {
                case 0:
                    out += R"(,"callId":")" + id +
                           R"(","name":"Bash","toolType":"execute","title":"Run tests",)"
                           R"("input":{"command":"make test 2>&1 | tail -n 50","timeout":120000})";
                    break;
                case 1:
                    out += R"(,"callId":")" + id +
                           R"(","name":"Read","toolType":"read","input":{"file_path":)"
                           R"("/home/ana/src/atlas/src/uploader/queue.cpp","limit":400})";
                    break;
                default:
                    out += R"(,"callId":")" + id +
                           R"(","name":"Edit","toolType":"edit","input":{"file_path":)"
                           R"("/home/ana/src/atlas/src/uploader/queue.cpp","old_string":")" +
                           code(between(100, 1500)) + R"(","new_string":")" + code(between(100, 1500)) +
                           "\"}";
            }
            end(out);

            begin(out, "tool_call_completed");
            out += R"(,"callId":")" + id + R"(","result":{"text":")" + code(between(200, 12000)) + '"';
            if (call % 5 == 4) out += R"(,"isError":true)";
            if (turn % 9 == 0 && call == 0) {
                out +=
                    R"(,"images":[{"path":"/tmp/shot.png","mimeType":"image/png"},{"url":"https://example.com/a.png"}])"
                    R"(,"structured":{"_cut":true,"content":[{"type":"image","data":")" +
                    base64(between(40'000, 160'000)) + R"("}]})";
            }
            out += '}';
            end(out);
        }

        if (turn % 5 == 0) {
            begin(out, "permission_requested");
            out +=
                R"(,"requestId":"req-)" + std::to_string(turn) +
                R"(","toolName":"Bash","displayName":"Shell",)"
                R"("title":"Run rm -rf build","input":{"command":"rm -rf build"},"options":[)"
                R"({"id":"allow","label":"Allow","behavior":"allow"},{"id":"always","label":"Always allow",)"
                R"("behavior":"allow","kind":"always"},{"id":"deny","label":"Deny","behavior":"deny"}])";
            end(out);
            begin(out, "permission_decided");
            out += R"(,"requestId":"req-)" + std::to_string(turn) + '"';
            end(out);
        }
        if (turn % 6 == 0) {
            begin(out, "background_tasks_changed");
            out += R"(,"tasks":[{"taskId":"t-1","taskType":"shell","description":"npm run dev"}])";
            end(out);
            begin(out, "subagent_started");
            out += R"(,"agentId":"a-)" + std::to_string(turn) +
                   R"(","label":"explorer","description":"Map the uploader")";
            end(out);
        }
        for (int delta = between(0, 3); delta > 0; --delta) {
            begin(out, "delta");
            out += R"(,"text":"partial")";
            end(out);
        }
        begin(out, "assistant_text");
        out += R"(,"text":")" + prose(between(300, 6000)) + '"';
        end(out);
        if (turn % 4 == 0) {
            begin(out, "reaction");
            out += R"(,"messageId":"ev-1","emoji":"👍","byUser":true)";
            end(out);
        }
        begin(out, "turn_completed");
        out += R"(,"status":"completed","stopReason":"end_turn","finalText":"Done.")";
        end(out);
    }

    int events_ = 0;
};

struct Fixture {
    QByteArray bytes;
    int events = 0;
};

const Fixture& fixture() {
    static const Fixture made = [] {
        TranscriptWriter writer;
        QByteArray bytes = writer.page();
        return Fixture{bytes, writer.events()};
    }();
    return made;
}

const QByteArray& page() {
    return fixture().bytes;
}

using Page = Reply<std::optional<Snapshot>>;

void typedDecode(benchmark::State& state) {
    const QByteArray& bytes = page();
    for (auto _ : state) {
        Page reply = decode<Page>(bytes);
        benchmark::DoNotOptimize(reply.ok->events.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void nlohmannParse(benchmark::State& state) {
    const QByteArray& bytes = page();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(json.size());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void dynamicDecode(benchmark::State& state) {
    const QByteArray& bytes = page();
    for (auto _ : state) {
        JSON json = decode<JSON>(bytes);
        benchmark::DoNotOptimize(json.kind());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

BENCHMARK(typedDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(nlohmannParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(dynamicDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory that one decode adds, measured in a fresh child process so that memory freed by
// earlier work cannot hide it: the high-water mark is reset after the message is in memory.
long residentKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

double peakExtraMiB(const std::function<void(const QByteArray&)>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        const QByteArray& bytes = page();
        std::ofstream("/proc/self/clear_refs") << "5";
        long before = residentKiB("VmRSS:");
        work(bytes);
        long extra = residentKiB("VmHWM:") - before;
        (void)!write(pipeEnds[1], &extra, sizeof extra);
        _exit(0);
    }
    close(pipeEnds[1]);  // so that a child that dies leaves the read with nothing rather than waiting
    long extra = -1;
    (void)!read(pipeEnds[0], &extra, sizeof extra);
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    return extra / 1024.0;
}

void reportMemory() {
    double size = page().size() / 1048576.0;
    std::printf("message: %.1f MiB, %d agent events\n", size, fixture().events);
    double typed = peakExtraMiB([](const QByteArray& bytes) {
        Page reply = decode<Page>(bytes);
        benchmark::DoNotOptimize(reply.ok->events.data());
    });
    double nlohmann = peakExtraMiB([](const QByteArray& bytes) {
        auto json = nlohmann::json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(json.size());
    });
    std::printf(
        "peak extra resident memory: typed decode %.1f MiB (%.2fx the message), nlohmann parse %.1f MiB "
        "(%.2fx)\n",
        typed, typed / size, nlohmann, nlohmann / size);
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    island::reportMemory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
