#pragma once

#include <string_view>

#include "harventa/core/json.hpp"

// The pieces of a table-driven JSON record reader: one entry per key, naming
// the function that reads the key's value into the record.
namespace harventa::core {

template <class Record, class Status>
struct JsonRecordField {
  std::string_view key;
  Status (*read)(const Json&, Record&);
};

// The record type of a data member pointer: MemberOf<decltype(&R::x)>::Record is R.
template <class T>
struct MemberOf;
template <class R, class F>
struct MemberOf<F R::*> {
  using Record = R;
};

}  // namespace harventa::core
