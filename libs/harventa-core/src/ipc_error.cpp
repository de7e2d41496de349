#include "harventa/core/ipc_error.hpp"

#include "record_json.hpp"

namespace harventa::core {

IpcError ipc_error(IpcErrorCode code) {
  const bool retryable = code == IpcErrorCode::offline || code == IpcErrorCode::server_unavailable;
  return IpcError{.code = code, .retryable = retryable, .issues = {}};
}

Json to_json(const IpcError& error) {
  Json issues = Json::array();
  for (const Issue& issue : error.issues) {
    issues.push_back({{"code", issue.code},
                      {"offset", record_json::optional(issue.offset)},
                      {"pointer", issue.pointer}});
  }
  return {{"code", record_json::name(error.code)},
          {"issues", std::move(issues)},
          {"retryable", error.retryable}};
}

}  // namespace harventa::core
