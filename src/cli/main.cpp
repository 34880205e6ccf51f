#include <cstring>
#include <iostream>

namespace {

constexpr const char* kUsage =
    "Usage: qmr [--help] [--version]\n"
    "\n"
    "Reads and writes Quillmere article documents (.qmr) without the desktop program.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "qmr " << QM_VERSION << "\n";
        return 0;
    }
    std::cerr << kUsage;
    return 2;
}
