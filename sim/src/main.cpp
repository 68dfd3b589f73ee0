#include <iostream>

#include "commands.h"
#include "utf8_main.h"

namespace {

// The arguments are UTF-8 on every platform (utf8_main.h).
int simMain(int argc, char** argv) {
  return cabguard::sim::cliMain(argc, argv, std::cout, std::cerr);
}

}  // namespace

CABGUARD_UTF8_MAIN(simMain)
