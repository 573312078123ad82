#include "tests/framework/Network/NetTestSupport.h"

#include <fstream>
#include <iterator>

std::string PeersFolder() { return ZORVIK_NETWORK_PEERS_DIR; }

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}
