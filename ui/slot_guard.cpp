/*
 * Shows a caught exception's message in an error box through the prompter.
 */
#include "ui/slot_guard.h"

#include "core/desktop_services.h"
#include "ui/prompter.h"

namespace ordilux {

void showGeneralError(const std::exception &error)
{
    prompter().message(MessageKind::Error, appTitle(), errorMessage(error));
}

} // namespace ordilux
