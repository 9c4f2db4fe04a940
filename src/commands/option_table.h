// Command-line options from one table that drives both the parsing and the usage: each row
// names an option, the value it takes (none for a flag), its help and the id its handler
// switches on. Shared by the editor's and the converter's command lines.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lg {

template <typename Id>
struct OptionRow {
    const char* name;   // "--name"
    const char* value;  // what the value is called, e.g. "MODE"; null for a flag
    const char* help;   // a line break continues it in the help column
    Id id;
};

// Walks argv[1..]: "--name VALUE", "--name=VALUE" and "--flag" are looked up in the table and
// handed to apply(row, value) (value null for a flag), which returns false after setting
// problem; "--" ends the options; every other argument's index goes to positional, in order.
// False, with problem set, at the first option that is unknown, lacks or has a stray value,
// or that apply refuses.
template <typename Id, size_t N, typename Apply>
bool parseOptions(int argc, const char* const* argv, const OptionRow<Id> (&table)[N], std::vector<int>& positional,
                  std::string& problem, Apply apply) {
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (ended || std::strncmp(arg, "--", 2) != 0) {
            positional.push_back(i);
            continue;
        }
        if (arg[2] == '\0') {
            ended = true;
            continue;
        }
        const char* equals = std::strchr(arg, '=');
        const std::string name = equals ? std::string(arg, size_t(equals - arg)) : std::string(arg);
        const OptionRow<Id>* row = nullptr;
        for (const OptionRow<Id>& s : table)
            if (name == s.name) row = &s;
        if (!row) return problem = "unknown option " + name, false;
        const char* value = nullptr;
        if (row->value) {
            if (equals) value = equals + 1;
            else if (i + 1 < argc) value = argv[++i];
            else return problem = name + " needs a value " + row->value, false;
        } else if (equals) {
            return problem = name + " takes no value", false;
        }
        if (!apply(*row, value)) return false;
    }
    return true;
}

// A word an option's value may be, and what it stands for.
template <typename T>
struct Word {
    const char* text;
    T value;
};

// The value of the table's word `text`; false when the table has no such word.
template <typename T, size_t N>
bool lookUp(const Word<T> (&words)[N], const char* text, T& value) {
    for (const Word<T>& w : words) {
        if (std::strcmp(w.text, text) == 0) {
            value = w.value;
            return true;
        }
    }
    return false;
}

// One line per option: its name and value in a column `width` wide, then its help.
template <typename Id, size_t N>
void printOptions(std::FILE* to, const OptionRow<Id> (&table)[N], int width) {
    for (const OptionRow<Id>& o : table) {
        std::string left = o.name;
        if (o.value) left += std::string(" ") + o.value;
        std::fprintf(to, "  %-*s  ", width, left.c_str());
        for (const char* p = o.help; *p; ++p) {
            std::fputc(*p, to);
            if (*p == '\n') std::fprintf(to, "%*s", width + 4, "");
        }
        std::fputc('\n', to);
    }
}

}  // namespace lg
