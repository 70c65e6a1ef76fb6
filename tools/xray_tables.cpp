// Writes xraylib's reference data as the tables the web page carries:
// xray_tables OUT
#include <cstdio>
#include <fstream>
#include <iostream>

#include "science/xray_source.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: xray_tables OUT\n";
        return 2;
    }
    const std::string text = science::writeXrayTables(science::xraylibSource());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "xray_tables: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
