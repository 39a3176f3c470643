// The floor that conversion_bench.py measures a conversion against: one pass over the file that
// only finds its lines, with the standard library's line reading.
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: line_count FILE\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "line_count: cannot open " << argv[1] << "\n";
        return 1;
    }
    std::string line;
    long lines = 0;
    while (std::getline(file, line)) ++lines;
    std::cout << lines << "\n";
}
