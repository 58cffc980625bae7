/*
 * Shows an exception's message in an error box titled with the application title.
 */
#include "shell/guard.h"

#include "shell/appglobals.h"
#include "shell/prompter.h"

namespace ordilux {

void showGeneralError(const std::exception &error)
{
    prompter().message(MessageKind::Error, appTitle(), errorMessage(error));
}

} // namespace ordilux
