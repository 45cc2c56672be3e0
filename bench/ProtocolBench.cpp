// What the widget host spends reading one reply line of the extension, by the
// number of keys in it: reading must stay linear, so keys per second hold from
// ten thousand keys to a million. The reference is nlohmann's own unordered
// parse of the same text, which keeps neither the order nor the first key.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "widget-host/process/ExtensionMessages.h"

namespace {

std::string replyOfKeys(std::int64_t count) {
  std::string text = R"({"id":1,"ok":true)";
  for (std::int64_t key = 0; key < count; ++key) text += ",\"k" + std::to_string(key) + "\":0";
  return text + "}";
}

void BM_ParseReplyLine(benchmark::State& state) {
  const std::string line = replyOfKeys(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(platform::parseReplyLine(line));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseUnorderedReference(benchmark::State& state) {
  const std::string line = replyOfKeys(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(line));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ParseReplyLine)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseUnorderedReference)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
