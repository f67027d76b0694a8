#pragma once

#include <SDL3/SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Qvl::Ui
{

enum class EFileDialogState : std::uint8_t
{
    Idle = 0,      // no dialog
    Pending = 1,   // a dialog is open
    Chosen = 2,    // a path was chosen
    Cancelled = 3, // the user closed the dialog without choosing
    Failed = 4,    // the dialog could not be shown or reported an error
};

inline constexpr std::size_t FileDialogTextSize = 4096;

// Where SDL's native dialogs leave their answer, possibly from a thread of SDL's, for the main thread to
// take. The callback writes text and length, then publishes the state (release); the main thread reads the
// state (acquire) before it reads the text. Only one dialog is ever open, so one writer meets one reader.
struct SFileDialogSlot
{
    std::atomic<EFileDialogState> state{EFileDialogState::Idle};
    char text[FileDialogTextSize]; // the chosen path or the error text, not terminated
    std::size_t length = 0;
};

struct SFileDialogResult
{
    EFileDialogState state = EFileDialogState::Cancelled; // Chosen, Cancelled or Failed
    std::string text; // the path when Chosen, empty when Cancelled, the error text when Failed
};

// Start a dialog only while IsFileDialogPending is false.
void StartFileDialog(SDL_Window* parent);
void StartFolderDialog(SDL_Window* parent, const char* defaultLocation);
// From the start of a dialog until its answer has been taken.
bool IsFileDialogPending();
// The answer, once; nothing while no answer waits.
std::optional<SFileDialogResult> TakeFileDialogResult();

// The callback handed to SDL; called once per dialog, on any thread.
void SDLCALL OnFileDialogDone(void* userData, const char* const* files, int filter);
// Marks the slot as waiting for an answer, before SDL is asked (its callback may run at once).
void MarkFileDialogPending();

} // namespace Qvl::Ui
