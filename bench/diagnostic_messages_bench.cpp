// Rendering a full diagnostic response (250 messages of ten keys) against the bare walk of
// the same response through the store's client calls, measured in the same run. The
// difference is the cost of the message maps, the sorted blocks and the one reversed join.
// Also one message of many distinct keys, rendered beside the walk of its fields by index:
// the time per key should stay flat as the keys grow.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/support/scratch_directory.h"
#include "collectors/diagnostic_messages.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek_handle.h"

namespace {

// The stores made by this run, removed when it ends.
struct Stores {
  ~Stores() {
    std::error_code ignored;
    for (const auto& store : made) std::filesystem::remove_all(store.second, ignored);
  }
  std::vector<std::pair<std::size_t, std::string>> made;
};

// A store of 300 messages whose values are `valueLength` bytes, made once per value length.
const std::string& storeWithValuesOf(std::size_t valueLength) {
  static Stores stores;
  for (const auto& [length, directory] : stores.made) {
    if (length == valueLength) return directory;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "qzbench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::vector<vek::Message> messages;
  for (int i = 0; i < 300; ++i) {
    messages.push_back({{"Time", std::to_string(1797954397 + i)},
                        {"PID", std::to_string(100 + i)},
                        {"Sender", "benchd"},
                        {"Host", "bench"},
                        {"Level", "5"},
                        {"Message", std::string(valueLength, 'm')},
                        {"Subsystem", std::string(valueLength / 4, 's')},
                        {"Category", "c"},
                        {"Signature", std::string(valueLength / 2, 'g')},
                        {"Result", "ok"}});
  }
  if (!vek::appendMessages(pattern, messages)) std::abort();
  stores.made.emplace_back(valueLength, pattern);
  return stores.made.back().second;
}

vek::Handle responseOf(const std::string& directory) {
  const vek::Handle store(vek_open_path(directory.c_str(), 0));
  std::uint64_t resume = 0;
  return vek::Handle(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 250, 0, -1));
}

void BM_WalkResponse(benchmark::State& state) {
  const std::string& directory = storeWithValuesOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const vek::Handle response = responseOf(directory);
    std::size_t bytes = 0;
    while (vek_object* message = vek_next(response.get())) {
      for (std::uint32_t n = 0; const char* key = vek_key(message, n); ++n) {
        const char* value = vek_get(message, key);
        bytes += std::char_traits<char>::length(value != nullptr ? value : "");
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_RenderResponse(benchmark::State& state) {
  const std::string& directory = storeWithValuesOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const vek::Handle response = responseOf(directory);
    std::optional<qz::Date> lastModified;
    logs::Text text = logs::stringForDiagnosticMessagesResponse(response.get(), &lastModified);
    benchmark::DoNotOptimize(text);
  }
}

// A store of one message with `keys` distinct keys ("key-0000001" ...) of 8-byte values and a
// Time, made once per key count.
const std::string& storeWithKeys(std::int64_t keys) {
  static qzbench::ScratchDirectory scratch("qzbench-keys");
  static std::map<std::int64_t, std::string> made;
  if (const auto found = made.find(keys); found != made.end()) return found->second;
  vek::Message message = {{"Time", "1797954397"}};
  char key[32];
  for (std::int64_t n = 0; n < keys; ++n) {
    std::snprintf(key, sizeof key, "key-%07lld", static_cast<long long>(n));
    message.emplace_back(key, "value-" + std::to_string(n % 100));
  }
  const std::string directory = scratch.path() + "/" + std::to_string(keys);
  if (!vek::appendMessages(directory, {message})) std::abort();
  return made.emplace(keys, directory).first->second;
}

void BM_WalkManyKeys(benchmark::State& state) {
  const std::string& directory = storeWithKeys(state.range(0));
  for (auto _ : state) {
    const vek::Handle response = responseOf(directory);
    std::size_t bytes = 0;
    while (vek_object* message = vek_next(response.get())) {
      for (std::uint32_t n = 0; const char* value = vek_value(message, n); ++n) {
        bytes += std::char_traits<char>::length(vek_key(message, n)) +
                 std::char_traits<char>::length(value);
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RenderManyKeys(benchmark::State& state) {
  const std::string& directory = storeWithKeys(state.range(0));
  for (auto _ : state) {
    const vek::Handle response = responseOf(directory);
    std::optional<qz::Date> lastModified;
    logs::Text text = logs::stringForDiagnosticMessagesResponse(response.get(), &lastModified);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 40-byte values stay under the limit with all 250 messages; 400-byte ones reach it.
BENCHMARK(BM_WalkResponse)->Arg(40)->Arg(400);
BENCHMARK(BM_RenderResponse)->Arg(40)->Arg(400);
BENCHMARK(BM_WalkManyKeys)->Arg(10'000)->Arg(40'000)->Arg(80'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderManyKeys)->Arg(10'000)->Arg(40'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
