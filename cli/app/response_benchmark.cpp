// How long reading a large reply takes: a `listed` reply of 1000 sessions (about 250 KB), read into a
// Response, against parsing the same text into a generic value with our reader and with nlohmann::json
// (the baseline: a widely used reader that builds a tree without positions or typed checks).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "cli/app/request.h"
#include "cli/app/response.h"
#include "cli/support/json_reader.h"

namespace {

std::string listed_reply(int sessions) {
    std::string line = R"({"status":"listed","sessions":[)";
    for (int i = 0; i < sessions; ++i) {
        line += fmt::format(
            R"({}{{"sessionId":"01J{:08}","title":"Fix the flaky \"login\" test {}","cwd":)"
            R"("/home/dev/work/project-{}","projectPath":"/home/dev/work/project","branch":"fix/{}",)"
            R"("worktreeName":null,"status":"running","modified":"2026-01-02T03:04:05.123Z",)"
            R"("parentSessionId":null,"hidden":false,"machine":"studio"}})",
            i == 0 ? "" : ",", i, i, i, i);
    }
    return line + "]}\n";
}

const std::string& reply() {
    static const std::string text = listed_reply(1000);
    return text;
}

void ReadResponse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cli::read_response(reply()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply().size()));
}
BENCHMARK(ReadResponse);

void ParseJson(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cli::parse_json(reply()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply().size()));
}
BENCHMARK(ParseJson);

void BaselineNlohmannParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(reply()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply().size()));
}
BENCHMARK(BaselineNlohmannParse);

void WriteRequestLine(benchmark::State& state) {
    cli::Request request = cli::request::CreateSession{.prompt = std::string(4000, 'p') + "\n\t\"quoted\"",
                                                       .project_path = "/home/dev/work/project",
                                                       .model = "opus",
                                                       .issues = {"ENG-1", "ENG-2"},
                                                       .fast = true};
    for (auto _ : state) benchmark::DoNotOptimize(cli::request_line(request));
}
BENCHMARK(WriteRequestLine);

}  // namespace

BENCHMARK_MAIN();
