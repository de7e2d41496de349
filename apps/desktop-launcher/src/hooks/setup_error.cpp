/*
 * Gives the text of a set-up error back unchanged as its description.
 */
#include "hooks/setup_error.hpp"

namespace harventa::app {

std::string describe_setup_error(const SetupError& error) { return error.text; }

}  // namespace harventa::app
