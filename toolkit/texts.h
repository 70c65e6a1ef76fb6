// The program's texts in another language: one gettext catalogue (a .mo
// file compiled from po/<language>.po), looked up by the Spanish text of the
// source (UTF-8) as it stands, blanks included. Without a catalogue, or for
// a text it lacks, the Spanish text is used.
//
// A translation of a menu entry marks its hot key with "&" before the letter
// (" &Read"); everywhere else the "&" is left out.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace toolkit {

class Texts {
  public:
    // Reads a compiled catalogue (GNU .mo, either byte order). False, and
    // nothing kept, for bytes that are not one. The header entry (empty
    // msgid) and entries with plural forms are left out; one with a context
    // is found as "context\4msgid".
    bool loadMo(std::string_view bytes);
    bool empty() const { return map_.empty(); }
    std::size_t size() const { return map_.size(); }

    // The translation (UTF-8, "&" kept), or nullptr when there is none.
    const std::string* find(std::string_view utf8) const;
    const std::unordered_map<std::string, std::string>& entries() const { return map_; }

  private:
    std::unordered_map<std::string, std::string> map_;
};

// The text in the language of `texts` (null: Spanish), UTF-8, without "&".
// "context\4text" (gettext's msgctxt) is the translation of the text in
// that context when the catalogue has one, else as the text alone: the same
// Spanish can say different things in English.
std::string translate(const Texts* texts, std::string_view utf8);
// The same, in code page 437 for the screen.
std::string say(const Texts* texts, std::string_view utf8);
// A text already in code page 437 (from a table of the source), translated.
std::string sayCp(const Texts* texts, const std::string& cp437);

// A row of a result box (code page 437) put together from a label and
// numbers: the whole row when the catalogue has it; else its longest start
// that the catalogue has (" Intensidad = "); a phrase of the catalogue that
// ends the row after a number (" no identificado."); then, wherever they stand in
// the row, every phrase of the catalogue that starts with ", " or "; ",
// every label of one word or more between a blank and ": " (" tablas: ")
// and every phrase in brackets, alone or before a blank and a number
// ("(menos de 5 puntos)", "(tablas 6.626)").
std::string sayRow(const Texts* texts, const std::string& cp437);

// A yes/no question of the program ends in "(S/N)" or, translated,
// "(Y/N)": the key is yes when it is the first letter in the brackets, in
// either case.
bool isYes(const std::string& questionCp437, const std::string& key);

// A menu entry's text and hot key in the language of `texts`: the "&" of
// the translation gives the key (the letter after it, as it stands) and its
// 1-based position; without a translation, the Spanish ones are kept.
struct EntryText {
    std::string text;  // UTF-8
    std::string hotKey;
    int hotKeyPos = 0;
};
EntryText entryText(const Texts* texts, std::string_view utf8, std::string_view hotKey,
                    int hotKeyPos);

}  // namespace toolkit
