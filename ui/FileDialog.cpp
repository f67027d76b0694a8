/*
 * Carries the answer of a native file or folder dialog from SDL's callback to the main thread
 * through one static slot. Starting a dialog marks the slot pending; the callback then publishes
 * Chosen, Cancelled or Failed. Taking the result copies it out and returns the slot to Idle.
 */
#include "ui/FileDialog.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Qvl::Ui
{

namespace
{

SFileDialogSlot Slot;

void Publish(EFileDialogState state, std::string_view text)
{
    // Text longer than the slot is cut to fit. An overlong path has already been turned into a
    // failure before it reaches this point.
    const std::size_t length = std::min(text.size(), FileDialogTextSize);
    if (length > 0)
        std::memcpy(Slot.text, text.data(), length);
    Slot.length = length;
    Slot.state.store(state, std::memory_order_release);
}

} // namespace

void MarkFileDialogPending()
{
    Slot.state.store(EFileDialogState::Pending, std::memory_order_release);
}

void StartFileDialog(SDL_Window* parent)
{
    MarkFileDialogPending();
    SDL_ShowOpenFileDialog(&OnFileDialogDone, nullptr, parent, nullptr, 0, nullptr, false);
}

void StartFolderDialog(SDL_Window* parent, const char* defaultLocation)
{
    MarkFileDialogPending();
    SDL_ShowOpenFolderDialog(&OnFileDialogDone, nullptr, parent, defaultLocation, false);
}

bool IsFileDialogPending()
{
    return Slot.state.load(std::memory_order_acquire) != EFileDialogState::Idle;
}

std::optional<SFileDialogResult> TakeFileDialogResult()
{
    const EFileDialogState state = Slot.state.load(std::memory_order_acquire);
    // Pending yields nothing as well as Idle, so a result is handed out only after the callback
    // has published it, and only once.
    if (state == EFileDialogState::Idle || state == EFileDialogState::Pending)
        return std::nullopt;
    SFileDialogResult result{state, std::string(Slot.text, Slot.length)};
    Slot.state.store(EFileDialogState::Idle, std::memory_order_release);
    return result;
}

void SDLCALL OnFileDialogDone(void*, const char* const* files, int)
{
    // A null list means SDL reports an error. Its text is kept, and a fixed reason is used when
    // SDL gives none.
    if (files == nullptr)
    {
        const char* error = SDL_GetError();
        Publish(EFileDialogState::Failed, error != nullptr && *error != '\0' ? error : "SDL gave no reason");
        return;
    }
    // An empty list, or an empty first path, counts as the user cancelling.
    if (files[0] == nullptr || *files[0] == '\0')
    {
        Publish(EFileDialogState::Cancelled, {});
        return;
    }
    const std::string_view path = files[0];
    if (path.size() > FileDialogTextSize)
        Publish(EFileDialogState::Failed, "the chosen path is too long");
    else
        Publish(EFileDialogState::Chosen, path);
}

} // namespace Qvl::Ui
