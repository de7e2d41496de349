#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

namespace harventa::core {

// A document's text as the JSON parser reads it, one character after the
// other, except that a number too large for a double, met while `dropping`
// holds (the reader is inside a value it leaves out), reads as a zero of the
// same length ("1e400" as "0e000"): the parser would stop at it, though the
// value is never kept. Positions, and so the parser's error texts, stay.
class DroppedNumberFeed {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    Iterator() = default;
    Iterator(DroppedNumberFeed* feed, std::size_t index) : feed_(feed), index_(index) {}

    char operator*() const { return feed_->at(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    DroppedNumberFeed* feed_ = nullptr;
    std::size_t index_ = 0;
  };

  DroppedNumberFeed(std::string_view text, std::function<bool()> dropping)
      : text_(text), dropping_(std::move(dropping)) {}
  DroppedNumberFeed(const DroppedNumberFeed&) = delete;
  DroppedNumberFeed& operator=(const DroppedNumberFeed&) = delete;

  Iterator begin() { return {this, 0}; }
  Iterator end() { return {this, text_.size()}; }

 private:
  // The character at `index`; read once each, in order.
  char at(std::size_t index);

  std::string_view text_;
  std::function<bool()> dropping_;
  bool in_string_ = false;
  bool escaped_ = false;  // the last character was a backslash in a string
  // The number being read, and what it reads as when it overflows (else empty).
  std::size_t number_start_ = 0;
  std::size_t number_end_ = 0;
  std::string zero_;
};

}  // namespace harventa::core
