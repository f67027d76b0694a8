/*
 * Tests a single result slot shared between the thread that SDL's file dialog calls back on and
 * the main thread that polls it. MarkFileDialogPending opens the slot. OnFileDialogDone fills it
 * from the callback's file list, or from SDL's error text when the list is null.
 * TakeFileDialogResult hands the result out once and returns nothing while the dialog is still
 * open or after the result was taken. Only the first file counts, an empty list or empty path
 * means cancelled, and texts beyond FileDialogTextSize are refused for paths but cut for errors.
 */
#include "ui/FileDialog.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{

using Qvl::Ui::EFileDialogState;
using Qvl::Ui::IsFileDialogPending;
using Qvl::Ui::MarkFileDialogPending;
using Qvl::Ui::OnFileDialogDone;
using Qvl::Ui::TakeFileDialogResult;

// SDL calls back on a thread of its own; so does the test.
void AnswerFromAnotherThread(const char* const* files, const char* error = nullptr)
{
    // The thread is joined before returning, so the result is already in the slot when the caller
    // takes it.
    std::thread sdl(
        [files, error]
        {
            if (error != nullptr)
                SDL_SetError("%s", error);
            // The filter index of -1 stands for no chosen filter.
            OnFileDialogDone(nullptr, files, -1);
        });
    sdl.join();
}

// The main thread polls while the answer arrives.
std::optional<Qvl::Ui::SFileDialogResult> PollUntilAnswered(const char* const* files)
{
    // Pending is marked before the thread starts, so every empty take in the loop must still see
    // an open dialog.
    MarkFileDialogPending();
    std::thread sdl([files] { OnFileDialogDone(nullptr, files, -1); });
    std::optional<Qvl::Ui::SFileDialogResult> result;
    while (!result)
    {
        EXPECT_TRUE(IsFileDialogPending());
        result = TakeFileDialogResult();
    }
    sdl.join();
    return result;
}

TEST(FileDialogSlot, AChosenPathIsTakenOnce)
{
    EXPECT_FALSE(IsFileDialogPending());
    // Only the first of several files counts. The list ends with nullptr.
    const char* files[] = {"/home/player/games/kingpin", "/ignored", nullptr};
    const auto result = PollUntilAnswered(files);
    EXPECT_EQ(result->state, EFileDialogState::Chosen);
    EXPECT_EQ(result->text, "/home/player/games/kingpin");
    // Taking clears both the pending mark and the result, so a second take gets nothing.
    EXPECT_FALSE(IsFileDialogPending());
    EXPECT_FALSE(TakeFileDialogResult());
}

TEST(FileDialogSlot, NothingIsTakenWhileTheDialogIsOpen)
{
    MarkFileDialogPending();
    EXPECT_TRUE(IsFileDialogPending());
    EXPECT_FALSE(TakeFileDialogResult());
    const char* files[] = {nullptr};
    AnswerFromAnotherThread(files);
    ASSERT_TRUE(TakeFileDialogResult());
}

TEST(FileDialogSlot, CancelledIsTakenOnceWithAnEmptyText)
{
    const char* empty[] = {nullptr};
    const char* blank[] = {"", nullptr};
    for (const char* const* files : {empty, blank})
    {
        MarkFileDialogPending();
        AnswerFromAnotherThread(files);
        const auto result = TakeFileDialogResult();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->state, EFileDialogState::Cancelled);
        EXPECT_EQ(result->text, "");
        EXPECT_FALSE(TakeFileDialogResult());
    }
}

TEST(FileDialogSlot, PathsUpToTheSlotSizeAreDeliveredWhole)
{
    // fits is exactly FileDialogTextSize characters long: a slash and size minus one letters. One
    // more character makes the path refused, not cut.
    const std::string fits = "/" + std::string(Qvl::Ui::FileDialogTextSize - 1, 'a');
    const std::string tooLong = fits + "b";
    const char* fitting[] = {fits.c_str(), nullptr};
    const auto whole = PollUntilAnswered(fitting);
    EXPECT_EQ(whole->state, EFileDialogState::Chosen);
    EXPECT_EQ(whole->text, fits);

    const char* longer[] = {tooLong.c_str(), nullptr};
    const auto refused = PollUntilAnswered(longer);
    EXPECT_EQ(refused->state, EFileDialogState::Failed);
    EXPECT_EQ(refused->text, "the chosen path is too long");
}

TEST(FileDialogSlot, ErrorsCarrySdlsTextCutToTheSlot)
{
    struct SCase
    {
        std::string error;
        std::string expected;
    };
    // An empty SDL error becomes a fixed text. A 5000-character error is cut to
    // FileDialogTextSize, where a path that long would be refused.
    const std::string huge(5000, 'e');
    for (const SCase& test :
         {SCase{"portal not available", "portal not available"}, SCase{"", "SDL gave no reason"},
          SCase{huge, huge.substr(0, Qvl::Ui::FileDialogTextSize)}})
    {
        MarkFileDialogPending();
        // On this thread: SDL keeps an error text per thread, and frees it only for threads SDL started.
        SDL_SetError("%s", test.error.c_str());
        // A null file list is how a failure arrives, so the result carries SDL's error text from
        // this thread.
        OnFileDialogDone(nullptr, nullptr, -1);
        const auto result = TakeFileDialogResult();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->state, EFileDialogState::Failed);
        EXPECT_EQ(result->text, test.expected);
    }
}

} // namespace
