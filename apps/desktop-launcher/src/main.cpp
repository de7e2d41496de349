#include "run.hpp"

int main(int argc, char** argv) {
  return harventa::app::launcher_main(argc, argv, harventa::app::Configuration::web_account);
}
