#pragma once

// Each record of the command interface describes its JSON form once, through
// write_record, and comes out either as a Json value or straight as JSON text.
#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "harventa/core/account_records.hpp"
#include "harventa/core/catalog_records.hpp"
#include "harventa/core/download_records.hpp"
#include "harventa/core/enum_names.hpp"
#include "harventa/core/ipc_error.hpp"
#include "harventa/core/json.hpp"
#include "harventa/core/rich_text_records.hpp"
#include "harventa/core/settings_records.hpp"
#include "harventa/core/status_records.hpp"

namespace harventa::core {

// Where a record goes: every key and value in order.
class RecordOut {
 public:
  virtual ~RecordOut() = default;
  virtual void begin_object() = 0;
  virtual void end_object() = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void key(std::string_view name) = 0;
  virtual void text(std::string_view value) = 0;
  virtual void boolean(bool value) = 0;
  virtual void number(std::uint64_t value) = 0;
  virtual void null() = 0;
};

void write_record(RecordOut& out, const RichInline& node);
void write_record(RecordOut& out, const RichBlock& block);
void write_record(RecordOut& out, const RichText& text);
void write_record(RecordOut& out, const MediaRef& media);
void write_record(RecordOut& out, const ProductRef& product);
void write_record(RecordOut& out, const ActionButton& button);
void write_record(RecordOut& out, const ActionReason& reason);
void write_record(RecordOut& out, const ProductActions& actions);
void write_record(RecordOut& out, const ProductCard& card);
void write_record(RecordOut& out, const Compatibility& build);
void write_record(RecordOut& out, const ChangelogEntry& entry);
void write_record(RecordOut& out, const DataSource& source);
void write_record(RecordOut& out, const ProductDetail& detail);
void write_record(RecordOut& out, const CatalogPage& page);
void write_record(RecordOut& out, const AnnouncementLink& link);
void write_record(RecordOut& out, const AnnouncementView& announcement);
void write_record(RecordOut& out, const Home& home);
void write_record(RecordOut& out, const Session& session);
void write_record(RecordOut& out, const LibraryItem& item);
void write_record(RecordOut& out, const LibraryPage& page);
void write_record(RecordOut& out, const DownloadTask& task);
void write_record(RecordOut& out, const Settings& settings);
void write_record(RecordOut& out, const CatalogStatus& status);
void write_record(RecordOut& out, const HostView& host);
void write_record(RecordOut& out, const DevState& state);
void write_record(RecordOut& out, const AppInfo& info);
void write_record(RecordOut& out, const OpenProductResult& result);
void write_record(RecordOut& out, const OpenLinkResult& result);
void write_record(RecordOut& out, const Issue& issue);
void write_record(RecordOut& out, const IpcError& error);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// A text, truth value, count, enumeration name, absent value (null), list or
// record.
template <class T>
void put(RecordOut& out, const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out.text(value);
  } else if constexpr (std::same_as<T, bool>) {
    out.boolean(value);
  } else if constexpr (std::unsigned_integral<T>) {
    out.number(value);
  } else if constexpr (NamedEnum<T>) {
    out.text(enum_name(value));
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      put(out, *value);
    } else {
      out.null();
    }
  } else if constexpr (IsVector<T>::value) {
    out.begin_array();
    for (const auto& item : value) put(out, item);
    out.end_array();
  } else {
    write_record(out, value);
  }
}

template <class T>
void field(RecordOut& out, std::string_view name, const T& value) {
  out.key(name);
  put(out, value);
}

// Runs `fields` between the braces of one object.
template <class Fields>
void object(RecordOut& out, Fields fields) {
  out.begin_object();
  fields();
  out.end_object();
}

// The record (or list of records) as a Json value, and as compact JSON text
// equal to write_json of that value.
Json record_value(const auto& record);
std::string record_text(const auto& record);

class ValueOut final : public RecordOut {
 public:
  void begin_object() override { open(Json::object()); }
  void end_object() override { open_.pop_back(); }
  void begin_array() override { open(Json::array()); }
  void end_array() override { open_.pop_back(); }
  void key(std::string_view name) override { key_ = name; }
  void text(std::string_view value) override { place(Json(std::string(value))); }
  void boolean(bool value) override { place(Json(value)); }
  void number(std::uint64_t value) override { place(Json(value)); }
  void null() override { place(Json(nullptr)); }
  Json take() { return std::move(root_); }

 private:
  Json& place(Json value);
  void open(Json container) { open_.push_back(&place(std::move(container))); }

  Json root_;
  std::vector<Json*> open_;
  std::string key_;
};

class TextOut final : public RecordOut {
 public:
  void begin_object() override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void key(std::string_view name) override;
  void text(std::string_view value) override;
  void boolean(bool value) override;
  void number(std::uint64_t value) override;
  void null() override;
  std::string take();

 private:
  // Where `count` more bytes may be written; `written` then says how many were.
  char* room(std::size_t count);
  void written(const char* end) { size_ = static_cast<std::size_t>(end - text_.data()); }
  void write(std::string_view bytes);
  void separate();

  std::string text_ = std::string(4096, '\0');  // grown ahead of what is written
  std::size_t size_ = 0;
  bool first_ = true;  // nothing written yet in the open object or array
};

Json record_value(const auto& record) {
  ValueOut out;
  put(out, record);
  return out.take();
}

std::string record_text(const auto& record) {
  TextOut out;
  put(out, record);
  return out.take();
}

}  // namespace harventa::core
