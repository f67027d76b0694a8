// The About window's system text and the licence texts it shows.
#include "ui/AboutWindow.h"

#include "ImGuiHarness.h"
#include "query/GameText.h"
#include "support/TestSupport.h"
#include "ui/Licences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// getline splits at line feeds; a final line feed adds no empty line, while blank lines inside are
// kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The first template placeholder ("<PROJECT>", "<COPYRIGHT HOLDER>"), HTML tag ("<a href=...>", "</a>",
// "<br/>") or HTML entity in the text; empty when there is none. An address in angle brackets
// ("<slouken@libsdl.org>") is text.
std::string MarkupIn(std::string_view text)
{
    // Plain ASCII ranges, so the result does not depend on the locale.
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Each '<' is tried in turn; a candidate that fails simply moves the search one character on.
    for (std::size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1))
    {
        std::size_t at = open + 1;
        if (at < text.size() && text[at] == '/')
            ++at;
        // A tag must start with a letter, so the '< b' of a comparison is not markup.
        if (at >= text.size() || !isLetter(text[at]))
            continue;
        while (at < text.size() && (isLetter(text[at]) || isDigit(text[at])))
            ++at;
        if (at < text.size() && text[at] == ' ')
            at = text.find_first_of("<>", at);
        else if (at < text.size() && text[at] == '/')
            ++at;
        // Any other character after the name, such as the '@' of an address, leaves no '>' here
        // and the candidate is dropped.
        if (at < text.size() && text[at] == '>')
            return std::string(text.substr(open, at + 1 - open));
    }
    // Entities are looked for only when no tag was found, and then in this list's order rather
    // than the text's.
    for (const std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;", "&copy;"})
    {
        if (text.find(entity) != std::string_view::npos)
            return std::string(entity);
    }
    return {};
}

// Each case empties one more directory; an empty one reads as 'none'.
TEST(AboutWindowSystemText, NamesTheVersionsAndDirectoriesWithNoneForWhatIsMissing)
{
    // Without SDL video there is neither a video driver nor a renderer.
    const struct
    {
        Qvl::Ui::SAppInfo info;
        std::string config;
        std::string logs;
    } cases[] = {
        {{"1.2.3", "/home/player/.config/quorvel", "/home/player/.local/state/quorvel/logs"},
         "Config /home/player/.config/quorvel",
         "Logs /home/player/.local/state/quorvel/logs"},
        {{"1.2.3", "/home/player/.config/quorvel", ""}, "Config /home/player/.config/quorvel", "Logs none"},
        {{"1.2.3", "", ""}, "Config none", "Logs none"},
    };
    QvlTest::CImGuiHarness imgui;
    for (const auto& test : cases)
    {
        // A fresh window per case, so no text is left over from the previous case.
        Qvl::Ui::CAboutWindow about;
        about.Initialize(nullptr, test.info);
        about.BuildSystemText();
        const std::vector<std::string> lines = Lines(about.SystemText());
        // Fatal, so the fixed indices below stay in range.
        ASSERT_EQ(lines.size(), 5u) << about.SystemText();
        EXPECT_EQ(lines[0], "Quorvel 1.2.3");
        // rfind from position 0 matches only at the start: a prefix check that leaves SDL's minor
        // and patch numbers free.
        EXPECT_EQ(lines[1].rfind("SDL 3.", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find(" · video none · renderer none · UI scale 1.00"), std::string::npos)
            << lines[1];
        EXPECT_EQ(lines[2], "Dear ImGui " IMGUI_VERSION);
        EXPECT_EQ(lines[3], test.config);
        EXPECT_EQ(lines[4], test.logs);
    }
}

// Where each row's text comes from: LICENSE at the root or a file of data/licenses/, byte for byte.
struct SExpectedRow
{
    std::string_view name;
    std::string_view licence;
    std::filesystem::path file;
};

// Listed in the order the rows must come; Quorvel and prx-core both compare against the root
// LICENSE file.
std::vector<SExpectedRow> ExpectedRows()
{
    const std::filesystem::path own = QUORVEL_LICENSE_FILE;
    const std::filesystem::path folder = QUORVEL_LICENCE_DIR;
    return {
        {"Quorvel", "MIT License", own},
        {"Dear ImGui", "MIT License", folder / "IMGUI-LICENSE"},
        {"SDL", "zlib License", folder / "SDL-LICENSE"},
        {"SDL's bundled code", "BSD 3-Clause, X11, MIT and zlib licences; public domain",
         folder / "SDL-BUNDLED-LICENSES"},
        {"SDL's Wayland protocols", "MIT and X11 licences", folder / "SDL-WAYLAND-PROTOCOLS-LICENSES"},
        {"JSON for Modern C++", "MIT License", folder / "NLOHMANN-JSON-LICENSE"},
        {"JSON's bundled code", "MIT, CC0 1.0 and Apache 2.0 licences",
         folder / "NLOHMANN-JSON-BUNDLED-LICENSES"},
        {"prx-core", "MIT License", own},
        {"mimalloc", "MIT License", folder / "MIMALLOC-LICENSE"},
        {"fmt", "MIT License", folder / "FMT-LICENSE"},
        {"stb", "MIT License or public domain", folder / "STB-LICENSE"},
        {"Roboto", "Apache License 2.0", folder / "ROBOTO-LICENSE"},
        {"Font Awesome Free", "SIL Open Font License 1.1", folder / "FONTAWESOME-LICENSE"},
        {"DB-IP IP to Country Lite", "CC BY 4.0", folder / "DBIP-LICENSE"},
        {"flag-icons", "MIT License", folder / "FLAG-ICONS-LICENSE"},
    };
}

// A missing name records a non-fatal failure and returns an empty view, so the caller's searches
// fail as well.
std::string_view RowText(std::string_view name)
{
    for (const Qvl::Ui::SComponentLicence& row : Qvl::Ui::ComponentLicences())
    {
        if (row.name == name)
            return row.text;
    }
    ADD_FAILURE() << "no row " << name;
    return {};
}

TEST(ComponentLicences, EveryRowNamesItsComponentAndLicenceAndCarriesItsText)
{
    const auto licences = Qvl::Ui::ComponentLicences();
    const std::vector<SExpectedRow> expected = ExpectedRows();
    // Rows are matched by position, so their order is checked too; the sizes must agree first for
    // the indexing to stay in range.
    ASSERT_EQ(licences.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index)
    {
        const Qvl::Ui::SComponentLicence& row = licences[index];
        SCOPED_TRACE(std::string(expected[index].name));
        EXPECT_EQ(row.name, expected[index].name);
        EXPECT_EQ(row.licence, expected[index].licence);
        // ReadFile returns empty for a missing file, so a misplaced file fails here and in the
        // size check below.
        EXPECT_EQ(row.text, QvlTest::ReadFile(expected[index].file)) << expected[index].file;
        // More than 100 bytes keeps an empty or stub file from passing.
        EXPECT_GT(row.text.size(), 100u);
        // Plain text with line feeds, as the window shows it.
        EXPECT_TRUE(Qvl::Query::IsValidUtf8(row.text));
        EXPECT_EQ(row.text.find('\r'), std::string_view::npos);
        EXPECT_EQ(row.text.find('\0'), std::string_view::npos);
    }
    // Every file of the folder is shown by a row: none is left over from a component that went.
    std::set<std::filesystem::path> shown;
    // The set collects every expected file; the root LICENSE file is in it as well but never turns
    // up in the folder.
    for (const SExpectedRow& row : expected)
        shown.insert(row.file);
    // Entries come back as folder / filename, the same form the expected paths were built in, so
    // the set lookup compares them exactly; any extra entry of the folder, a subdirectory
    // included, fails.
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_LICENCE_DIR))
        EXPECT_TRUE(shown.contains(entry.path())) << entry.path() << " is shown by no row";
}

TEST(ComponentLicences, NoRowCarriesATemplatePlaceholderOrHtml)
{
    const struct
    {
        std::string text;
        std::string found;
    } checks[] = {
        {"Neither the name of <PROJECT> nor", "<PROJECT>"},
        {"SHALL <COPYRIGHT HOLDER> BE LIABLE", "<COPYRIGHT HOLDER>"},
        {"Copyright <year> <owner>", "<year>"},
        {"<a href='https://db-ip.com'>IP Geolocation</a>", "<a href='https://db-ip.com'>"},
        {"end</a>", "</a>"},
        {"line<br/>", "<br/>"},
        {"&copy; 2026", "&copy;"},
        {"Sam Lantinga <slouken@libsdl.org>", ""},
        {"if a < b and c > d", ""},
    };
    // These fixed strings pin down the scanner itself before it is run on the real rows.
    for (const auto& check : checks)
        EXPECT_EQ(MarkupIn(check.text), check.found) << check.text;

    // Runs the same scanner over every real row; any markup found is printed with the row's name.
    for (const Qvl::Ui::SComponentLicence& row : Qvl::Ui::ComponentLicences())
        EXPECT_EQ(MarkupIn(row.text), "") << row.name;
}

TEST(ComponentLicences, DbIpRowGivesTheAttributionAsTextAndTheFullCcBy40Licence)
{
    // Each part is searched anywhere in the text; their order is not checked.
    const std::string_view text = RowText("DB-IP IP to Country Lite");
    for (const std::string_view part : {
             "IP Geolocation by DB-IP (https://db-ip.com)",
             "@ip-location-db/dbip-country",
             "converted into the program's range table",
             "https://creativecommons.org/licenses/by/4.0/",
             "Creative Commons Attribution 4.0 International",
             "Creative Commons Attribution 4.0 International Public License",
             "Section 1 – Definitions.",
             "Section 2 – Scope.",
             "Section 3 – License Conditions.",
             "Section 4 – Sui Generis Database Rights.",
             "Section 5 – Disclaimer of Warranties and Limitation of Liability.",
             "Section 6 – Term and Termination.",
             "Section 7 – Other Terms and Conditions.",
             "Section 8 – Interpretation.",
             "Creative Commons may be contacted at creativecommons.org.",
         })
        EXPECT_NE(text.find(part), std::string_view::npos) << part;
}

TEST(ComponentLicences, SdlBundledRowGivesEachPartItsOwnNotice)
{
    // In the order of the text: each part's heading, then its own copyright line before the next heading.
    const struct
    {
        std::string_view part;
        std::string_view copyright;
    } parts[] = {
        {"HIDAPI (src/hidapi)", "Copyright (c) 2010, Alan Ott, Signal 11 Software"},
        {"yuv2rgb (src/video/yuv2rgb)", "Copyright (c) 2016, Adrien Descamps"},
        {"XSETTINGS client (src/video/x11/xsettings-client.c and .h)",
         "Copyright © 2001, 2007 Red Hat, Inc."},
        {"EDID parser (src/video/x11/edid.h and edid-parse.c)", "Copyright 2007 Red Hat, Inc."},
        {"Keysym to Unicode table (src/events/imKStoUCS.c)",
         "Copyright (C) 2003-2006,2008 Jamey Sharp, Josh Triplett"},
        {"XDG user directory lookup", "Copyright (c) 2007 Red Hat, Inc."},
        {"Surface rotation (src/render/software/SDL_rotate.c)", "Copyright (C) 2001-2011  Andreas Schiffler"},
        {"Sorting (src/stdlib/SDL_qsort.c)", "Copyright (c) 1998-2021 Gareth McCaughan"},
        {"stb_image (src/video/stb_image.h)", "Copyright (c) 2017 Sean Barrett"},
        {"Software YUV conversion (src/render/SDL_yuv_sw.c)", "Copyright (c) 1995 Erik Corry"},
    };
    const std::string_view text = RowText("SDL's bundled code");
    // Each heading is searched from the previous heading, so the headings must occur in table
    // order.
    std::size_t from = 0;
    for (std::size_t index = 0; index < std::size(parts); ++index)
    {
        SCOPED_TRACE(std::string(parts[index].part));
        // Fatal, since a missing heading leaves no position to search onward from.
        const std::size_t heading = text.find(parts[index].part, from);
        ASSERT_NE(heading, std::string_view::npos);
        // The last part is bounded by the end of the text.
        const std::size_t next =
            index + 1 < std::size(parts) ? text.find(parts[index + 1].part, heading) : text.size();
        ASSERT_NE(next, std::string_view::npos);
        const std::size_t copyright = text.find(parts[index].copyright, heading);
        EXPECT_LT(copyright, next);
        from = heading;
    }
}

TEST(ComponentLicences, ReflowingJoinsTheLinesOfAParagraphOnly)
{
    // A filled line: long enough that its paragraph goes on in the next line. The rule is as long: only its
    // lack of words keeps it apart.
    const std::string filled = "Permission is hereby granted, free of charge, to any person";
    // filled counts 59 characters and the rule 78.
    const std::string rule(78, '-');
    const struct
    {
        std::string text;
        std::string shown;
    } cases[] = {
        {filled + "\nobtaining a copy\n", filled + " obtaining a copy\n"},
        {filled + "\n\nNext paragraph", filled + "\n\nNext paragraph"},
        {"MIT License\nCopyright (c) 2026", "MIT License\nCopyright (c) 2026"},
        {filled + " Software\nCopyright 1997-2025 Sam Lantinga",
         filled + " Software\nCopyright 1997-2025 Sam Lantinga"},
        {filled + " are met:\n* one\n* two", filled + " are met:\n* one\n* two"},
        {"* " + filled + "\n  this list", "* " + filled + " this list"},
        {filled + "\n(a) first\n2) second\n3. third", filled + "\n(a) first\n2) second\n3. third"},
        {"      " + filled + "\n      defined by", "      " + filled + " defined by"},
        {"      " + filled + "\n   2. Grant", "      " + filled + "\n   2. Grant"},
        {" * " + filled + "\n *\n * IN NO EVENT", " * " + filled + "\n *\n * IN NO EVENT"},
        {filled + "\n--------", filled + "\n--------"},
        {rule + "\nALTERNATIVE A - MIT License", rule + "\nALTERNATIVE A - MIT License"},
        {filled + "\n(" + rule + ")", filled + "\n(" + rule + ")"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Qvl::Ui::ReflowForDisplay(test.text), test.shown) << test.text;
}

TEST(ComponentLicences, ReflowedStbImageNoticeKeepsItsAlternativesApart)
{
    // The notice frames its two alternatives with rules of dashes.
    const std::vector<std::string> lines = Lines(Qvl::Ui::ReflowForDisplay(RowText("SDL's bundled code")));
    // Each heading must still begin a line of its own after reflowing, so it was not joined to the
    // rule or paragraph before it.
    for (const std::string_view start : {"This software is available under 2 licenses",
                                         "ALTERNATIVE A - MIT License", "ALTERNATIVE B - Public Domain"})
    {
        EXPECT_TRUE(
            std::ranges::any_of(lines, [&](const std::string& line) { return line.starts_with(start); }))
            << start;
    }
}

} // namespace
