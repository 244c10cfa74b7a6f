// PropertyValue: the tagged value that crosses the boundary between the host and its
// plug-ins: a text, a number, a date, an ordered list, or a dictionary that keeps its keys
// in the order they were added.
//
//   qz::Dictionary item;
//   item.set(u"_name", qz::PropertyValue(u"mail_log_description"));
//   item.set(u"byteSize", qz::PropertyValue(qz::Number(std::uint64_t{42})));
#pragma once

#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

#include "base/text/date.h"
#include "base/text/text.h"
#include "platform/qzsupport/number.h"

namespace qz {

using platform::Text;
class PropertyValue;
using List = std::vector<PropertyValue>;

// Keys keep their insertion order; setting an existing key replaces its value in place.
class Dictionary {
 public:
  Dictionary();
  Dictionary(const Dictionary&);
  Dictionary(Dictionary&&) noexcept;
  Dictionary& operator=(const Dictionary&);
  Dictionary& operator=(Dictionary&&) noexcept;
  ~Dictionary();

  void set(const Text& key, PropertyValue value);
  const PropertyValue* find(const Text& key) const;
  PropertyValue* find(const Text& key);
  bool contains(const Text& key) const { return find(key) != nullptr; }
  bool erase(const Text& key);

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  const std::vector<Text>& keys() const { return keys_; }
  const PropertyValue& valueAt(std::size_t index) const;

  friend bool operator==(const Dictionary&, const Dictionary&);

 private:
  std::vector<Text> keys_;
  std::vector<PropertyValue> values_;
};

class PropertyValue {
 public:
  using Storage = std::variant<Text, Number, Date, List, Dictionary>;

  PropertyValue(Text text) : storage_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
  PropertyValue(const char16_t* text) : storage_(Text(text)) {}  // NOLINT
  PropertyValue(Number number) : storage_(number) {}       // NOLINT(google-explicit-constructor)
  PropertyValue(Date date) : storage_(date) {}             // NOLINT(google-explicit-constructor)
  PropertyValue(List list) : storage_(std::move(list)) {}  // NOLINT(google-explicit-constructor)
  PropertyValue(Dictionary d) : storage_(std::move(d)) {}  // NOLINT(google-explicit-constructor)

  const Storage& storage() const { return storage_; }

  const Text* text() const { return std::get_if<Text>(&storage_); }
  const Number* number() const { return std::get_if<Number>(&storage_); }
  const Date* date() const { return std::get_if<Date>(&storage_); }
  const List* list() const { return std::get_if<List>(&storage_); }
  List* list() { return std::get_if<List>(&storage_); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage_); }
  Dictionary* dictionary() { return std::get_if<Dictionary>(&storage_); }

  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;

 private:
  Storage storage_;
};

}  // namespace qz
