#include "harventa/cloud/api_error.hpp"

namespace harventa::cloud {

std::string describe_api_error(const ApiError& error) {
  switch (error.kind) {
    case ApiError::Kind::Network:
      return "network: " + error.text;
    case ApiError::Kind::Http: {
      std::string result = "HTTP " + std::to_string(error.status);
      if (error.detail) result += ": " + error.detail->message;
      return result;
    }
    case ApiError::Kind::InvalidAnswer:
      return "invalid answer: " + error.text;
  }
  return {};
}

}  // namespace harventa::cloud
