#include "commands/command_bodies.hpp"

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/external_link.hpp"
#include "commands/sign_in.hpp"
#include "commands/skeleton.hpp"
#include "harventa/core/arguments.hpp"

namespace harventa::app {
namespace {

using backend::LauncherBackend;

// A command without input: whatever the payload holds is ignored.
template <auto Operation>
void without_args(AppHandle& app, InvokeCall call) {
  auto backend = look_up<BackendState>(app, call, "backend");
  if (!backend) return;
  call_backend(
      app.runtime(), std::move(backend),
      [](LauncherBackend& b) { return encode((b.*Operation)()); }, std::move(call.resolver));
}

// A command with input: `args` is read before the backend is touched, and
// `pass` hands the operation what it takes of it.
template <class Args, class Pass>
void with_args(AppHandle& app, InvokeCall call, ArgsReader<Args> read, Pass pass) {
  auto backend = look_up<BackendState>(app, call, "backend");
  if (!backend) return;
  auto args = read_args(call, read);
  if (!args) return;
  call_backend(
      app.runtime(), std::move(backend),
      [pass, args = std::move(*args)](LauncherBackend& b) { return encode(pass(b, args)); },
      std::move(call.resolver));
}

// What an operation takes of its command's argument record: an identifier, or
// the whole record.
std::string_view input_of(const core::ProductArgs& args) { return args.product_id; }
std::string_view input_of(const core::TaskArgs& args) { return args.task_id; }
template <class Record>
const Record& input_of(const Record& record) {
  return record;
}

// The reader of each argument record. A record without one finds the primary
// template, whose type is no reader: the check below tests that type, since
// GCC 12 under -fsanitize=undefined takes no function's address against null
// as a constant.
template <class Args>
constexpr std::nullptr_t kReader = nullptr;
template <>
constexpr ArgsReader<core::ProductArgs> kReader<core::ProductArgs> = core::read_product_args;
template <>
constexpr ArgsReader<core::TaskArgs> kReader<core::TaskArgs> = core::read_task_args;
template <>
constexpr ArgsReader<core::CatalogQuery> kReader<core::CatalogQuery> = core::read_catalog_query;
template <>
constexpr ArgsReader<core::SettingsPatch> kReader<core::SettingsPatch> = core::read_settings_patch;
template <>
constexpr ArgsReader<core::DevStatePatch> kReader<core::DevStatePatch> = core::read_dev_state_patch;

// The backend operation of the command's name, handed what it takes of `args`.
template <auto Operation, class Args>
void pass_through(AppHandle& app, InvokeCall call) {
  if constexpr (std::is_void_v<Args>) {
    without_args<Operation>(app, std::move(call));
  } else {
    static_assert(!std::is_null_pointer_v<decltype(kReader<Args>)>,
                  "an argument record without its reader");
    with_args(app, std::move(call), kReader<Args>,
              [](LauncherBackend& b, const Args& args) { return (b.*Operation)(input_of(args)); });
  }
}

using B = LauncherBackend;

template <auto Operation, class Args>
constexpr CommandBody kBody = pass_through<Operation, Args>;
// The commands that do more than pass their input through.
template <>
constexpr CommandBody kBody<&B::sign_in, void> = sign_in;
template <>
constexpr CommandBody kBody<&B::open_external_link, core::LinkArgs> = open_external_link;

#define HARVENTA_COMMAND_BODY(operation, Args) {#operation, kBody<&B::operation, Args>},
constexpr std::pair<std::string_view, CommandBody> kBodies[] = {
    HARVENTA_LAUNCHER_OPERATIONS(HARVENTA_COMMAND_BODY)};
#undef HARVENTA_COMMAND_BODY

}  // namespace

CommandBody command_body(std::string_view command) {
  for (const auto& [name, body] : kBodies) {
    if (name == command) return body;
  }
  return nullptr;
}

}  // namespace harventa::app
