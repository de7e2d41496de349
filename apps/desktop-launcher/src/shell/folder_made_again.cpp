#include <iostream>

#include "folders/folder_relock.hpp"
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

// A start that finds this launcher's name hands over and ends after at most
// four steps on the bus of at most 3 s each (its connection, the name's
// request, its owner's process, Activate): this covers them and that start's
// own start-up and end on a busy machine too.
constexpr auto kHandOverWait = std::chrono::seconds(20);

// One line on stderr, and the window closes: the program ends as by its close button.
void give_way(Shell& shell, std::optional<pid_t> holder) {
  if (shell.window == nullptr) return;  // closed already: the program is ending
  std::cerr << "[harventa] HARVENTA DESKTOP gives way to "
            << (holder ? "process " + std::to_string(*holder) : "another process")
            << ", which holds its data folder made again at " << shell.app.data_folder().string()
            << ": its window closes" << std::endl;
  gtk_widget_destroy(shell.window);
}

}  // namespace

void hold_data_folder_made_again(Shell& shell) {
  // Nobody can hand over to a launcher without a name.
  const std::chrono::milliseconds patience =
      shell.name.bus != nullptr ? kHandOverWait : std::chrono::milliseconds(0);
  relock_folder_when_made_again(shell.app.data_folder(), shell.data_folder_lock, patience,
                                [&shell](std::optional<pid_t> holder) { give_way(shell, holder); });
}

}  // namespace harventa::app
