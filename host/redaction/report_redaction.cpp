// A walk over the report's values, depth first, in the order a renderer meets them, so that
// stand-ins are numbered in reading order. A large report's texts are scanned on a few
// threads at once; the stand-ins are then given in the walk's order on this one, so the
// result is the same whatever the threads did first.
#include "host/redaction/report_redaction.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace redact {
namespace {

// Below this many code units in all, threads cost more than they save.
constexpr std::size_t kUnitsPerThread = std::size_t{1} << 20;
constexpr unsigned kMaxThreads = 4;

void collectTexts(qz::PropertyValue& value, std::vector<qz::PropertyValue*>& texts) {
  if (qz::List* list = value.list()) {
    for (qz::PropertyValue& element : *list) collectTexts(element, texts);
  } else if (qz::Dictionary* dictionary = value.dictionary()) {
    for (const platform::Text& key : dictionary->keys()) {
      if (qz::PropertyValue* member = dictionary->find(key)) collectTexts(*member, texts);
    }
  } else if (value.text() != nullptr) {
    texts.push_back(&value);
  }
}

unsigned threadsFor(const std::vector<qz::PropertyValue*>& texts) {
  std::size_t units = 0;
  for (const qz::PropertyValue* text : texts) units += text->text()->size();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(
      std::min<std::size_t>({units / kUnitsPerThread + 1, cores, kMaxThreads, texts.size()}));
}

// Runs work(i) for every i below count, each taken by whichever of `threads` is free next.
template <typename Work>
void inParallel(std::size_t count, unsigned threads, Work work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  const auto run = [&] {
    try {
      for (std::size_t i; !failed && (i = next++) < count;) work(i);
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

// Scanning and rewriting each text may run on any thread; giving the stand-ins runs here,
// text after text.
void redactTexts(const std::vector<qz::PropertyValue*>& texts, Redactor& redactor) {
  const unsigned threads = threadsFor(texts);
  std::vector<std::vector<Redactor::Finding>> found(texts.size());
  inParallel(texts.size(), threads,
             [&](std::size_t i) { found[i] = redactor.scan(*texts[i]->text()); });
  std::vector<std::vector<const std::u16string*>> standIns(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    standIns[i] = redactor.standInsFor(*texts[i]->text(), found[i]);
  }
  inParallel(texts.size(), threads, [&](std::size_t i) {
    if (found[i].empty()) return;
    *texts[i] = qz::PropertyValue(Redactor::replaced(*texts[i]->text(), found[i], standIns[i]));
  });
}

}  // namespace

void redactDictionary(qz::Dictionary& dictionary, Redactor& redactor) {
  std::vector<qz::PropertyValue*> texts;
  for (const platform::Text& key : dictionary.keys()) {
    if (qz::PropertyValue* member = dictionary.find(key)) collectTexts(*member, texts);
  }
  redactTexts(texts, redactor);
}

}  // namespace redact
