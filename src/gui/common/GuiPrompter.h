#pragma once

#include "core/Interaction.h"

#include <QStringList>
#include <memory>

// The window side of the interaction seam: besides the core's questions it
// chooses files to open and makes progress windows, so that tests can script
// every choice the frame asks for.
class GuiPrompter : public Prompter
{
public:
    // The files chosen in an open dialog; empty when the user cancels.
    virtual QStringList chooseOpenFiles(const QString& title, const QString& filter) = 0;
    // A progress window for one long pass.
    virtual std::unique_ptr<Progress> createProgress() = 0;
};
