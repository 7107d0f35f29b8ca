#pragma once

class Project;
class Workspace;

// Gives every project the workspace opens its own quantity evaluator, the
// one behind the `sl` column and every formula of the calculation.
void installQuantityEvaluator(Workspace& workspace);
// The same for a project opened directly.
void installQuantityEvaluator(Project& project);
