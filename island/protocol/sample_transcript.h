/*
 * Builds one JSON reply as text, turn by turn, and hands it out as bytes. `begin` opens an event
 * and leaves its payload object open, `writeTurn` appends the payload's other members, each with a
 * leading comma, and `end` closes both objects. One fixed-seed generator supplies lengths and
 * content, while the turn number decides when the rarer events appear. `events_` drives the
 * commas, ids and times. Call `page` once on a fresh object, because the generator and the count
 * carry on between calls and a nonzero count puts a comma before the first event.
 */
#pragma once

// A `get_session_by_id` reply of about 64 MiB, the largest a server sends, for benchmarks: thousands of
// agent events of every common kind, long assistant texts and tool outputs full of escapes, tool inputs, and
// screenshot results that carry base64 image data beside their image references. The same seed gives the
// same page.
#include <QByteArray>
#include <random>
#include <string>

#include "island/protocol/frames.h"

namespace island {

class SampleTranscript {
  public:
    static constexpr std::size_t targetSize = 64u << 20;

    QByteArray page() {
        std::string out;
        out.reserve(targetSize + (1 << 20));
        out +=
            R"({"id":4711,"ok":{"sessionId":"s-8c41","harness":"claude_code","cwd":"/home/ana/src/atlas",)"
            R"("projectPath":"/home/ana/src/atlas","title":"Port the uploader to the new queue","model":"opus",)"
            R"("effort":"high","permissionMode":"default","status":"in_progress",)"
            R"("modified":"2026-12-15T10:09:06.123Z","branch":"uploader-queue","events":[)";
        // Stops 512 KiB short of the target, since a turn is written whole. The largest turn (one
        // image of 160,000 characters and eight outputs of about 12,000) stays under 300,000
        // bytes, so the page ends below 64 MiB and `out` never outgrows its reservation.
        int turn = 0;
        while (out.size() < targetSize - (512 << 10)) writeTurn(out, turn++);
        // Closes the event array, then the "ok" object and the reply itself.
        out += R"(],"olderBefore":)" + std::to_string(events_) + "}}";
        QByteArray bytes;
        // Received into a buffer with room for the parser's padding, as the connection does.
        bytes.reserve(qsizetype(out.size() + jsonPadding + 1));
        // Fits the capacity reserved above, so the append does not reallocate and the spare room
        // after the text remains.
        bytes.append(out.data(), qsizetype(out.size()));
        return bytes;
    }
    // Zero until `page` has run, then the number of events in the page.
    int events() const { return events_; }

  private:
    std::mt19937 random_{42};

    // Both ends are included. The standard fixes the engine's sequence but not how a distribution
    // maps it, so another standard library may give a different page from the same seed.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Prose with the escapes real text has: line breaks, quotes, backslashes, tabs and non-ASCII.
    std::string prose(int length) {
        // These are JSON source, not plain text: the compiler turns "path\\\\to" into path\\to,
        // which a JSON parser reads as path\to. An entry added here must already be escaped for
        // JSON, and the upper bound 19 below must follow the list's size.
        static const char* words[] = {"the",     "queue",   "upload",     "retry",      "handler",
                                      "returns", "café",    "\\\"ok\\\"", "path\\\\to", "🚀",
                                      "failing", "test",    "because",    "é",          "`make`",
                                      "config",  "timeout", "\\tindent",  "function",   "error"};
        std::string text;
        // `length` is a minimum in bytes, not characters. Whole words are appended, so no escape
        // or multi-byte character is ever cut, and the result runs at most 9 bytes over.
        while (int(text.size()) < length) {
            text += words[between(0, 19)];
            // One separator in 13 on average is a line break, written as the two-character JSON
            // escape.
            text += between(0, 12) == 0 ? "\\n" : " ";
        }
        return text;
    }

    std::string code(int length) {
        std::string text;
        // Adds whole chunks of at most 100 bytes, so the result can pass `length` by nearly one
        // chunk but never ends inside an escape.
        while (int(text.size()) < length) {
            text += "    if (queue.size() > limit) {\\n        return \\\"full\\\";\\n    }\\n";
            text += "\\t// retry with backoff: " + std::to_string(between(0, 1 << 20)) + "\\n";
        }
        return text;
    }

    std::string base64(int length) {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text(std::size_t(length), 'A');
        // The array also holds a terminating zero at index 64, so 63 is the last index to draw.
        // None of these characters needs escaping in JSON, and the text has exactly the length
        // asked for.
        for (char& c : text) c = alphabet[between(0, 63)];
        return text;
    }

    void begin(std::string& out, const char* type) {
        // Tests the count before raising it: the first event sees 0, gets no comma and becomes
        // "ev-1".
        if (events_++) out += ',';
        // The offsets keep the digits fixed: minutes run from 10 to 59 and milliseconds from 100
        // to 999. Event 1 gets 10:11:06.101 and event 50 gets 10:10:06.150, so times wrap and do
        // not follow the order of events.
        out += R"({"id":"ev-)" + std::to_string(events_) + R"(","sessionId":"s-8c41","ts":"2026-12-15T10:)" +
               std::to_string(10 + events_ % 50) + R"(:06.)" + std::to_string(100 + events_ % 900) +
               R"(Z","harness":"claude_code","payload":{"type":")" + type + "\"";
    }
    void end(std::string& out) { out += "}}"; }

    // Writes one exchange from the user's message to the turn's completion. Turn 0 satisfies every
    // test on the turn number below, so even the start of the page holds the rarer events.
    void writeTurn(std::string& out, int turn) {
        begin(out, "user_message");
        out += R"(,"text":")" + prose(between(80, 1500)) + '"';
        if (turn % 7 == 0)
            out += R"(,"images":[{"path":"/tmp/vorn-island/Screenshot 4f2a.png","mimeType":"image/png"}])";
        if (turn % 11 == 0) out += R"(,"from":{"title":"Planner","sessionId":"s-77","botId":null})";
        end(out);

        int calls = between(2, 8);
        for (int call = 0; call < calls; ++call) {
            // Unique across the page, and shared by the started and completed events so that a
            // reader can pair them.
            std::string id = "call-" + std::to_string(turn) + "-" + std::to_string(call);
            begin(out, "tool_call_started");
            // Cycles through the three tools: with 8 calls, 0, 3 and 6 run a command, 1, 4 and 7
            // read, and 2 and 5 edit.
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
            // There are at most 8 calls, so only call 4 matches: one error in a turn with five or
            // more calls, none in a shorter one.
            if (call % 5 == 4) out += R"(,"isError":true)";
            // Every ninth turn, the first call's result carries the image references and, beside
            // them, the bulky base64 data.
            if (turn % 9 == 0 && call == 0) {
                out +=
                    R"(,"images":[{"path":"/tmp/shot.png","mimeType":"image/png"},{"url":"https://example.com/a.png"}])"
                    R"(,"structured":{"_cut":true,"content":[{"type":"image","data":")" +
                    base64(between(40'000, 160'000)) + R"("}]})";
            }
            // Closes "result", which the optional members above belong to; `end` then closes the
            // payload and the event.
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
            // Carries the same request id as the event before it, so the request is already
            // settled within the page.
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
            // "ev-1" is the user message of turn 0, so the target exists in every page.
            out += R"(,"messageId":"ev-1","emoji":"👍","byUser":true)";
            end(out);
        }
        begin(out, "turn_completed");
        out += R"(,"status":"completed","stopReason":"end_turn","finalText":"Done.")";
        end(out);
    }

    int events_ = 0;
};

}  // namespace island
