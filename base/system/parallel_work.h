// Work over many independent pieces (the report's texts) on a few threads at once, the
// caller's among them: how many threads a job is worth, and a loop that hands each piece to
// whichever thread is free next.
//
//   const unsigned threads = threadsWorthFor(units, pieces.size(), 1 << 20, 4);
//   forEachInParallel(pieces.size(), threads, [] { return Scratch(); },
//                     [&](Scratch& scratch, std::size_t i) { results[i] = scan(pieces[i]); });
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace platform {

// One thread for every `unitsPerThread` of work (below that a thread costs more than it
// saves), never more than `maxThreads`, the machine's cores or the pieces there are.
inline unsigned threadsWorthFor(std::size_t units, std::size_t pieces, std::size_t unitsPerThread,
                                unsigned maxThreads) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(
      std::min<std::size_t>({units / unitsPerThread + 1, cores, maxThreads, pieces}));
}

// Runs work(state, i) for every i below `count` on up to `threads` threads, where each
// thread's `state` is made once by makeState() on that thread (scratch space of its own; a
// type that can neither be copied nor moved is fine). The first exception stops the others
// from taking more pieces and is thrown again here once every thread has ended.
template <typename MakeState, typename Work>
void forEachInParallel(std::size_t count, unsigned threads, MakeState makeState, Work work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  const auto run = [&] {
    try {
      auto state = makeState();
      for (std::size_t i; !failed && (i = next++) < count;) work(state, i);
    } catch (...) {
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(run);
  run();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace platform
