// cold-start-reference: the floor a widget's cold start is read against. It
// starts, reads the given files whole (the suite's database and the cover, the
// bytes the extension needs), prints how many bytes it read and waits for
// its stdin to close.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::cerr << "cold-start-reference: cannot read " << argv[i] << "\n";
      return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    total += bytes.size();
  }
  std::cout << total << std::endl;
  // Stays until stdin closes, so its peak memory can be read while it lives.
  while (std::cin.get() != std::char_traits<char>::eof()) {
  }
  return 0;
}
