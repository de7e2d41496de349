/*
 * Moves each task to the heap and queues it as a source that runs once and is then removed, which
 * deletes the task.
 */
#include "shell/main_loop.hpp"

#include <glib.h>

namespace harventa::app {

void run_on_main_loop(std::move_only_function<void()> task) {
  using Task = std::move_only_function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), +[](gpointer data) { delete static_cast<Task*>(data); });
}

}  // namespace harventa::app
