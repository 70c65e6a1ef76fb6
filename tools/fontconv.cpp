// fontconv: turns Linux console fonts into the two fonts kelvano draws with.
//
//   fontconv builtin <main.psf.gz> <fallback.psf.gz> <out.cpp>
//       The built-in 8 x 16 font as a C++ source defining vga::kBuiltinFont.
//   fontconv large <main.psf.gz> <fallback.psf.gz> <out.bin>
//       The 16 x 32 title font f1s16x32.bin in the memory-image format: byte
//       FDh, the words segment 0, offset 0, length 16384 (little-endian), then
//       512 glyphs of 8 x 32 pixels; character c is glyph 2c (its left eight
//       columns) and glyph 2c + 1 (its right eight columns).
//   fontconv embed <f1s16x32.bin> <out.cpp>
//       That file as a C++ source defining app::builtinTitleFont(), the copy
//       the program carries for a drive C: without its own.
//
// The fonts come from Debian's console-setup-linux package
// (/usr/share/consolefonts): FullGreek-VGA16 and Uni2-VGA16 for the 8 x 16
// font, FullGreek-Terminus32x16 and Uni2-Terminus32x16 for the title font.
// The VGA console fonts there are in the public domain; Terminus is under the
// SIL Open Font License.
//
// Each code 1..255 is drawn as its code page 437 character: the character's
// code point is looked up in the Unicode table of the main font, then of the
// fallback font, then the same for its look-alikes (vga/cp437_table.h).
// Code 0 stays blank. A code that neither font has is an error.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vga/cp437_table.h"

namespace {

struct PsfFont {
    std::string name;
    int width = 0, height = 0, bytesPerGlyph = 0;
    std::vector<std::uint8_t> glyphs;     // glyph data, bytesPerGlyph each
    std::map<char32_t, std::size_t> map;  // code point -> glyph number
};

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

std::vector<std::uint8_t> readGzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) fail("cannot open " + path);
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    for (;;) {
        int n = gzread(f, buf, sizeof buf);
        if (n < 0) {
            gzclose(f);
            fail("cannot read " + path);
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    gzclose(f);
    return data;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 |
           static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// A code point listed for several glyphs keeps the first of them; combining
// sequences (after the sequence marker) are skipped.
void addMapping(PsfFont& font, char32_t cp, std::size_t glyph) {
    font.map.emplace(cp, glyph);
}

PsfFont readPsf(const std::string& path) {
    std::vector<std::uint8_t> d = readGzip(path);
    PsfFont font;
    font.name = path;
    std::size_t count = 0, offset = 0;
    bool unicode = false, psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        const int mode = d[2];
        count = (mode & 1) ? 512 : 256;
        unicode = (mode & 6) != 0;
        font.width = 8;
        font.height = d[3];
        font.bytesPerGlyph = d[3];
        offset = 4;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
        psf2 = true;
        offset = le32(d, 8);
        unicode = (le32(d, 12) & 1) != 0;
        count = le32(d, 16);
        font.bytesPerGlyph = static_cast<int>(le32(d, 20));
        font.height = static_cast<int>(le32(d, 24));
        font.width = static_cast<int>(le32(d, 28));
        if (font.width <= 0 || font.height <= 0 ||
            font.bytesPerGlyph != (font.width + 7) / 8 * font.height)
            fail(path + ": bad PSF2 header");
    } else {
        fail(path + ": not a PSF font");
    }
    if (!unicode) fail(path + ": the font has no Unicode table");
    const std::size_t glyphBytes = count * static_cast<std::size_t>(font.bytesPerGlyph);
    if (offset + glyphBytes > d.size()) fail(path + ": truncated glyph data");
    font.glyphs.assign(d.begin() + static_cast<std::ptrdiff_t>(offset),
                       d.begin() + static_cast<std::ptrdiff_t>(offset + glyphBytes));

    std::size_t at = offset + glyphBytes;
    for (std::size_t g = 0; g < count; ++g) {
        bool inSequence = false;
        for (;;) {
            if (at >= d.size()) fail(path + ": truncated Unicode table");
            if (!psf2) {
                if (at + 1 >= d.size()) fail(path + ": truncated Unicode table");
                const unsigned v = d[at] | d[at + 1] << 8;
                at += 2;
                if (v == 0xFFFF) break;
                if (v == 0xFFFE) inSequence = true;
                if (!inSequence) addMapping(font, v, g);
                continue;
            }
            const std::uint8_t b = d[at];
            if (b == 0xFF) {
                ++at;
                break;
            }
            if (b == 0xFE) {
                ++at;
                inSequence = true;
                continue;
            }
            // One UTF-8 character.
            int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
            if (extra < 0 || at + static_cast<std::size_t>(extra) >= d.size())
                fail(path + ": bad UTF-8 in the Unicode table");
            char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) {
                if ((d[at + k] & 0xC0) != 0x80) fail(path + ": bad UTF-8 in the Unicode table");
                cp = cp << 6 | (d[at + k] & 0x3F);
            }
            at += static_cast<std::size_t>(extra) + 1;
            if (!inSequence) addMapping(font, cp, g);
        }
    }
    return font;
}

struct Found {
    const PsfFont* font;
    std::size_t glyph;
};

std::optional<Found> lookup(const PsfFont& main, const PsfFont& extra, char32_t cp) {
    for (const PsfFont* f : {&main, &extra}) {
        auto it = f->map.find(cp);
        if (it != f->map.end()) return Found{f, it->second};
    }
    return std::nullopt;
}

// The glyph of every code 1..255 (index 0 unused). Prints which codes came
// from the fallback font.
std::vector<Found> cp437Glyphs(const PsfFont& main, const PsfFont& extra) {
    std::vector<Found> out(256, Found{nullptr, 0});
    std::string fromExtra;
    for (int c = 1; c < 256; ++c) {
        std::optional<Found> f = lookup(main, extra, vga::kCp437ToUnicode[c]);
        for (const vga::Cp437Alias& a : vga::kCp437Aliases)
            if (!f && a.byte == c) f = lookup(main, extra, a.codePoint);
        if (!f) {
            char msg[80];
            std::snprintf(msg, sizeof msg, "no glyph for CP437 code %02Xh (U+%04X)", c,
                          static_cast<unsigned>(vga::kCp437ToUnicode[c]));
            fail(msg);
        }
        if (f->font == &extra) {
            char hex[8];
            std::snprintf(hex, sizeof hex, " %02Xh", c);
            fromExtra += hex;
        }
        out[c] = *f;
    }
    if (!fromExtra.empty())
        std::printf("fontconv: from %s:%s\n", extra.name.c_str(), fromExtra.c_str());
    return out;
}

const std::uint8_t* glyphData(const Found& f) {
    return f.font->glyphs.data() + f.glyph * static_cast<std::size_t>(f.font->bytesPerGlyph);
}

void checkSize(const PsfFont& f, int width, int height) {
    if (f.width != width || f.height != height)
        fail(f.name + ": expected a " + std::to_string(width) + " x " + std::to_string(height) +
             " font");
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::remove(path.c_str());
        fail("cannot write " + path);
    }
}

std::string baseName(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

void builtin(const PsfFont& main, const PsfFont& extra, const std::string& outPath) {
    checkSize(main, 8, 16);
    checkSize(extra, 8, 16);
    std::vector<Found> glyphs = cp437Glyphs(main, extra);
    std::string s = "// Generated by tools/fontconv.cpp from the console fonts\n// " +
                    baseName(main.name) + " and " + baseName(extra.name) +
                    " (public domain). Do not edit.\n"
                    "#include \"vga/builtin_font.h\"\n\n"
                    "namespace vga {\n"
                    "const std::uint8_t kBuiltinFont[256 * 16] = {\n";
    for (int c = 0; c < 256; ++c) {
        char line[160];
        int n = std::snprintf(line, sizeof line, "    /* %02X */", c);
        for (int row = 0; row < 16; ++row) {
            const unsigned v = c == 0 ? 0u : glyphData(glyphs[c])[row];
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " 0x%02X,", v);
        }
        s += line;
        s += '\n';
    }
    s += "};\n}  // namespace vga\n";
    writeFile(outPath, s);
}

void large(const PsfFont& main, const PsfFont& extra, const std::string& outPath) {
    checkSize(main, 16, 32);
    checkSize(extra, 16, 32);
    std::vector<Found> glyphs = cp437Glyphs(main, extra);
    std::string s = {'\xFD', 0, 0, 0, 0, 0, 0};
    s[5] = static_cast<char>(16384 & 0xFF);
    s[6] = static_cast<char>(16384 >> 8);
    for (int c = 0; c < 256; ++c) {
        for (int half = 0; half < 2; ++half) {
            for (int row = 0; row < 32; ++row) {
                const std::uint8_t v = c == 0 ? 0 : glyphData(glyphs[c])[2 * row + half];
                s += static_cast<char>(v);
            }
        }
    }
    writeFile(outPath, s);
}

void embed(const std::string& inPath, const std::string& outPath) {
    std::ifstream in(inPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) fail("cannot read " + inPath);
    if (bytes.empty()) fail(inPath + " is empty");
    std::string s = "// Generated by tools/fontconv.cpp from " + baseName(inPath) +
                    ". Do not edit.\n"
                    "#include \"app/title_font.h\"\n\n"
                    "namespace app {\n"
                    "namespace {\n"
                    "constexpr unsigned char kImage[" +
                    std::to_string(bytes.size()) + "] = {\n";
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        std::string line = "   ";
        for (std::size_t j = i; j < std::min(bytes.size(), i + 16); ++j) {
            char hex[8];
            std::snprintf(hex, sizeof hex, " 0x%02X,", static_cast<unsigned char>(bytes[j]));
            line += hex;
        }
        s += line + "\n";
    }
    s += "};\n}  // namespace\n\n"
         "std::string_view builtinTitleFont() {\n"
         "    return {reinterpret_cast<const char*>(kImage), sizeof kImage};\n"
         "}\n}  // namespace app\n";
    writeFile(outPath, s);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "embed") {
            embed(argv[2], argv[3]);
            return 0;
        }
        if (argc != 5)
            fail(
                "usage: fontconv builtin|large <main.psf.gz> <fallback.psf.gz> <out>\n"
                "       fontconv embed <image.bin> <out.cpp>");
        const std::string mode = argv[1];
        if (mode != "builtin" && mode != "large") fail("unknown mode " + mode);
        const PsfFont main = readPsf(argv[2]);
        const PsfFont extra = readPsf(argv[3]);
        if (mode == "builtin")
            builtin(main, extra, argv[4]);
        else
            large(main, extra, argv[4]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontconv: %s\n", e.what());
        return 1;
    }
}
