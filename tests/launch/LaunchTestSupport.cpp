#include "launch/LaunchTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace QvlTest
{

CLogCapture::CLogCapture()
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
}

CLogCapture::~CLogCapture()
{
    Text();
}

const std::string& CLogCapture::Text()
{
    if (!m_taken)
    {
        m_taken = true;
        m_text = testing::internal::GetCapturedStdout();
        m_text += testing::internal::GetCapturedStderr();
    }
    return m_text;
}

std::size_t CountOf(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

void WriteProgram(const std::filesystem::path& path, std::filesystem::perms mode)
{
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(path, mode);
}

} // namespace QvlTest
