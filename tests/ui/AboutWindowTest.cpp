// The About window's system text and the licence texts it shows.
#include "ui/AboutWindow.h"

#include "ImGuiHarness.h"
#include "query/GameText.h"
#include "support/TestSupport.h"
#include "ui/Licences.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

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
        Qvl::Ui::CAboutWindow about;
        about.Initialize(nullptr, test.info);
        about.BuildSystemText();
        const std::vector<std::string> lines = Lines(about.SystemText());
        ASSERT_EQ(lines.size(), 5u) << about.SystemText();
        EXPECT_EQ(lines[0], "Quorvel 1.2.3");
        EXPECT_EQ(lines[1].rfind("SDL 3.", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find(" · video none · renderer none · UI scale 1.00"), std::string::npos)
            << lines[1];
        EXPECT_EQ(lines[2], "Dear ImGui " IMGUI_VERSION);
        EXPECT_EQ(lines[3], test.config);
        EXPECT_EQ(lines[4], test.logs);
    }
}

TEST(ComponentLicences, EveryRowNamesItsComponentAndLicenceAndCarriesItsText)
{
    const auto licences = Qvl::Ui::ComponentLicences();
    ASSERT_FALSE(licences.empty());
    // Quorvel's own licence first: the LICENSE file at the root.
    EXPECT_EQ(licences[0].name, "Quorvel");
    EXPECT_EQ(licences[0].text, QvlTest::ReadFile(QUORVEL_LICENSE_FILE));
    std::set<std::string_view> names;
    for (const Qvl::Ui::SComponentLicence& row : licences)
    {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(names.insert(row.name).second);
        EXPECT_FALSE(row.licence.empty());
        EXPECT_GT(row.text.size(), 100u);
        // Plain text with line feeds, as the window shows it.
        EXPECT_TRUE(Qvl::Query::IsValidUtf8(row.text));
        EXPECT_EQ(row.text.find('\r'), std::string_view::npos);
        EXPECT_EQ(row.text.find('\0'), std::string_view::npos);
    }
}

TEST(ComponentLicences, ReflowingJoinsTheLinesOfAParagraphOnly)
{
    // A filled line: long enough that its paragraph goes on in the next line.
    const std::string filled = "Permission is hereby granted, free of charge, to any person";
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
    };
    for (const auto& test : cases)
        EXPECT_EQ(Qvl::Ui::ReflowForDisplay(test.text), test.shown) << test.text;
}

} // namespace
