#pragma once
// The printer list the print dialog fills its printer choice from.
#include <optional>
#include <string>
#include <vector>

namespace penrill::print {

/// One printer as the page sees it.
struct PrinterInfo {
    std::string name;
    bool is_default = false;
    bool writes_file = false;  // not in the JSON
};

/// Entries for `names` in the system's order: blank names left out, each
/// marked default by exact byte equality with `default_name`, and as the file
/// printer by equality with `file_printer`.
std::vector<PrinterInfo> collect_printers(const std::vector<std::string>& names,
                                          const std::optional<std::string>& default_name,
                                          const std::optional<std::string>& file_printer = std::nullopt);

/// Stable sort: default entries first, then real printers before the file
/// printer (so the first entry is paper when there is any), then by
/// lower-cased name as UTF-8 bytes.
void sort_printers(std::vector<PrinterInfo>& printers);

/// The compact JSON array of `{"name":…,"default":…}` objects.
std::string printers_json(const std::vector<PrinterInfo>& printers);

/// The `list_printers` answer for the given system list.
std::string list_printers_json(const std::vector<std::string>& names, const std::optional<std::string>& default_name,
                               const std::optional<std::string>& file_printer = std::nullopt);

/// The printer a print without a printer name goes to: the first of the list.
std::optional<std::string> preferred_printer();

/// The `list_printers` answer for the printers installed now.
std::string list_printers();

}  // namespace penrill::print
