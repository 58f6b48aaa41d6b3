/*
 * Turns the printer names the system reports into a sorted list, then either writes that list as
 * JSON or takes its first entry. Both ways go through collect_printers and then sort_printers, so
 * a print without a printer name goes to the printer that heads the list. Nothing is kept between
 * calls: the installed printers are read again for each answer.
 */
#include "print/printer_list.h"

#include <algorithm>

#include "platform/command_call.h"
#include "platform/print.h"
#include "print/text_rules.h"

namespace penrill::print {

std::vector<PrinterInfo> collect_printers(const std::vector<std::string>& names,
                                          const std::optional<std::string>& default_name,
                                          const std::optional<std::string>& file_printer) {
    std::vector<PrinterInfo> printers;
    for (const std::string& name : names) {
        // Trimming only decides whether a name is blank. The name is stored as it came, so "Office
        // " stays apart from "Office" and only the exact one is marked default.
        if (trim_text(name).empty()) continue;
        printers.push_back({name, default_name && *default_name == name, file_printer && *file_printer == name});
    }
    return printers;
}

void sort_printers(std::vector<PrinterInfo>& printers) {
    if (printers.size() < 2) return;
    struct Keyed {
        std::string key;
        PrinterInfo info;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(printers.size());
    // Lower-casing once per printer spares the comparisons from repeating it. A braced list is
    // evaluated left to right, so the key is read from the name before the entry is moved away.
    for (auto& p : printers) keyed.push_back({lowercase_text(p.name), std::move(p)});
    // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp).
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.info.is_default != b.info.is_default) return a.info.is_default;
        // Reached only when both or neither are default; true here means that b is the file
        // printer, so a goes first.
        if (a.info.writes_file != b.info.writes_file) return b.info.writes_file;
        return a.key < b.key;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) printers[i] = std::move(keyed[i].info);
}

std::string printers_json(const std::vector<PrinterInfo>& printers) {
    std::string out = "[";
    for (std::size_t i = 0; i < printers.size(); ++i) {
        if (i) out += ',';
        out += "{\"name\":";
        out += shell::json_escape_string(printers[i].name);
        out += ",\"default\":";
        out += printers[i].is_default ? "true" : "false";
        out += '}';
    }
    out += ']';
    return out;
}

std::string list_printers_json(const std::vector<std::string>& names, const std::optional<std::string>& default_name,
                               const std::optional<std::string>& file_printer) {
    auto printers = collect_printers(names, default_name, file_printer);
    sort_printers(printers);
    return printers_json(printers);
}

std::string list_printers() {
    const shell::PrinterNames system = shell::installed_printers();
    return list_printers_json(system.names, system.default_name, system.file_printer);
}

std::optional<std::string> preferred_printer() {
    const shell::PrinterNames system = shell::installed_printers();
    auto printers = collect_printers(system.names, system.default_name, system.file_printer);
    sort_printers(printers);
    if (printers.empty()) return std::nullopt;
    return printers.front().name;
}

}  // namespace penrill::print
