// The program's texts in another language.
#include "toolkit/texts.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "vga/cp437.h"

namespace toolkit {

namespace {

// A 32-bit word of the file at `at`, in the file's byte order.
bool word(std::string_view b, std::size_t at, bool swap, std::uint32_t& out) {
    // The size is compared before subtracting, so an offset beyond the end cannot wrap round to a
    // large remainder.
    if (at > b.size() || b.size() - at < 4) return false;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint32_t>(
            static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]));
        // Without swap the first byte is the lowest, with swap the highest, whatever the byte
        // order of the host: 00 00 00 1C reads as 28 when swapped.
        v |= swap ? byte << (8 * (3 - i)) : byte << (8 * i);
    }
    out = v;
    return true;
}

// String n of the table at `table`: its length and offset, then its bytes.
bool entry(std::string_view b, std::uint32_t table, std::uint32_t n, bool swap, std::string& out) {
    std::uint32_t length = 0, offset = 0;
    // Each table row is 8 bytes, length then offset: with the table at 28, string 3 has its length
    // at 52 and its offset at 56.
    const std::size_t at = static_cast<std::size_t>(table) + 8 * static_cast<std::size_t>(n);
    if (!word(b, at, swap, length) || !word(b, at + 4, swap, offset)) return false;
    if (offset > b.size() || b.size() - offset < length) return false;
    out.assign(b.substr(offset, length));
    return true;
}

// Drops an "&" that marks a letter (" &Read" becomes " Read") but keeps one before a blank or at
// the end, as in "A & B". entryText() uses the same test to find the hot key.
std::string withoutMark(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != ' ') continue;
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

bool Texts::loadMo(std::string_view b) {
    // Cleared first, so every failure below leaves the catalogue empty. Pointers handed out
    // earlier by find() end here.
    map_.clear();
    std::uint32_t magic = 0;
    if (!word(b, 0, false, magic)) return false;
    bool swap = false;
    // The magic was read lowest byte first; finding it reversed means that all other words of the
    // file are highest byte first.
    if (magic == 0xde120495u)
        swap = true;
    else if (magic != 0x950412deu)
        return false;
    std::uint32_t count = 0, originals = 0, translations = 0;
    if (!word(b, 8, swap, count) || !word(b, 12, swap, originals) ||
        !word(b, 16, swap, translations))
        return false;
    // Filled apart from map_, so that a bad entry halfway through keeps nothing of those before
    // it.
    std::unordered_map<std::string, std::string> map;
    for (std::uint32_t n = 0; n < count; ++n) {
        std::string id, text;
        if (!entry(b, originals, n, swap, id) || !entry(b, translations, n, swap, text))
            return false;
        // The header or plural forms (\0 inside): not ours. An entry with a
        // context is kept under "context\4text", as gettext stores it.
        if (id.empty() || id.find('\0') != std::string::npos || text.empty()) continue;
        // For a repeated id the first entry stays.
        map.emplace(std::move(id), std::move(text));
    }
    map_ = std::move(map);
    return true;
}

// The match is exact, blanks and case included. The pointer is good until the next loadMo().
const std::string* Texts::find(std::string_view utf8) const {
    const auto it = map_.find(std::string(utf8));
    return it == map_.end() ? nullptr : &it->second;
}

std::string translate(const Texts* texts, std::string_view utf8) {
    if (texts != nullptr)
        if (const std::string* t = texts->find(utf8)) return withoutMark(*t);
    // A text with a context: else as the text alone.
    if (const std::size_t mark = utf8.find('\4'); mark != std::string_view::npos)
        return translate(texts, utf8.substr(mark + 1));
    // Reached only when no context mark is left, so a context never gets into the result even if
    // nothing was found.
    return std::string(utf8);
}

std::string say(const Texts* texts, std::string_view utf8) {
    if (texts == nullptr) {
        // The Spanish of the source, without its contexts.
        for (std::size_t mark; (mark = utf8.find('\4')) != std::string_view::npos;)
            utf8.remove_prefix(mark + 1);
        return vga::cp(utf8);
    }
    return vga::cp(translate(texts, utf8));
}

std::string sayCp(const Texts* texts, const std::string& cp437) {
    if (texts == nullptr) return cp437;
    // The catalogue is keyed by UTF-8, hence the conversion for the lookup; a text it lacks is
    // returned with its original bytes.
    const std::string* t = texts->find(vga::toUtf8(cp437));
    return t ? vga::cp(withoutMark(*t)) : cp437;
}

std::string sayRow(const Texts* texts, const std::string& cp437) {
    if (texts == nullptr || texts->empty()) return cp437;
    std::string row = vga::toUtf8(cp437);
    // A translation of the whole row wins over one put together from parts.
    if (const std::string* whole = texts->find(row)) return vga::cp(withoutMark(*whole));
    const std::string* start = nullptr;
    std::size_t startLength = 0;
    for (const auto& [id, text] : texts->entries()) {
        // The map has no order, so all entries are tried and the longest match is kept. Two
        // different starts of equal length cannot both match.
        if (id.size() > startLength && id.size() < row.size() &&
            row.compare(0, id.size(), id) == 0) {
            start = &text;
            startLength = id.size();
        }
    }
    // From here on the row mixes both languages, and the later steps search it in that state.
    if (start != nullptr) row = withoutMark(*start) + row.substr(startLength);
    // The phrase that ends the row (" no identificado."), after a number.
    const std::string* end = nullptr;
    std::size_t endLength = 0;
    for (const auto& [id, text] : texts->entries()) {
        // In "Pico 12 no identificado." the phrase takes the last 17 of 24 bytes and the byte
        // before it is '2', so it matches. After a letter it would not.
        if (id.size() > endLength && id.size() + 1 < row.size() && id[0] == ' ' &&
            id.back() == '.' && row.compare(row.size() - id.size(), id.size(), id) == 0 &&
            row[row.size() - id.size() - 1] >= '0' && row[row.size() - id.size() - 1] <= '9') {
            end = &text;
            endLength = id.size();
        }
    }
    if (end != nullptr) row = row.substr(0, row.size() - endLength) + withoutMark(*end);
    // Labels and joins, the longest first, so that one that holds another
    // (", medido - tablas: " holds " tablas: ") is taken whole.
    std::vector<std::pair<const std::string*, const std::string*>> pieces;
    for (const auto& [id, text] : texts->entries()) {
        const bool joins = id.compare(0, 2, ", ") == 0 || id.compare(0, 2, "; ") == 0;
        const bool label = id.size() > 3 && id[0] == ' ' && id[1] != ' ' &&
                           id.compare(id.size() - 2, 2, ": ") == 0;
        // The minimum of 3 keeps a bare ", " or "; " from being replaced everywhere. The pointers
        // refer into the catalogue, which does not change during the call.
        if (id.size() >= 3 && (joins || label)) pieces.emplace_back(&id, &text);
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
        return a.first->size() > b.first->size();
    });
    // One flag per byte of the row. Only replacements made in the loop below are marked, not the
    // start and end translated above.
    std::vector<bool> done(row.size(), false);  // bytes already in English
    for (const auto& [id, text] : pieces) {
        const std::string english = withoutMark(*text);
        for (std::size_t at = row.find(*id); at != std::string::npos; at = row.find(*id, at)) {
            // std::find gives the end of the range when no byte of the match is marked. Otherwise
            // the match overlaps a longer piece already replaced, and the search moves on by one
            // byte.
            if (std::find(done.begin() + static_cast<std::ptrdiff_t>(at),
                          done.begin() + static_cast<std::ptrdiff_t>(at + id->size()),
                          true) != done.begin() + static_cast<std::ptrdiff_t>(at + id->size())) {
                ++at;
                continue;
            }
            row.replace(at, id->size(), english);
            // The flags must change length together with the row: if 9 bytes give way to 8, nine
            // flags go and eight set ones come in. Otherwise later positions would test the wrong
            // bytes.
            done.erase(done.begin() + static_cast<std::ptrdiff_t>(at),
                       done.begin() + static_cast<std::ptrdiff_t>(at + id->size()));
            done.insert(done.begin() + static_cast<std::ptrdiff_t>(at), english.size(), true);
            // Going on behind the new text keeps a translation that contains its own original from
            // being replaced again without end.
            at += english.size();
        }
    }
    // A phrase in brackets, alone or before a number: "(menos de 5 puntos)",
    // "(tablas 6.626)".
    for (const auto& [id, text] : texts->entries()) {
        if (id.empty() || id[0] == ' ' || id.find('\4') != std::string::npos) continue;
        const std::string english = withoutMark(text);
        for (std::size_t at = row.find("(" + id); at != std::string::npos;
             at = row.find("(" + id, at + 1)) {
            // The index just past the phrase. In "(tablas 6.626)" it is 7, a blank followed by
            // '6', so "tablas" is replaced; in "(tablas viejas)" it would stay.
            const std::size_t after = at + 1 + id.size();
            const bool closes = after < row.size() && row[after] == ')';
            const bool number = after + 1 < row.size() && row[after] == ' ' &&
                                row[after + 1] >= '0' && row[after + 1] <= '9';
            if (closes || number) row.replace(at + 1, id.size(), english);
        }
    }
    return vga::cp(row);
}

bool isYes(const std::string& question, const std::string& key) {
    const std::size_t open = question.rfind('(');
    // The last bracket counts, so an earlier one in the question does no harm. Without a usable
    // bracket the key is 'S'.
    const char yes =
        open != std::string::npos && open + 1 < question.size() ? question[open + 1] : 'S';
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // An empty key or a two-byte extended key is never a yes.
    return key.size() == 1 && lower(key[0]) == lower(yes);
}

EntryText entryText(const Texts* texts, std::string_view utf8, std::string_view hotKey,
                    int hotKeyPos) {
    const std::string* t = texts ? texts->find(utf8) : nullptr;
    if (t == nullptr) return {std::string(utf8), std::string(hotKey), hotKeyPos};
    // The given key and position stand unless the translation carries a mark of its own.
    EntryText e{withoutMark(*t), std::string(hotKey), hotKeyPos};
    // The position counts characters of the code page, as the menus do.
    const std::size_t mark = t->find('&');
    if (mark != std::string::npos && mark + 1 < t->size() && (*t)[mark + 1] != ' ') {
        // Bytes of UTF-8 would count an accented letter twice: for "Últ&imo" the part before the
        // mark is 4 bytes but 3 characters, which makes the position 4.
        const std::string before = vga::cp(t->substr(0, mark));
        std::size_t pos = mark + 1;
        // Decoded as a whole character, since the letter may take several bytes. The key is then
        // stored in the code page, while the entry's text stays UTF-8.
        const char32_t letter = vga::decodeUtf8(*t, pos);
        std::string key;
        vga::appendUtf8(key, letter);
        e.hotKey = vga::cp(key);
        e.hotKeyPos = static_cast<int>(before.size()) + 1;
    }
    return e;
}

}  // namespace toolkit
