#pragma once
// Switches the process's LC_NUMERIC to a locale whose decimal point is a
// comma (as a GTK program runs), for the life of the object; German first.
// Process-wide: use it while no other thread formats or reads numbers.

#include <clocale>
#include <cstring>
#include <string>

namespace vexo::test {

class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        previous_ = current != nullptr ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8", "es_ES.UTF-8",
                                 "it_IT.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                name_ = name;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, previous_.c_str());
    }
    ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    /// False when the machine has none of the locales (the test then skips).
    bool active() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    std::string previous_;
    std::string name_;
};

} // namespace vexo::test
