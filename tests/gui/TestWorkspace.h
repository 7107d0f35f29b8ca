#pragma once

#include "core/calc/LiveResults.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Workspace.h"
#include "support/TestFolder.h"

#include <memory>

// A workspace over the templates of the build, with its working folder inside
// the test's temporary folder and the real quantity evaluator.
inline std::unique_ptr<Workspace> makeTestWorkspace(const TestFolder& folder, Prompter& prompter)
{
    auto workspace =
        std::make_unique<Workspace>(binaryFolder(), folder.file(QStringLiteral("tvtmp")), prompter);
    if (!workspace->prepareWorkFolder())
        return nullptr;
    installQuantityEvaluator(*workspace);
    installLiveResults(*workspace);
    return workspace;
}
