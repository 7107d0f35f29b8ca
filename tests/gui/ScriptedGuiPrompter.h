#pragma once

#include "gui/common/GuiPrompter.h"
#include "support/ScriptedPrompter.h"

// The scripted prompter on the window side: it chooses files to open and
// makes progress windows too. Anything asked that the script did not expect
// fails the test in GuiFixture::finish().
class ScriptedGuiPrompter : public ScriptedSeam<GuiPrompter>
{
public:
    ScriptedGuiPrompter() : ScriptedSeam(false) {}

    QStringList chooseOpenFiles(const QString& title, const QString& filter) override
    {
        return scriptOpenFiles(title, filter);
    }
    std::unique_ptr<Progress> createProgress() override { return progressWindow(); }
};
