// The reference data in the page: the tables a native build step wrote with
// xraylib (tools/xray_tables.cpp), packed into the page as
// /kelvano/xray-tables.txt and read on first use.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "science/xray_source.h"
#include "science/xray_tables.h"

namespace science {

const XraySource& xraySource() {
    static const XrayTables tables = [] {
        std::ifstream in("/kelvano/xray-tables.txt", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        std::string error;
        if (std::optional<XrayTables> t = XrayTables::read(text, error)) return *t;
        std::cerr << "kelvano: x-ray tables: " << error << "\n";
        return *XrayTables::read("kelvano-xray-tables 1\n", error);
    }();
    return tables;
}

}  // namespace science
