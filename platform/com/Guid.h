/*
 * Holds an id as four plain fields, filled either by the compile-time constructor or at run time
 * through FromString. A badly formed literal stops the build, and two ids are equal when all their
 * fields are, which is also how IsNull tests for the all-zero id.
 */
#pragma once
// A 128-bit class or interface id, written "{B2B1E394-6F81-42EC-8C29-CE2358487B7B}".
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace zv::com {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    constexpr Guid() = default;
    // From the braced form at compile time; a malformed literal does not compile.
    consteval explicit Guid(const char (&text)[39])
    {
        // Shape before digits: 38 characters and the ending zero make 39, with the braces at 0 and
        // 37 and the dashes at 9, 14, 19 and 24.
        if (text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
            text[24] != '-')
            throw "malformed class id";
        data1 = static_cast<std::uint32_t>(hex(text, 1, 8));
        data2 = static_cast<std::uint16_t>(hex(text, 10, 4));
        data3 = static_cast<std::uint16_t>(hex(text, 15, 4));
        data4[0] = static_cast<std::uint8_t>(hex(text, 20, 2));
        data4[1] = static_cast<std::uint8_t>(hex(text, 22, 2));
        for (int i = 0; i < 6; ++i)
            data4[2 + i] = static_cast<std::uint8_t>(hex(text, 25 + 2 * i, 2));
    }

    // Braces optional, any letter case; nullopt when malformed.
    static std::optional<Guid> FromString(const QString &text);
    // Braced, upper case.
    QString ToString() const;
    constexpr bool IsNull() const { return *this == Guid(); }

    constexpr bool operator==(const Guid &) const = default;

private:
    static consteval std::uint64_t hex(const char *t, int from, int count)
    {
        std::uint64_t v = 0;
        for (int i = from; i < from + count; ++i) {
            char c = t[i];
            // Reaching the throw leaves the call without a constant value, so the compiler rejects
            // the literal. For "B2" the digits are 11 and 2, and the loop gives 11 * 16 + 2 = 178.
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : throw "malformed class id";
            v = v * 16 + static_cast<std::uint64_t>(d);
        }
        return v;
    }
};

} // namespace zv::com
