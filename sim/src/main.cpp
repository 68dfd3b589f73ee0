/*
 * Passes the arguments and standard streams to cliMain, whose result becomes the exit status.
 */
#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
  return cabguard::sim::cliMain(argc, argv, std::cout, std::cerr);
}
