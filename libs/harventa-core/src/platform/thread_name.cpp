/*
 * Names the calling thread.
 */
#include "harventa/core/platform/thread_name.hpp"

#include <pthread.h>

#include <string>

namespace harventa::core {
namespace {

constexpr std::size_t kThreadNameLimit = 15;

}  // namespace

void name_this_thread(std::string_view name) {
  // The copy adds the terminating null that the C call needs and a string_view may lack.
  const std::string kept(name.substr(0, kThreadNameLimit));
  pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace harventa::core
