// pthost: the substitute host as a console program.
#include <iostream>

#include "host_cli.h"

int main(int argc, char** argv) { return HostCommandMain(argc, argv, std::cout, std::cerr); }
