/*
 * Builds the usual error for a code and writes errors, with their issues, as JSON values or text.
 * Field lists shared by the output kinds fix the keys and their order.
 */
#include "harventa/core/ipc_error.hpp"

#include "record_writer.hpp"

namespace harventa::core {

IpcError ipc_error(IpcErrorCode code) {
  // These two codes count as passing conditions; a code added later is not retryable unless it is
  // named here.
  const bool retryable = code == IpcErrorCode::offline || code == IpcErrorCode::server_unavailable;
  // Issues start empty, so a caller with details to report adds them to the result.
  return IpcError{.code = code, .retryable = retryable, .issues = {}};
}

template <class Out>
void write_record(Out& out, const Issue& issue) {
  object(out, [&] {
    field(out, "code", issue.code);
    field(out, "offset", issue.offset);
    field(out, "pointer", issue.pointer);
  });
}

template <class Out>
void write_record(Out& out, const IpcError& error) {
  object(out, [&] {
    field(out, "code", error.code);
    field(out, "issues", error.issues);
    field(out, "retryable", error.retryable);
  });
}

HARVENTA_RECORD_OUTPUTS(Issue);
HARVENTA_RECORD_OUTPUTS(IpcError);

Json to_json(const IpcError& error) { return record_value(error); }

std::string to_json_text(const IpcError& error) { return record_text(error); }

}  // namespace harventa::core
