#pragma once

#include "browser/BrowserModel.h"
#include "query/ServerAddress.h"

#include <optional>
#include <string>

namespace Qvl::Ui
{

// The prompt that adds a server, typed as "a.b.c.d:port", to the current game's favourites.
class CAddServerDialog
{
public:
    void Open();
    // The address added in this frame, if any.
    std::optional<Query::SServerAddress> Draw(Browser::CBrowser& browser);

    const std::string& Error() const { return m_error; }

private:
    std::string m_address;
    std::string m_error;
    bool m_openRequest = false;
    bool m_focusRequest = false;
};

} // namespace Qvl::Ui
