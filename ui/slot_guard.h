#pragma once
// Exceptions never cross Qt's event loop: every slot goes through guarded(), which shows the
// general error box (application title, the error's own message) for anything it throws.
#include "core/errors.h"
#include <utility>

namespace ordilux {

void showGeneralError(const std::exception &error);

template <class Handler> auto guarded(Handler handler)
{
    return [handler = std::move(handler)](auto &&...args) {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (const std::exception &error) {
            showGeneralError(error);
        }
    };
}

// The same for a handler that takes nothing, whatever the signal's arguments.
template <class Handler> auto guardedSlot(Handler handler)
{
    return guarded([handler = std::move(handler)](auto &&...) { handler(); });
}

} // namespace ordilux
