/*
 * Pins the built-in country table: the exact code sequence and its count of 245, a sample of
 * display names, that each code's FindCountry result equals its position, that names are unique
 * and non-empty, that FindCountry matches exactly and case-sensitively, and that GetCountry past
 * the end yields an empty code and name. Indices are unsigned bytes, so positions 245 and up,
 * NoCountry included, must fall outside the table.
 */
#include "browser/CountryTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Geo = Qvl::Geo;

namespace
{

TEST(CountryTable, KeepsItsCodesAtTheirFixedPositions)
{
    // Flag atlas cells and stored country filters hang on these positions: never insert or reorder.
    const std::string expected = "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ "
                                 "BL BM BN BO BQ BR BS BT BV "
                                 "BW BY BZ CA CD CF CG CH CI CK CL CM CN CO CR CU CV CW CY CZ DE DJ DK DM DO "
                                 "DZ EC EE EG ER ES ET FI FJ "
                                 "FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM "
                                 "HN HR HT HU ID IE IL IM IN "
                                 "IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK "
                                 "LR LS LT LU LV LY MA MC MD "
                                 "ME MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NG NI "
                                 "NL NO NP NR NU NZ OM PA PE "
                                 "PF PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH "
                                 "SI SJ SK SL SM SN SO SR SS "
                                 "ST SV SX SY SZ TC TD TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY "
                                 "UZ VA VC VE VG VI VN VU WF "
                                 "WS XK YE YT ZA ZM ZW";
    // Joining codes with single spaces compares the whole order in one assertion, and a mismatch
    // shows where it shifts.
    std::string actual;
    for (const Geo::SCountry& country : Geo::Countries())
    {
        if (!actual.empty())
            actual += ' ';
        actual += country.code;
    }
    EXPECT_EQ(actual, expected);
    // Both counts are checked because tests use each of them as the table bound.
    EXPECT_EQ(Geo::CountryCount(), 245u);
    EXPECT_EQ(Geo::Countries().size(), 245u);
}

TEST(CountryTable, NamesAreTheUsualEnglishShortNames)
{
    // Accented names are UTF-8 escape bytes; the CW name is split into two literals because an a
    // right after the last escape would be read as more hex digits.
    const struct
    {
        const char* code;
        const char* name;
    } cases[] = {
        {"AX", "Aland Islands"},
        {"BL", "Saint Barth\xc3\xa9lemy"},
        {"CI", "C\xc3\xb4te d'Ivoire"},
        {"CW", "Cura\xc3\xa7"
               "ao"},
        {"CZ", "Czech Republic"},
        {"DE", "Germany"},
        {"GB", "United Kingdom"},
        {"KP", "North Korea"},
        {"KR", "South Korea"},
        {"MO", "Macau"},
        {"PS", "State of Palestine"},
        {"RE", "R\xc3\xa9union"},
        {"TR", "T\xc3\xbcrkiye"},
        {"US", "United States of America"},
        {"VA", "Holy See"},
        {"VG", "Virgin Islands (British)"},
        {"VI", "Virgin Islands (U.S.)"},
        {"XK", "Kosovo"},
    };
    for (const auto& c : cases)
    {
        const std::int32_t index = Geo::FindCountry(c.code);
        // ASSERT stops before a -1 index would be cast to a byte and passed to GetCountry.
        ASSERT_GE(index, 0) << c.code;
        EXPECT_EQ(Geo::GetCountry(static_cast<std::uint8_t>(index)).name, c.name) << c.code;
    }
}

TEST(CountryTable, EveryCodeFindsItsOwnIndexAndNamesAreDistinct)
{
    // The country list sorts by name alone, so two countries must never share one.
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < Geo::CountryCount(); ++i)
    {
        // The cast keeps every index, since 245 entries fit in a byte.
        const Geo::SCountry country = Geo::GetCountry(static_cast<std::uint8_t>(i));
        EXPECT_EQ(Geo::FindCountry(country.code), static_cast<std::int32_t>(i)) << country.code;
        EXPECT_FALSE(country.name.empty()) << country.code;
        // insert reports false on a repeated name, failing with that name.
        EXPECT_TRUE(names.insert(country.name).second) << country.name;
    }
}

TEST(CountryTable, FindCountryIsExactAndCaseSensitive)
{
    // Indices are positions in the pinned sequence: AD first at 0, DE at 54, XK at 239, ZW last at
    // 244.
    const struct
    {
        std::string_view text;
        std::int32_t index;
    } cases[] = {
        {"DE", 54},
        {"AD", 0},
        {"ZW", 244},
        {"XK", 239},
        {"de", -1},
        {"De", -1},
        {"", -1},
        {"D", -1},
        {"DEU", -1},
        {"CC", -1},
        {"ZZ", -1},
        {"A", -1},
        {std::string_view("DE\0", 3), -1},
    };
    // The whole view must match, so DE followed by a NUL in a three-byte view finds nothing; CC is
    // well formed but absent from the table.
    for (const auto& c : cases)
        EXPECT_EQ(Geo::FindCountry(c.text), c.index) << '"' << c.text << '"';
}

TEST(CountryTable, GetCountryPastTheTableIsEmpty)
{
    // 244 is the last valid index.
    const Geo::SCountry last = Geo::GetCountry(244);
    EXPECT_EQ(last.code, "ZW");
    EXPECT_EQ(last.name, "Zimbabwe");
    // NoCountry is itself a byte index past the table, so it too gives an empty code and name.
    for (const std::uint8_t index : {std::uint8_t{245}, std::uint8_t{246}, Geo::NoCountry})
    {
        EXPECT_TRUE(Geo::GetCountry(index).code.empty()) << int{index};
        EXPECT_TRUE(Geo::GetCountry(index).name.empty()) << int{index};
    }
}

} // namespace
