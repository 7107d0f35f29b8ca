#pragma once

#include "cli/Verbs.h"

// The verbs that draw (print, chart) need Qt Gui, the widgets and Qt Charts.
// They run in veltrano-cli-draw, beside veltrano-cli, so that every other
// command starts without loading those libraries.
struct DrawingVerbs
{
    CliVerb print = nullptr;
    CliVerb chart = nullptr;
};

// Whether the command named by argv[1] draws.
bool isDrawingCommand(int argc, char** argv);

// With the application made: checks the arguments, reads the password of
// --password and runs the command named first; the usage text when there is
// no such command. A drawing command runs only with its verb given.
int runCommandLine(int argc, char** argv, const DrawingVerbs& drawing = {});
