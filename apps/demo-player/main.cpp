// demo-player: the stand-in host application's command line.
#include <iostream>
#include <string>
#include <vector>

#include "apps/demo-player/DemoPlayer.h"

int main(int argc, char** argv) {
  return melodrift::runDemoPlayer(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                  std::cerr);
}
